/*
 * Checks CalibCorrection, the dB correction a calibration table gives at a frequency. The
 * correction is linear between the two points around the frequency and held at the end values
 * outside them. It is 0 when the table is not in use, is empty or has a single point.
 */
#include "engine/calibration_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/calibration_tables.h"

namespace kmx::engine {
namespace {

const auto Table = testing::CalibTable;

TEST(CalibCorrection, InterpretsLinearlyInFrequencyAndHoldsTheEnds) {
    struct Case {
        const char* Name;
        CalibrationTable Points;
        double FreqHz;
        double Db;
    };
    const auto two = Table({{500, 2.0}, {2000, 5.0}});
    const auto twoReversed = Table({{2000, 5.0}, {500, 2.0}});
    // With 1000 Hz listed twice, the first entry, 1.0 dB, counts: halfway to 2000 Hz gives 1 + 0.5
    // × 4 = 3 dB.
    const auto repeated = Table({{1000, 1.0}, {1000, 3.0}, {2000, 5.0}});
    // With a 0 Hz entry present, frequencies below the lowest point run from (0 Hz, 0 dB): at 100
    // Hz, 2 × 100 / 500 = 0.4 dB.
    const Case cases[] = {
        {"between", two, 1000, 3.0},
        {"at the lower point", two, 500, 2.0},
        {"at the upper point", two, 2000, 5.0},
        {"below the lowest", two, 100, 2.0},
        {"above the highest", two, 50000, 5.0},
        {"reversed order, between", twoReversed, 1000, 3.0},
        {"reversed order, below", twoReversed, 100, 2.0},
        {"reversed order, above", twoReversed, 50000, 5.0},
        {"repeated frequency: the first counts", repeated, 1000, 1.0},
        {"repeated frequency, between", repeated, 1500, 3.0},
        {"one point has no effect", Table({{1000, 4.7}}), 1000, 0.0},
        {"empty table", Table({}), 1000, 0.0},
        // a point at 0 Hz is never the lower bracket, which stays (0 Hz, 0 dB)
        {"point at 0 Hz", Table({{0, 9.0}, {1000, 1.0}}), 500, 0.5},
        {"trailing empty line", Table({{500, 2.0}, {2000, 5.0}, {0, 0}}), 100, 0.4},
        {"NaN frequency", two, std::nan(""), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CalibCorrection(c.Points, true, c.FreqHz), c.Db) << c.Name;
}

TEST(CalibCorrection, IsZeroWhenNotInUse) {
    EXPECT_EQ(CalibCorrection(Table({{500, 2.0}, {2000, 5.0}}), false, 1000), 0.0);
}

TEST(CalibCorrection, ACountBeyondTheTableReadsOnlyTheTable) {
    CalibrationTable table = Table({{500, 2.0}, {2000, 5.0}});
    // A damaged record: the lookup stays inside the 501 points, the unused ones at 0 Hz.
    table.CalibCount = 100000;
    // The result is the same 3 dB the intact table gives at 1000 Hz.
    EXPECT_DOUBLE_EQ(CalibCorrection(table, true, 1000), 3.0);
}

}  // namespace
}  // namespace kmx::engine
