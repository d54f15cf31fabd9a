/*
 * Checks how a spike event becomes part of a response. SpikeInWindow decides whether a time lies
 * in a flagged stimulus phase. ProcessSpikeEvent adds the offset of the last time base from
 * TimeBaseTable and appends "time,count;" pairs. SimulatedResponse draws responses from a
 * RandomSource, and FinishResponse turns a failed point into "X" while moving the failure flags
 * on.
 */
#include "engine/response_acquisition.h"

#include <gtest/gtest.h>

#include "engine/spike_list.h"

namespace kmx::engine {
namespace {

TEST(SpikeInWindow, PhasesRunFromTheirStartExcludedToTheirEndIncluded) {
    TStimulusParams p = DefaultParams();  // sine 1: start 5, T1 10, T2 50, T3 10, flags 7
    // With flags 7 the counted span runs from start 5 to the end of T3 at 5 + 10 + 50 + 10 = 75,
    // with 5 itself left out; the end of T4 at 1075 lies outside it.
    const std::pair<double, bool> cases[] = {
        {5.0, false}, {6.0, true}, {15.0, true}, {75.0, true}, {76.0, false}, {1075.0, false},
    };
    for (auto [t, in] : cases) EXPECT_EQ(SpikeInWindow(p, t), in) << t;

    // 30 lies inside T2 of sine 1, so only the cleared flags make this case fail.
    p.MessWin1 = 0;
    EXPECT_FALSE(SpikeInWindow(p, 30.0));  // nothing flagged: nothing counts

    // Sine 2 alone, only its T4 flagged: start 0.2 counted from the response start.
    p.MessWin2 = 8;
    // With T4 of sine 2 set to 100, its phase runs from 70.2, which is left out, to 170.2, which
    // is counted.
    const double t4Start = 0.2 + 10 + 50 + 10;
    p.Value[ParamIndex(T4Pause, 1)] = 100;
    EXPECT_FALSE(SpikeInWindow(p, t4Start));
    EXPECT_TRUE(SpikeInWindow(p, t4Start + 1));
    EXPECT_TRUE(SpikeInWindow(p, t4Start + 100));
    EXPECT_FALSE(SpikeInWindow(p, t4Start + 101));
}

TEST(ProcessSpikeEvent, TimesComeFromTheLastTimeBaseStampedNoLater) {
    // Start delay 0, a very long T4 and flags 15 put every spike time of this test inside the
    // counted phases.
    const TStimulusParams everything = [] {
        TStimulusParams p = DefaultParams();
        p.Value[ParamIndex(StartDelay, 0)] = 0;
        p.Value[ParamIndex(T4Pause, 0)] = 100000;
        p.MessWin1 = 15;
        return p;
    }();
    TimeBaseTable table(100.0);  // collection started at 100.5
    std::string response;

    // The expected text shows event 0x1203 giving time 18 and count 3; with no entry stamped yet
    // the offset is 0.
    ProcessSpikeEvent(everything, table, 0x1203, 101.0, response);  // before any time base
    EXPECT_EQ(response, "18,3;");
    table.Add(102.0, 2);
    ProcessSpikeEvent(everything, table, 0x1203, 103.0, response);  // 2 * 256 + 18
    EXPECT_EQ(response, "18,3;530,3;");
    // A spike left over from the previous point is stamped before entry 0: offset 0.
    ProcessSpikeEvent(everything, table, 0x0501, 50.0, response);
    EXPECT_EQ(response, "18,3;530,3;5,1;");
    // Outside the counted phases nothing is appended.
    ProcessSpikeEvent(DefaultParams(), table, 0x0101, 101.0, response);
    EXPECT_EQ(response, "18,3;530,3;5,1;");
}

TEST(TimeBaseTable, KeepsTimingPastTheNominalTwoHundredEntries) {
    TimeBaseTable table(0.0);
    // Entry i is stamped at time i with base i, so 250.5 takes entry 250 and any later time takes
    // the last entry, 300.
    for (int i = 1; i <= 300; ++i) table.Add(i, static_cast<std::uint16_t>(i));
    EXPECT_EQ(table.OffsetFor(250.5), 250 * 256);
    EXPECT_EQ(table.OffsetFor(1000.0), 300 * 256);
    // The table stops growing at one past MaxTimeBases, however many more entries are added.
    for (std::size_t i = table.Size(); i < TimeBaseTable::MaxTimeBases + 10; ++i)
        table.Add(400.0 + static_cast<double>(i), 1);
    EXPECT_EQ(table.Size(), TimeBaseTable::MaxTimeBases + 1);
}

TEST(SimulatedResponse, OneToTenPairsOfSmallTimesAndCounts) {
    RandomSource random;
    for (int i = 0; i < 2000; ++i) {
        const std::string r = SimulatedResponse(random);
        int pairs = 0;
        std::size_t pos = 0;
        // Each response is parsed as "time,count;" pairs to check every time and count against its
        // range.
        while (pos < r.size()) {
            const auto comma = r.find(',', pos);
            const auto semi = r.find(';', comma);
            const int t = std::stoi(r.substr(pos, comma - pos));
            const int c = std::stoi(r.substr(comma + 1, semi - comma - 1));
            EXPECT_GE(t, 0);
            EXPECT_LE(t, 499);
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 5);
            pos = semi + 1;
            ++pairs;
        }
        EXPECT_GE(pairs, 1);
        EXPECT_LE(pairs, 10);
    }
    RandomSource fresh;  // from state 0: one pair, time 15, count 5
    EXPECT_EQ(SimulatedResponse(fresh), "15,5;");
}

TEST(FinishResponse, AFailedPointBecomesXAndTheFlagsMoveOn) {
    Workspace ws;
    ws.PrevPointFailed = true;
    ws.PointFailed = true;
    // Each call hands PointFailed on to PrevPointFailed and clears PointFailed, as the flag checks
    // after the first two calls trace.
    EXPECT_EQ(FinishResponse(ws, "1,1;"), "X");
    EXPECT_TRUE(ws.PrevPointFailed);
    EXPECT_FALSE(ws.PointFailed);
    EXPECT_EQ(FinishResponse(ws, ""), "X");
    EXPECT_FALSE(ws.PrevPointFailed);
    // With both flags clear, the response passes unchanged; X itself counts as -1 spikes.
    EXPECT_EQ(FinishResponse(ws, "2,2;"), "2,2;");
    EXPECT_EQ(SpikeCount("X"), -1);
}

}  // namespace
}  // namespace kmx::engine
