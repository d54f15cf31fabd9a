/*
 * Checks that the recorder keeps every sample of a run at its place on the card's frame clock.
 * Feed hands it periods of 64 frames, as the audio callback would, each tagged with its first
 * frame number. Between Start and Stop the recorder passes them through a MemoryWriter that keeps
 * samples and index text in memory, and Stop returns a Summary. Frames that are lost or find no
 * room become zeros noted as gaps, and the presentation calls add per-point records to the index.
 */
#include "hardware/signal_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "files/signal_index.h"

namespace kmx::hardware {
namespace {

// The files in memory; from a given sample on every write fails as on a full disk.
struct MemoryFiles {
    std::mutex Lock;
    std::vector<float> Samples;
    std::string Index;
    // SIZE_MAX means no write ever fails. Otherwise a write crossing this total keeps only the
    // samples up to it: with 960 held, a write of 64 stores 40.
    std::size_t FailFrom = SIZE_MAX;
    bool Finished = false;
};

class MemoryWriter final : public files::SignalWriter {
public:
    // The index text starts with the header for the rate, and everything the recorder adds is
    // appended after it.
    explicit MemoryWriter(MemoryFiles& memory, double rate = 48000.0) : Files(memory) {
        files::SignalIndex header;
        header.SampleRate = rate;
        Files.Index = files::SignalIndexHeader(header);
    }
    bool Write(const float* samples, std::size_t count) override {
        std::lock_guard guard(Files.Lock);
        if (Files.Samples.size() + count > Files.FailFrom) {
            Files.Samples.insert(Files.Samples.end(), samples,
                                 samples + (Files.FailFrom - Files.Samples.size()));
            // Once set, the error stays: later index appends, Sync and Finish all report failure.
            Error = ENOSPC;
            return false;
        }
        Files.Samples.insert(Files.Samples.end(), samples, samples + count);
        return true;
    }
    bool AppendIndex(std::string_view lines) override {
        std::lock_guard guard(Files.Lock);
        if (Error != 0) return false;
        Files.Index += lines;
        return true;
    }
    bool Sync() override { return Error == 0; }
    bool Finish() override {
        Files.Finished = true;
        return Error == 0;
    }
    int SystemError() const override { return Error; }

private:
    MemoryFiles& Files;
    int Error = 0;
};

// At 1000 Hz the ring holds 4000 samples (4096); at 48 kHz more than any test here feeds.
files::SignalIndex Header(double rate = 48000.0) {
    files::SignalIndex header;
    header.SampleRate = rate;
    return header;
}

// Each sample differs from its neighbour by 1e-4, so a sample that is moved, dropped or doubled
// shows up in an exact comparison.
std::vector<float> Ramp(std::size_t n, float from = 0.0f) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = from + static_cast<float>(i) * 1e-4f;
    return s;
}

// Periods of 64 frames from frame `first`, as the callback hands them.
void Feed(SignalRecorder& recorder, const std::vector<float>& s, std::uint64_t first) {
    // The frame number passed is first + at. Starting a later Feed past the end of the previous
    // one therefore stands for frames never delivered, and the last period may be shorter than 64.
    for (std::size_t at = 0; at < s.size(); at += 64)
        recorder.Record(s.data() + at, first + at,
                        static_cast<std::uint32_t>(std::min<std::size_t>(64, s.size() - at)));
}

TEST(SignalRecorder, WritesEverySampleFromItsStartOnTheCardsClock) {
    MemoryFiles files;
    SignalRecorder recorder;
    recorder.SetWriterPauseMs(1);
    const std::vector<float> before = Ramp(640, 5.0f);
    Feed(recorder, before, 0);  // not yet recording
    recorder.Start(std::make_unique<MemoryWriter>(files), Header());
    const std::vector<float> s = Ramp(64 * 100);
    Feed(recorder, s, 640);
    const SignalRecorder::Summary summary = recorder.Stop();
    Feed(recorder, before, 640 + s.size());  // stopped: nothing more
    EXPECT_TRUE(summary.Recorded);
    EXPECT_FALSE(summary.Failed);
    EXPECT_EQ(summary.Samples, s.size());
    EXPECT_EQ(summary.LostSamples, 0u);
    EXPECT_EQ(files.Samples, s);
    EXPECT_TRUE(files.Finished);
    const auto index = files::ReadSignalIndex(files.Index);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->EndSamples, s.size());
}

