/*
 * Checks the Matlab, plain text and Spike2 exports against golden files and hand-built cases. The
 * cases cover how pairs, empty responses and X are laid out, how point values are padded, how
 * summing and sorting work, and when a huge spike count is refused. They also check that an
 * existing file is replaced only after the user agrees. Measured builds one-repetition workspaces
 * and recomputes their maxima, so the exports see a fitting MaxSpikeCount.
 */
#include "files/exports.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/parameter_file.h"
#include "platform/posix_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using engine::ParamIndex;
using engine::Workspace;
using testing::ScriptedPrompts;

Workspace FromFile(const std::string& name) {
    Workspace ws;
    ScriptedPrompts prompts;
    // The fixture must load fully, or every later check would read a half-filled workspace.
    EXPECT_EQ(LoadParameterFile(ws, testing::DataPath(name), prompts), LoadOutcome::Loaded);
    return ws;
}

// One repetition of the given responses at the given points.
Workspace Measured(std::vector<std::string> points, std::vector<std::string> responses) {
    Workspace ws;
    ws.MessList = std::move(points);
    ws.ErgList[1] = std::move(responses);
    ws.MAnzWieder = 1;
    // The Matlab export pads each line to MaxSpikeCount items, so that value must match the
    // responses.
    engine::RecomputeMaxima(ws);
    return ws;
}

// full_state.KMX: three repetitions (the third stopped after two points), empty responses,
// failed points, and an old seventh list the exports must not read.
TEST(Exports, GoldenFilesOfTheFullState) {
    const Workspace ws = FromFile("full_state.KMX");
    // The fixture's largest single response holds 4 spikes.
    ASSERT_EQ(ws.MaxSpikeCount, 4);
    auto matlab = MatlabExportText(ws, "/daten/Messung.mtx");
    ASSERT_TRUE(matlab);
    EXPECT_TRUE(testing::MatchesGolden("full_state.mtx", *matlab));
    EXPECT_TRUE(
        testing::MatchesGolden("full_state_per_repetition.txt", PlainExportText(ws, false, false)));
    EXPECT_TRUE(testing::MatchesGolden("full_state_per_repetition_sorted.txt",
                                       PlainExportText(ws, false, true)));
    EXPECT_TRUE(testing::MatchesGolden("full_state_summed.txt", PlainExportText(ws, true, false)));
    EXPECT_TRUE(
        testing::MatchesGolden("full_state_summed_sorted.txt", PlainExportText(ws, true, true)));
    auto spike2 = Spike2ExportText(ws);
    ASSERT_TRUE(spike2);
    EXPECT_TRUE(testing::MatchesGolden("full_state.spk", *spike2));
}

TEST(Exports, OneResponseInEachFormat) {
    Workspace ws = Measured({"5000000;5000"}, {"12,1;250,2;"});
    ws.MaxSpikeCount = 4;
    // Matlab lines list the two point values, then each pair, then -1 items up to MaxSpikeCount: 2
    // pairs + 2 × -1 = 4.
    EXPECT_EQ(*MatlabExportText(ws, "/d/x.mtx"),
              "neuron=/d/x.mtx\r\n5000000 5000 12,1 250,2 -1 -1 \r\n");
    // Plain values are padded to nine characters; the summed form replaces the pairs with their
    // total, 1 + 2 = 3.
    EXPECT_EQ(PlainExportText(ws, false, false), "005000000 000005000 12,1 250,2 \r\n");
    EXPECT_EQ(PlainExportText(ws, true, false), "005000000 000005000 3\r\n");
}

TEST(Exports, ResponsesWithoutSpikesAndFailedPoints) {
    Workspace ws = Measured({"1;2", "3;4"}, {"", "X"});
    ws.MaxSpikeCount = 2;
    // An empty response gives two -1 items, while X fills one item and the rest is -1.
    EXPECT_EQ(*MatlabExportText(ws, "p"), "neuron=p\r\n1 2 -1 -1 \r\n3 4 X -1 \r\n");
    EXPECT_EQ(PlainExportText(ws, false, false),
              "000000001 000000002 \r\n000000003 000000004 X \r\n");
    // In the sum a failed point adds no spikes.
    EXPECT_EQ(PlainExportText(ws, true, false),
              "000000001 000000002 0\r\n000000003 000000004 0\r\n");
}

