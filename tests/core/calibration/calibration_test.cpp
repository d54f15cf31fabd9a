/*
 * Tests the calibration text format and its file handling. Writing puts each point on a CRLF line
 * as rounded whole hertz, a slash and the delta with two decimals. Reading turns every line into
 * one point and takes only the leading finite number of each part. Loading and saving go through
 * files and show prompts whose exact German messages the scripted prompts expect in order. A
 * refused or failed load must leave the caller's table as it was, and a failed save must leave the
 * existing file's bytes untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/calibration_file.h"
#include "platform/posix_file_ops.h"
#include "support/calibration_tables.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::calibration {
namespace {

using testing::ScriptedPrompts;

// Short name for the support helper that builds a table from (frequency, delta) pairs.
const auto Table = testing::CalibTable;

TEST(CalibrationFile, WritesWholeHertzAndHundredthsOfADecibel) {
    // Frequencies round half away from zero (1500.4 to 1500, 1000.5 to 1001) and deltas to two
    // decimals (0.125 to 0.13). A delta that rounds to zero is written "0.00" without a minus
    // sign, as -0.004 shows.
    EXPECT_EQ(CalibrationText(
                  Table({{1000, 4.7}, {250, -1.25}, {1500.4, 0}, {1000.5, 0.125}, {-3, -0.004}})),
              "1000/4.70\r\n250/-1.25\r\n1500/0.00\r\n1001/0.13\r\n-3/0.00\r\n");
    // An empty table writes nothing at all, not even a line ending.
    EXPECT_EQ(CalibrationText(Table({})), "");
}

TEST(CalibrationFile, ReadsEveryLineAsAPoint) {
    struct Case {
        std::string Text;
        std::vector<std::pair<double, double>> Points;
    };
    // The final line ending does not start a new point, but an empty line before it does, so
    // "\n\n" gives two zero points. A part that is missing, unreadable or not finite reads as 0.
    const Case cases[] = {
        {"1000/4.70\r\n250/-1.25\r\n", {{1000, 4.7}, {250, -1.25}}},
        {"", {}},
        {"1000/4.70\r\n\r\n", {{1000, 4.7}, {0, 0}}},  // a trailing empty line adds a point
        {"\n\n", {{0, 0}, {0, 0}}},
        {"3.5\r\n", {{0, 3.5}}},          // no "/": frequency 0
        {"  1000/  2\r\n", {{1000, 2}}},  // leading blanks skipped
        {"1e3/-2.5E-1\n", {{1000, -0.25}}},
        {"1000/4.7dB\r\n", {{1000, 4.7}}},  // the leading number counts
        {"1000/4.7 \r\n", {{1000, 4.7}}},
        {"abc/xyz\r\n", {{0, 0}}},
        {"1000/nan\r\n", {{1000, 0}}},  // nothing but finite numbers
        {"1000/4/5\r\n", {{1000, 4}}},
        {"/\r\n", {{0, 0}}},
    };
    for (const auto& c : cases) {
        files::TextLineSource source(c.Text);
        // Each read starts from a one-point table, so the counts below also prove that reading
        // replaces the old points instead of appending to them.
        engine::CalibrationTable table = Table({{1, 1}});
        ASSERT_EQ(ReadCalibration(source, table), ReadOutcome::Read) << c.Text;
        ASSERT_EQ(table.CalibCount, static_cast<int>(c.Points.size())) << c.Text;
        for (std::size_t i = 0; i < c.Points.size(); ++i) {
            EXPECT_EQ(table.CalibFreq[i], c.Points[i].first) << c.Text;
            EXPECT_EQ(table.CalibDelta[i], c.Points[i].second) << c.Text;
        }
        // For the empty text this checks slot 0, which held the old point at 1 Hz, so the previous
        // contents must have been cleared.
        EXPECT_EQ(table.CalibFreq[c.Points.size()], 0.0) << "no stale points behind the count";
    }
}

// Builds n point lines with frequencies 100, 101, … 100+n-1, each at 0.50 dB.
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(100 + i) + "/0.50\r\n";
    return text;
}

// The 501-point limit counts lines as ReadCalibration does, so a single empty 502nd line is enough
// to refuse the whole file.
TEST(CalibrationFile, MoreThan501LinesAreRefusedWhole) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("501.CAL"), Lines(501));
    testing::WriteBytes(dir.Path("502.CAL"), Lines(501) + "\r\n");  // one empty line too many
    const engine::CalibrationTable before = Table({{500, 2.0}, {2000, 5.0}});

    engine::CalibrationTable table = before;
    ScriptedPrompts prompts;
    EXPECT_EQ(LoadCalibration(table, dir.Path("501.CAL"), prompts), LoadOutcome::Loaded);
    EXPECT_EQ(table.CalibCount, 501);
    // Point 500 is the last of 501: frequency 100 + 500 = 600.
    EXPECT_EQ(table.CalibFreq[500], 600.0);

    table = before;
    prompts.ExpectMessage("Achtung", "Kalibrierung " + dir.Path("502.CAL") +
                                         " hat mehr als 501 Punkte und wurde nicht geladen!");
    EXPECT_EQ(LoadCalibration(table, dir.Path("502.CAL"), prompts), LoadOutcome::TooManyPoints);
    EXPECT_EQ(table, before);
}

// The relative name is resolved in the empty temp directory, so it cannot be found there; a
// directory path opens but fails to read, and its system error text appears in the message.
TEST(CalibrationFile, AMissingOrUnreadableFileLeavesThePreviousTable) {
    testing::TempDir dir;
    const engine::CalibrationTable before = Table({{500, 2.0}, {2000, 5.0}});
    engine::CalibrationTable table = before;
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", "Kann Default.CAL Kalibrierung nicht öffnen!")
        .ExpectMessage("Achtung",
                       "Kann Kalibrierung " + dir.Path("") + " nicht lesen (Is a directory)!");
    const auto cwd = std::filesystem::current_path();
    // Switched only for the NotFound call and restored before the directory call, which uses an
    // absolute path.
    std::filesystem::current_path(dir.Path(""));
    EXPECT_EQ(LoadCalibration(table, "Default.CAL", prompts), LoadOutcome::NotFound);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(LoadCalibration(table, dir.Path(""), prompts), LoadOutcome::ReadError);
    EXPECT_EQ(table, before);
}

// A save and reload gives back the values after rounding: 1000.5 becomes 1001 and 4.666 becomes
// 4.67, not the originals.
TEST(CalibrationFile, SavedAndLoadedAgainGivesThePointsRounded) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    ScriptedPrompts prompts;
    const engine::CalibrationTable saved = Table({{1000.5, 4.666}, {250, -1.25}, {0, 0}});
    ASSERT_TRUE(SaveCalibration(saved, dir.Path("a.CAL"), prompts, ops));
    EXPECT_EQ(testing::ReadBytes(dir.Path("a.CAL")), "1001/4.67\r\n250/-1.25\r\n0/0.00\r\n");
    engine::CalibrationTable loaded;
    ASSERT_EQ(LoadCalibration(loaded, dir.Path("a.CAL"), prompts), LoadOutcome::Loaded);
    EXPECT_EQ(loaded, Table({{1001, 4.67}, {250, -1.25}, {0, 0}}));

    // An empty table saves as an empty file, which loads as zero points.
    ASSERT_TRUE(SaveCalibration(Table({}), dir.Path("empty.CAL"), prompts, ops));
    EXPECT_EQ(testing::ReadBytes(dir.Path("empty.CAL")), "");
    ASSERT_EQ(LoadCalibration(loaded, dir.Path("empty.CAL"), prompts), LoadOutcome::Loaded);
    EXPECT_EQ(loaded.CalibCount, 0);
}

// The injected failure happens at the sync step with EIO, and the system's text for that error is
// quoted in the message.
TEST(CalibrationFile, AFailedSaveKeepsTheOldFile) {
    testing::TempDir dir;
    const std::string path = dir.Path("Default.CAL");
    testing::WriteBytes(path, "1000/4.70\r\n");
    testing::FaultyFileOps ops;
    ops.FailAt = testing::FaultyFileOps::Step::Sync;
    ops.Error = EIO;
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", "Kann " + path +
                                         " nicht speichern: Sichern auf den Datenträger "
                                         "fehlgeschlagen (Input/output error)! Die vorhandene "
                                         "Datei bleibt unverändert.");
    EXPECT_FALSE(SaveCalibration(Table({{1, 1}}), path, prompts, ops));
    EXPECT_EQ(testing::ReadBytes(path), "1000/4.70\r\n");
}

}  // namespace
}  // namespace kmx::calibration
