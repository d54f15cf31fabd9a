/*
 * Checks the spike bookkeeping of the workspace. SpikeCount sums a response text. RecomputeMaxima
 * derives the largest single count and the largest per-point sum over the stored repetitions.
 * ResetToDefaults clears the results and the displayed parameters but keeps the run and device
 * settings.
 */
#include "engine/workspace.h"

#include <gtest/gtest.h>

#include "engine/spike_list.h"

namespace kmx::engine {
namespace {

TEST(SpikeCount, SumsTheCountsOfAllPairs) {
    // Parsing is lenient: a missing last semicolon still counts, an unreadable count adds nothing,
    // leading digits are taken, and a total that overflows stops at 2147483647.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 0},    {"X", -1},           {"12,1;250,2;", 3},
        {"7,3", 3}, {"5,abc;6,2;", 2},   {"5,4x;", 4},
        {"x", 0},   {"1,1;2,2;3,3;", 6}, {"1,99999999999;2,5;", 2147483647},
    };
    for (auto [text, count] : cases) EXPECT_EQ(SpikeCount(text), count) << text;
}

TEST(RecomputeMaxima, FailedPointsCountMinusOneInTheSumAndNeverRaiseTheCount) {
    Workspace ws;
    ws.MAnzWieder = 3;
    ws.ErgList[1] = {"1,2;", "X"};
    ws.ErgList[2] = {"1,3;", "X"};
    ws.ErgList[3] = {"1,4;"};  // stopped: shorter than the others
    RecomputeMaxima(ws);
    // Point 0 sums 2 + 3 + 4 = 9, while point 1 sums two X as -1 + -1 = -2.
    EXPECT_EQ(ws.MaxSpikeCount, 4);
    EXPECT_EQ(ws.MaxSpikeSum, 9);

    ws.ErgList[1] = {"X"};
    ws.ErgList[2] = {"X"};
    ws.ErgList[3].clear();
    RecomputeMaxima(ws);
    // An X counts -1, which never beats the start value 0 of the count.
    EXPECT_EQ(ws.MaxSpikeCount, 0);
    EXPECT_EQ(ws.MaxSpikeSum, 0);  // -2 never beats the start value 0
}

TEST(RecomputeMaxima, ReadsOnlyTheRepetitionsThatExist) {
    Workspace ws;
    ws.ErgList[1] = {"1,5;"};
    ws.MAnzWieder = 0;
    RecomputeMaxima(ws);
    EXPECT_EQ(ws.MaxSpikeCount, 0);
    ws.MAnzWieder = 99;  // from a damaged file
    RecomputeMaxima(ws);
    // With 99 repetitions claimed, only the ten stored lists are read.
    EXPECT_EQ(ws.MaxSpikeCount, 5);
    EXPECT_EQ(RepetitionsStored(ws), 10);
}

TEST(ResetToDefaults, EmptiesTheResultsButKeepsRunAndDeviceState) {
    Workspace ws;
    ws.MessList = {"1;2"};
    ws.ErgList[1] = {"1,1;"};
    ws.MAnzWieder = 3;
    ws.MLogStimulus = true;
    ws.XStart = 1;
    ws.Params.Value[0] = 42;
    ws.WiederholText = "4";
    ws.OnlineShow = true;
    ws.ZufallBox = true;
    ws.CalibUse = true;
    ws.Comment = "Zelle 7";
    ws.HardwareChoice = HardwareDevice;
    ws.ComPort = "/dev/ttyUSB0";
    ws.Display = DisplayMode::Table;
    ws.MaxSpikeCount = 5;
    ws.SentParams = DefaultParams();

    ResetToDefaults(ws);

    EXPECT_TRUE(ws.MessList.empty());
    EXPECT_TRUE(ws.ErgList[1].empty());
    EXPECT_EQ(ws.MaxSpikeCount, 0);
    // 5000000 is the default value of element 0, the frequency of sine 1.
    EXPECT_EQ(ws.XStart, 5000000.0);
    EXPECT_EQ(ws.MXStart, 5000000.0);
    EXPECT_EQ(ws.Params, DefaultParams());
    EXPECT_EQ(ws.MParams, ws.Params);
    EXPECT_EQ(ws.WiederholText, "1");
    EXPECT_FALSE(ws.OnlineShow);
    EXPECT_EQ(ws.Display, DisplayMode::Bars);
    // untouched
    EXPECT_EQ(ws.MAnzWieder, 3);
    EXPECT_TRUE(ws.MLogStimulus);
    EXPECT_TRUE(ws.ZufallBox);
    EXPECT_TRUE(ws.CalibUse);
    EXPECT_EQ(ws.Comment, "Zelle 7");
    EXPECT_EQ(ws.HardwareChoice, HardwareDevice);
    EXPECT_EQ(ws.ComPort, "/dev/ttyUSB0");
    EXPECT_EQ(ws.SentParams, DefaultParams());
}

}  // namespace
}  // namespace kmx::engine