TEST(Exports, AtMostMaxSpikeCountPairsAreTaken) {
    // A pair of count 0 takes an item of its own, so pairs can outnumber the largest count.
    Workspace ws = Measured({"1;1"}, {"5,0;6,0;7,1;"});
    ASSERT_EQ(ws.MaxSpikeCount, 1);
    // MaxSpikeCount is 0 + 0 + 1 = 1, so only 5,0 is taken, and the sum of the taken pairs is 0.
    EXPECT_EQ(*MatlabExportText(ws, "p"), "neuron=p\r\n1 1 5,0 \r\n");
    EXPECT_EQ(PlainExportText(ws, false, false), "000000001 000000001 5,0 \r\n");
    EXPECT_EQ(PlainExportText(ws, true, false), "000000001 000000001 0\r\n");
}

TEST(Exports, PaddedPointValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"5000000", "005000000"},     {"0.2", "000000000.2"},
        {"-5000", "0000-5000"},       {"", "000000000"},
        {"123456789", "123456789"},   {"1234567890.5", "1234567890.5"},
        {"1.5E-5", "000000001.5E-5"},
    };
    // The part before a decimal point is left-padded with zeros to nine characters, a minus sign
    // included; longer parts stay as they are.
    for (auto [in, out] : cases) EXPECT_EQ(PaddedPointValue(in), out) << in;
}

TEST(Exports, PlainValuesUseDecimalCommas) {
    Workspace ws = Measured({"5000000;0.5"}, {"1,1;"});
    // 0.5 pads to 000000000,5, with a comma in place of the point.
    EXPECT_EQ(PlainExportText(ws, true, false), "005000000 000000000,5 1\r\n");
}

TEST(Exports, SortedPlainLinesAreAscendingAndEqualLinesAppearOnce) {
    Workspace ws = Measured({"3;1", "1;1", "3;1", "2;1"}, {"7,1;", "", "7,1;", "X"});
    // The two identical 3;1 lines collapse into one.
    EXPECT_EQ(PlainExportText(ws, false, true),
              "000000001 000000001 \r\n000000002 000000001 X \r\n000000003 000000001 7,1 \r\n");
    // Letters compare without case: of "1e-5" and "1E-5" the first one made stays.
    Workspace lower = Measured({"1e-5;1", "1E-5;1"}, {"", ""});
    EXPECT_EQ(PlainExportText(lower, false, true), "000001e-5 000000001 \r\n");
}

TEST(Exports, Spike2OnsetsAndSpikesOnOneTimeLine) {
    Workspace ws = Measured({"1;1", "2;1"}, {"100,1;", "40,3;40,7;"});
    // start delays 5 and 0.2; period max(5+10+50+10+1000, 0.2+10+50+10+0) = 1075
    const std::string col1 = " ;            ;           \r\n";
    const std::string col2 = " ;           \r\n";
    const std::string col3 = "           ;            ; ";
    // Each response writes one onset line per sine, then one line per spike. Spike j of c at time
    // t sits at t + j/(c+1), so time 40 with count 3 after the 1075 period gives 1115.25, 1115.50
    // and 1115.75.
    EXPECT_EQ(*Spike2ExportText(ws),
              "      5.00" + col1 + "           ;       5.20" + col2 + col3 + "    100.50\r\n" +
                  "   1080.00" + col1 + "           ;    1080.20" + col2 +  //
                  col3 + "   1115.25\r\n" + col3 + "   1115.50\r\n" + col3 + "   1115.75\r\n" +
                  // 40 + 1/8 = 40.125: halves away from zero
                  col3 + "   1115.13\r\n" + col3 + "   1115.25\r\n" + col3 + "   1115.38\r\n" +
                  col3 + "   1115.50\r\n" + col3 + "   1115.63\r\n" + col3 + "   1115.75\r\n" +
                  col3 + "   1115.88\r\n");
}

TEST(Exports, Spike2WritesNoSpikesForFailedPointsAndCountsOfZero) {
    Workspace ws = Measured({"1;1", "1;2"}, {"X", "7,0;8,-2;"});
    const std::string text = *Spike2ExportText(ws);
    // X and counts of 0 or below write no spike lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // two onset lines per response
}

TEST(Exports, FixedTimesAreRightAlignedInTenCharacters) {
    // Values have two decimals and are right-aligned in ten characters, with halves rounded away
    // from zero: -0.125 gives -0.13.
    EXPECT_EQ(FixedTime(5), "      5.00");
    EXPECT_EQ(FixedTime(-0.125), "     -0.13");
    EXPECT_EQ(FixedTime(12345678.9), "12345678.90");  // longer numbers take the room they need
}