TEST(SignalRecorder, SamplesThatFindNoRoomAndFramesNeverDeliveredAreGapsOfZeros) {
    {
        // The writer is held up; 6400 samples come, 4096 fit in the ring.
        MemoryFiles files;
        SignalRecorder recorder;
        // The writer is held up far longer than the test runs, so nothing leaves the ring before
        // Stop. The first 4096 samples survive, and the other 2304 come out as zeros, in gaps
        // starting at 4096.
        recorder.SetWriterPauseMs(600000);
        recorder.Start(std::make_unique<MemoryWriter>(files), Header(1000.0));
        const std::vector<float> s = Ramp(6400, 0.1f);
        Feed(recorder, s, 0);
        const SignalRecorder::Summary summary = recorder.Stop();
        std::vector<float> expected(s.begin(), s.begin() + 4096);
        expected.resize(6400, 0.0f);
        EXPECT_EQ(files.Samples, expected);
        EXPECT_EQ(summary.Samples, 6400u);
        EXPECT_EQ(summary.LostSamples, 6400u - 4096u);
        const auto index = files::ReadSignalIndex(files.Index);
        ASSERT_TRUE(index);
        std::uint64_t lost = 0;
        for (const files::SignalGap& gap : index->Gaps) lost += gap.Samples;
        EXPECT_EQ(lost, summary.LostSamples);
        EXPECT_EQ(index->Gaps.front().Sample, 4096u);
        EXPECT_EQ(index->LostSamples, summary.LostSamples);
    }
    {
        // 128 frames lost between two periods (an xrun): the later samples keep their place.
        MemoryFiles files;
        SignalRecorder recorder;
        recorder.SetWriterPauseMs(1);
        recorder.Start(std::make_unique<MemoryWriter>(files), Header());
        const std::vector<float> s = Ramp(640, 0.1f);
        const std::vector<float> t = Ramp(640, 0.5f);
        Feed(recorder, s, 0);
        // Starting the second feed at 768 leaves frames 640 to 767 undelivered. They are written
        // as 128 zeros and noted as a single gap.
        Feed(recorder, t, 640 + 128);
        const SignalRecorder::Summary summary = recorder.Stop();
        std::vector<float> expected = s;
        expected.resize(640 + 128, 0.0f);
        expected.insert(expected.end(), t.begin(), t.end());
        EXPECT_EQ(files.Samples, expected);
        EXPECT_EQ(summary.LostSamples, 128u);
        const auto index = files::ReadSignalIndex(files.Index);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->Gaps, (std::vector<files::SignalGap>{{640, 128}}));
    }
}

TEST(SignalRecorder, AFullDiskStopsTheRecordingNotTheCallback) {
    MemoryFiles files;
    // From the 1000th sample on every write fails, so exactly the first 1000 samples land and the
    // summary carries ENOSPC. Feed still hands over all 200 periods.
    files.FailFrom = 1000;
    SignalRecorder recorder;
    recorder.SetWriterPauseMs(1);
    recorder.Start(std::make_unique<MemoryWriter>(files), Header());
    const std::vector<float> s = Ramp(64 * 200);
    Feed(recorder, s, 0);
    const SignalRecorder::Summary summary = recorder.Stop();
    EXPECT_TRUE(summary.Failed);
    EXPECT_EQ(summary.SystemError, ENOSPC);
    EXPECT_EQ(files.Samples, std::vector<float>(s.begin(), s.begin() + 1000));
    EXPECT_FALSE(recorder.Recording());
}

// As the expectations show, each measured point takes the oldest presentation not yet taken: (1,1)
// gets 1100 and (1,2) gets 1400. PassEnded drops the left-over 1700 and PresentationDiscarded
// drops 1800, so (2,1) gets 2100, and (2,2) finds none and gets no entry.
TEST(SignalRecorder, EachPointMeasuredTakesTheDevicesNextPresentationOfThePassNotOneThrownAway) {
    MemoryFiles files;
    SignalRecorder recorder;
    recorder.SetWriterPauseMs(1);
    recorder.Start(std::make_unique<MemoryWriter>(files), Header());
    const std::vector<float> s = Ramp(64 * 40);
    Feed(recorder, s, 1000);  // the recording's first sample is frame 1000
    // Frames become sample offsets by subtracting the recording's first frame, 1000. So 1100 is
    // stored as 100, and the nonzero 1300 and 1400 as 300 and 400, while zeros stay zero.
    recorder.Presented({1100, 300, 20, 0.5}, 0, 0, 0);
    recorder.PointMeasured(1, 1, "1;1");
    recorder.Presented({1400, 300, 20, 0.5}, 1, 1300, 1400);
    recorder.Presented({1700, 300, 20, 0.5}, 0, 0, 0);  // the record after the last point
    recorder.PointMeasured(1, 2, "2;1");
    recorder.PassEnded();
    recorder.Presented({1800, 300, 20, 0.5}, 0, 0, 0);  // played again: the run threw it away
    recorder.PresentationDiscarded();
    recorder.Presented({2100, 300, 20, 0.5}, 0, 0, 0);
    recorder.PointMeasured(2, 1, "1;1");
    recorder.PointMeasured(2, 2, "2;1");  // stopped before its window ended: no signal
    recorder.Stop();
    const auto index = files::ReadSignalIndex(files.Index);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->Presentations.size(), 3u);
    EXPECT_EQ(index->Presentations[0],
              (files::SignalPresentation{1, 1, "1;1", {100, 300, 20, 0.5}, 0, 0, 0}));
    EXPECT_EQ(index->Presentations[1],
              (files::SignalPresentation{1, 2, "2;1", {400, 300, 20, 0.5}, 1, 300, 400}));
    EXPECT_EQ(index->Presentations[2],
              (files::SignalPresentation{2, 1, "1;1", {1100, 300, 20, 0.5}, 0, 0, 0}));
}

}  // namespace
}  // namespace kmx::hardware
