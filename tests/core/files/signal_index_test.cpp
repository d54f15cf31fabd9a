/*
 * Tests the signal index text. SignalIndexHeader writes a commented header, and one tab-separated
 * line per presentation follows, then gap and end lines; ReadSignalIndex parses them back into a
 * SignalIndex. The round trip must keep every field. A torn last line from an interrupted write is
 * dropped while complete lines survive, and text without the header or the sample rate gives no
 * index. DataDetection returns the counted threshold and dead time when a recount stored them,
 * else the run's own. SignalPathFor and SignalIndexPathFor derive the signal and index names
 * beside the data.
 */
#include "files/signal_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kmx::files {
namespace {

// Two presentations of repetition 1 at points 1 and 2. The second has one replay and a spoiled
// range from 9000 to 9600; the first has none.
SignalIndex TwoPresentations() {
    SignalIndex index;
    index.SampleRate = 96000.0;
    index.SpikeThreshold = -0.25;
    index.DeadTimeMs = 0.5;
    index.FullScaleDb = 110.0;
    index.VoltsAtFullScale = 1.5;
    index.AmplifierGain = 1000.0;
    index.Presentations.push_back({1, 1, "5000000;5000", {480, 9600, 2048, 0.25}, 0, 0, 0});
    index.Presentations.push_back(
        {1, 2, "10000000;5000", {10080, 9600, 2048, 0.25}, 1, 9000, 9600});
    return index;
}

// Builds the whole text a finished run leaves: header, presentation lines, one gap {30000, 512},
// and an end line with 96000 samples and 512 lost.
std::string Written(const SignalIndex& index) {
    std::string text = SignalIndexHeader(index);
    for (const auto& p : index.Presentations) text += SignalPresentationLine(p);
    text += SignalGapLine({30000, 512});
    text += SignalEndLine(96000, 512);
    return text;
}

TEST(SignalIndex, ReadsBackWhatWasWritten) {
    const SignalIndex index = TwoPresentations();
    const auto read = ReadSignalIndex(Written(index));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SampleRate, 96000.0);
    EXPECT_EQ(read->SpikeThreshold, -0.25);
    EXPECT_EQ(read->DeadTimeMs, 0.5);
    EXPECT_EQ(read->FullScaleDb, 110.0);
    EXPECT_EQ(read->VoltsAtFullScale, 1.5);
    EXPECT_EQ(read->AmplifierGain, 1000.0);
    EXPECT_EQ(read->Presentations, index.Presentations);
    EXPECT_EQ(read->Gaps, (std::vector<SignalGap>{{30000, 512}}));
    EXPECT_EQ(read->EndSamples, 96000u);
    EXPECT_EQ(read->LostSamples, 512u);
    // The data's spikes are the run's own until a recount says otherwise.
    EXPECT_FALSE(read->CountedThreshold || read->CountedDeadTimeMs);
    EXPECT_EQ(DataDetection(*read).Threshold, -0.25);
    // The counted pair round-trips beside the untouched SpikeThreshold, and DataDetection then
    // prefers it.
    SignalIndex counted = index;
    counted.CountedThreshold = 0.4;
    counted.CountedDeadTimeMs = 2.0;
    const auto recounted = ReadSignalIndex(Written(counted));
    ASSERT_TRUE(recounted);
    EXPECT_EQ(recounted->SpikeThreshold, -0.25);
    EXPECT_EQ(DataDetection(*recounted).Threshold, 0.4);
    EXPECT_EQ(DataDetection(*recounted).DeadTimeMs, 2.0);
}

TEST(SignalIndex, TheTextIsWhatAReaderWithoutTheProgramSees) {
    SignalIndex index = TwoPresentations();
    // With volts and gain unset, their header lines are left out. Whole values print without a
    // decimal point, so 110.0 becomes 110.
    index.VoltsAtFullScale.reset();
    index.AmplifierGain.reset();
    index.Presentations.resize(1);
    EXPECT_EQ(SignalIndexHeader(index) + SignalPresentationLine(index.Presentations[0]),
              "# Kalomedrix Signal v1.0\n"
              "# sample_rate\t96000\n"
              "# spike_threshold\t-0.25\n"
              "# dead_time_ms\t0.5\n"
              "# full_scale_db\t110\n"
              "repetition\tpoint\tpoint_text\tstart_sample\tcycle_samples\tlatency_samples\t"
              "extra_delay_ms\treplays\tspoiled_from\tspoiled_to\n"
              "1\t1\t5000000;5000\t480\t9600\t2048\t0.25\t0\t0\t0\n");
}

// The torn line stops mid-number. Only the complete first presentation is read, and with no end
// line EndSamples stays empty.
TEST(SignalIndex, ACrashLeavesATornLineAndNoEndWhichAreLeftOut) {
    std::string text = SignalIndexHeader(TwoPresentations());
    text += SignalPresentationLine(TwoPresentations().Presentations[0]);
    text += "1\t2\t10000000;5000\t10080\t96";  // torn
    const auto read = ReadSignalIndex(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Presentations.size(), 1u);
    EXPECT_FALSE(read->EndSamples);
}

TEST(SignalIndex, SomethingElseIsNoIndex) {
    // Empty text and a parameter file's first line are not the signal header.
    EXPECT_FALSE(ReadSignalIndex(""));
    EXPECT_FALSE(ReadSignalIndex("Kalomedrix Parameterfile v1.0\r\n"));
    EXPECT_FALSE(ReadSignalIndex("# Kalomedrix Signal v1.0\n# dead_time_ms\t1\n"));  // no rate
}

// The signal takes the stem of the data or journal path. A single extension is dropped in any
// case, and both parts of .KMX.journal are dropped; a dot in a folder name or the leading dot of a
// hidden file is no extension.
TEST(SignalIndex, TheSignalLiesBesideTheDataFileOrTheJournalWithItsStem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Daten.KMX", "Daten.flac"},
        {"/lab/2024/Daten.kmx", "/lab/2024/Daten.flac"},
        {"out/RESULT.KMX.journal", "out/RESULT.flac"},
        {"kalomedrix-messung.journal", "kalomedrix-messung.flac"},
        {"a.b/Daten", "a.b/Daten.flac"},
        {"./.hidden", "./.hidden.flac"},
    };
    for (const auto& [data, signal] : cases) EXPECT_EQ(SignalPathFor(data), signal) << data;
    // The index lies beside the signal, with .flac replaced by .presentations.tsv.
    EXPECT_EQ(SignalIndexPathFor("/lab/Daten.flac"), "/lab/Daten.presentations.tsv");
}

}  // namespace
}  // namespace kmx::files