TEST(Exports, NothingMeasuredGivesTheHeaderOrAnEmptyFile) {
    Workspace ws;
    ws.MessList = {"1;1"};
    ws.ErgList[1] = {"1,1;"};
    // With no repetition measured, the stored response is never read.
    ws.MAnzWieder = 0;
    EXPECT_EQ(*MatlabExportText(ws, "/x"), "neuron=/x\r\n");
    EXPECT_EQ(PlainExportText(ws, false, false), "");
    EXPECT_EQ(PlainExportText(ws, true, true), "");
    EXPECT_EQ(*Spike2ExportText(ws), "");
}

TEST(Exports, ResponsesWithoutAPointTextAreLeftOut) {
    // A damaged file may hold more responses than points; the point-based exports stop there.
    Workspace ws = Measured({"1;1"}, {"1,1;", "2,1;"});
    EXPECT_EQ(*MatlabExportText(ws, "p"), "neuron=p\r\n1 1 1,1 \r\n");
    EXPECT_EQ(PlainExportText(ws, false, false), "000000001 000000001 1,1 \r\n");
    EXPECT_EQ(PlainExportText(ws, true, false), "000000001 000000001 1\r\n");
    const std::string spike2 = *Spike2ExportText(ws);
    // Spike2 does not go by the points, so both responses are written: 2 × 2 onset lines + 2
    // spikes = 6.
    EXPECT_EQ(std::count(spike2.begin(), spike2.end(), '\n'), 6);
}

TEST(Exports, ClaimsOfBillionsOfSpikesAreRefusedInsteadOfFillingTheDisk) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    Workspace ws = Measured({"1;1"}, {"40,2000000000;"});
    // Matlab and Spike2 write one item per spike, so a count of 2000000000 makes them return
    // nothing; plain text keeps the pair as it is.
    EXPECT_FALSE(MatlabExportText(ws, "p"));
    EXPECT_FALSE(Spike2ExportText(ws));
    EXPECT_EQ(PlainExportText(ws, false, false), "000000001 000000001 40,2000000000 \r\n");

    ScriptedPrompts prompts;
    const std::string path = dir.Path("Spike2.spk");
    prompts.ExpectMessage("Achtung", "Der Export nach " + path +
                                         " würde größer als 1 GB; es wurde nichts geschrieben!");
    EXPECT_FALSE(ExportSpike2(ws, path, prompts, ops, Overwrite::Always));
    // After the warning, no file has been created.
    EXPECT_TRUE(dir.Files().empty());
}

TEST(Exports, AnExistingFileIsOnlyReplacedAfterYes) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const Workspace ws = Measured({"1;1"}, {"1,1;"});
    const std::string path = dir.Path("Daten.txt");
    testing::WriteBytes(path, "old");
    {
        ScriptedPrompts prompts;
        prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", false)
            .ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", false)
            .ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", false);
        // Each export asks once and leaves the file untouched after No.
        EXPECT_FALSE(ExportPlain(ws, path, prompts, ops));
        EXPECT_FALSE(ExportMatlab(ws, path, prompts, ops));
        EXPECT_FALSE(ExportSpike2(ws, path, prompts, ops));
        EXPECT_EQ(testing::ReadBytes(path), "old");
    }
    {  // Yes, then both questions of the plain export, always both and in this order
        ScriptedPrompts prompts;
        prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", true)
            .ExpectYesNo("Datei exportieren", "Datenmittelung durchführen?", true)
            .ExpectYesNo("Datei exportieren", "Daten sortieren?", false);
        EXPECT_TRUE(ExportPlain(ws, path, prompts, ops));
        // Yes to averaging writes the summed line, count 1.
        EXPECT_EQ(testing::ReadBytes(path), "000000001 000000001 1\r\n");
    }
    {  // a new file: no overwrite question
        ScriptedPrompts prompts;
        // With no prompts scripted, a new path must raise no question.
        EXPECT_TRUE(ExportSpike2(ws, dir.Path("Spike2.spk"), prompts, ops));
    }
}

TEST(Exports, TheMatlabFileNamesItsOwnFullPath) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const auto cwd = std::filesystem::current_path();
    // The relative path is resolved in the temporary directory. The working directory is restored
    // before the ASSERT, which would otherwise return early and leave it changed.
    std::filesystem::current_path(dir.Path(""));
    ScriptedPrompts prompts;
    const bool written = ExportMatlab(Measured({"1;1"}, {""}), "./Daten.mtx", prompts, ops);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(written);
    // canonical resolves links in the temporary path, so the expected name is the absolute path
    // the export writes.
    const std::string full = (std::filesystem::canonical(dir.Path("")) / "Daten.mtx").string();
    EXPECT_EQ(testing::ReadBytes(dir.Path("Daten.mtx")), "neuron=" + full + "\r\n1 1 \r\n");
}

}  // namespace
}  // namespace kmx::files
