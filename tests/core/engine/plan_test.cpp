/*
 * Checks how a sweep becomes a plan of "x;y" point strings. BuildPlan puts X as the outer loop,
 * steps linear axes by repeated addition, counts logarithmic values by rounding, and refuses plans
 * above MaxPlanPoints without building them. ShufflePlan must match a simple remove-and-append
 * permutation draw for draw. PointToParams writes a point's two values into one stimulus parameter
 * set. DurationLabelText and EstimateMinutes give the rounded run time in minutes.
 */
#include "engine/plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace kmx::engine {
namespace {

// Collapses runs of equal X, which recovers the X axis because points are X-major.
std::vector<std::string> XTexts(const PointList& points) {
    std::vector<std::string> xs;
    for (const auto& p : points) {
        auto x = p.substr(0, p.find(';'));
        if (xs.empty() || xs.back() != x) xs.push_back(x);
    }
    return xs;
}

// The default sweep has 20 X values times 2 Y values.
TEST(BuildPlan, DefaultSweepIsXMajorWithFortyPoints) {
    Workspace ws;
    Plan plan = BuildPlan(ws);
    ASSERT_FALSE(plan.TooLarge);
    ASSERT_EQ(plan.Points.size(), 40u);
    EXPECT_EQ(plan.Points[0], "5000000;5000");
    EXPECT_EQ(plan.Points[1], "5000000;10000");
    EXPECT_EQ(plan.Points[2], "10000000;5000");
    EXPECT_EQ(plan.Points[39], "100000000;10000");
    EXPECT_EQ(DurationLabelText(ws), "1 min");  // Round(0.68)
}

TEST(BuildPlan, LinearAxesAdvanceByRepeatedAdditionWithoutSnapping) {
    struct Case {
        double Start, Step, Stop;
        std::vector<std::string> X;
    };
    const Case cases[] = {
        // the third sum is slightly above 0.3, so 0.3 is dropped
        {0.0, 0.1, 0.3, {"0", "0.1", "0.2"}},
        {1.0, 1.0, 1.0, {"1"}},
        {2.0, 1.0, 1.0, {}},
        // a zero, negative or NaN step gives the start value alone
        {5.0, 0.0, 9.0, {"5"}},
        {5.0, -1.0, 9.0, {"5"}},
        {5.0, std::nan(""), 9.0, {"5"}},
        {9.0, 0.0, 5.0, {}},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.XStart = c.Start;
        ws.XStep = c.Step;
        ws.XStop = c.Stop;
        // A single Y value makes each X appear as exactly one point.
        ws.YStart = ws.YStop = 1.0;
        Plan plan = BuildPlan(ws);
        EXPECT_FALSE(plan.TooLarge);
        EXPECT_EQ(XTexts(plan.Points), c.X) << c.Start << " " << c.Step << " " << c.Stop;
    }
}

TEST(BuildPlan, LogarithmicXCountUsesTiesToEven) {
    const std::pair<double, std::size_t> cases[] = {
        {2500, 2}, {3500, 4}, {400, 0}, {10000, 10}, {-5000, 0}, {std::nan(""), 0},
    };
    // Unlike the linear axis, a negative or NaN logarithmic step gives no values at all rather
    // than the start value alone.
    for (auto [step, count] : cases) {
        Workspace ws;
        ws.LogStimulusBox = true;
        ws.XStep = step;
        ws.YStop = ws.YStart;  // one Y value
        EXPECT_EQ(BuildPlan(ws).Points.size(), count) << step;
    }
}

// Ten strictly rising values end at XStop + XStep, and the two default Y values double them to 20
// points.
TEST(BuildPlan, LogarithmicDefaultsSpanUpToStopPlusStep) {
    Workspace ws;
    ws.LogStimulusBox = true;
    ws.XStep = 10000;
    PlanAxes axes = BuildPlanAxes(ws);
    ASSERT_EQ(axes.X.size(), 10u);
    EXPECT_NEAR(axes.X.front(), 7564867.3, 0.05);
    EXPECT_NEAR(axes.X.back(), 100010000.0, 1e-6);
    for (std::size_t i = 1; i < axes.X.size(); ++i) EXPECT_GT(axes.X[i], axes.X[i - 1]);
    EXPECT_EQ(BuildPlan(ws).Points.size(), 20u);
}

// With no usable log factor the span (-3000, 7000] is cut into four equal steps of 2500, ending at
// -500, 2000, 4500 and 7000.
TEST(BuildPlan, ANonPositiveLogFactorGivesEvenlySpacedValuesNotNaN) {
    for (double logSkal : {0.0, -0.5, -3.0, std::nan("")}) {
        Workspace ws;
        ws.LogStimulusBox = true;
        ws.XStart = 1000;
        ws.XStep = 4000;  // four values over (XStart - XStep, XStop + XStep] = (-3000, 7000]
        ws.XStop = 3000;
        ws.LogSkal = logSkal;
        PlanAxes axes = BuildPlanAxes(ws);
        EXPECT_EQ(axes.X, (std::vector<double>{-500, 2000, 4500, 7000})) << logSkal;
    }
}

TEST(BuildPlan, RefusesAbsurdlyLargeSweepsWithoutBuildingThem) {
    struct Case {
        double XStart, XStep, XStop;
        bool Log;
    };
    const Case cases[] = {
        {0.0, 1e-9, 1e8, false},  // 1e17 values
        {1e8, 1e-9, 2e8, false},  // the step does not even move the value
        {0.0, 1.0, 2e6, false},   // 2e6 X values times 2 Y values
        {0.0, 1e12, 1e8, true},   // 1e9 logarithmic values
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.XStart = c.XStart;
        ws.XStep = c.XStep;
        ws.XStop = c.XStop;
        ws.LogStimulusBox = c.Log;
        Plan plan = BuildPlan(ws);
        EXPECT_TRUE(plan.TooLarge) << c.XStep;
        EXPECT_TRUE(plan.Points.empty());
        EXPECT_EQ(DurationLabelText(ws), "zu groß");
    }
    // The bound itself is still built: 1024 x 1024 points.
    Workspace ws;
    ws.XStart = ws.YStart = 1;
    ws.XStep = ws.YStep = 1;
    ws.XStop = ws.YStop = 1024;
    // 1024 x 1024 = 1048576 = MaxPlanPoints, the largest plan still built; one more Y value gives
    // 1024 x 1025 and is refused.
    EXPECT_EQ(BuildPlan(ws).Points.size(), MaxPlanPoints);
    ws.YStop = 1025;
    EXPECT_TRUE(BuildPlan(ws).TooLarge);
    EXPECT_NE(PlanTooLargeMessage().German().find("1048576"), std::string::npos);
}

// The literal permutation: move point Below(remaining) of the old list to the end of a new one.
PointList LiteralShuffle(PointList old, RandomSource& random) {
    // The reference takes one Below(remaining) draw per point, with the bound shrinking by one
    // each time.
    PointList shuffled;
    const std::size_t n = old.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto k = random.Below(static_cast<std::uint32_t>(old.size()));
        shuffled.push_back(old[k]);
        old.erase(old.begin() + k);
    }
    return shuffled;
}

// Sizes include empty and single lists; equal final State proves ShufflePlan makes the same number
// of draws in the same order.
TEST(ShufflePlan, EqualsTheLiteralPermutationAndDrawsAsOften) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 40u, 1000u, 4099u}) {
        PointList points;
        for (std::size_t i = 0; i < n; ++i) points.push_back(std::to_string(i));
        RandomSource a, b;
        a.State = b.State = 12345;
        PointList expected = LiteralShuffle(points, a);
        ShufflePlan(points, b);
        EXPECT_EQ(points, expected) << n;
        EXPECT_EQ(a.State, b.State) << n;
    }
}

// Two fresh workspaces shuffle alike, so the generator starts from the same state after start;
// sorting both orders shows the shuffle only permutes the points.
TEST(ShufflePlan, FirstRandomOrderAfterStartIsAlwaysTheSame) {
    Workspace first, second;
    first.ZufallBox = second.ZufallBox = true;
    PointList a = BuildPlan(first).Points;
    EXPECT_EQ(a, BuildPlan(second).Points);
    EXPECT_NE(a, BuildPlan(first).Points);  // the next run draws on
    Workspace ordered;
    PointList sorted = BuildPlan(ordered).Points;
    EXPECT_NE(a, sorted);
    std::sort(a.begin(), a.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(a, sorted);
}

TEST(PointToParams, StoresBothAxisValuesAtTheirElements) {
    Workspace ws;
    // X goes to element 1 of T1Rise and Y to element 0 of Amplitude; everything else comes from
    // ws.Params.
    ws.XWasBinIch = T1Rise;
    ws.XSinusNum = 1;
    TStimulusParams p = PointToParams(ws, "0.25;7500");
    EXPECT_EQ(p.Value[ParamIndex(T1Rise, 1)], 0.25);
    EXPECT_EQ(p.Value[ParamIndex(Amplitude, 0)], 7500.0);
    EXPECT_EQ(p.Value[0], ws.Params.Value[0]);
    EXPECT_EQ(p.MessWin1, ws.Params.MessWin1);

    // An axis index from a damaged file addresses nothing; nothing else is touched.
    ws.YWasBinIch = 9;
    ws.XSinusNum = -1;
    // A Y index of 9 and an X element of -1 both address nothing, so the result equals the
    // workspace's parameters.
    EXPECT_EQ(PointToParams(ws, "1;2"), ws.Params);
    ws.XSinusNum = 0;
    ws.XWasBinIch = Frequency;
    // Unparseable text leaves the value as it was; an exponent is read and a third field is
    // ignored.
    EXPECT_EQ(PointToParams(ws, "abc;2").Value[0], ws.Params.Value[0]);
    EXPECT_EQ(PointToParams(ws, "1E20;2;3").Value[0], 1e20);
}

TEST(DurationEstimate, FollowsTheRepetitionText) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1 min"},   {"10", "7 min"}, {"2x", "1 min"},
        {"abc", "0 min"}, {"", "0 min"},   {"3", "2 min"},  // Round(2.04)
    };
    // Forty points at 1.02 s are 0.68 min per repetition: "2x" reads as 2 and gives 1.36, rounding
    // to 1; "10" gives 6.8, rounding to 7; text with no number counts as zero.
    for (auto [text, label] : cases) {
        Workspace ws;
        ws.WiederholText = text;
        EXPECT_EQ(DurationLabelText(ws), label) << text;
    }
    // Halves round to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2.
    EXPECT_EQ(EstimateMinutes(1, 30, 1000), 0);  // Round(0.5) = 0
    EXPECT_EQ(EstimateMinutes(1, 90, 1000), 2);  // Round(1.5) = 2
    EXPECT_EQ(EstimateMinutes(5, 0, 1020), 0);

    Workspace ws;
    ws.XStart = 2;
    ws.XStop = 1;
    EXPECT_EQ(DurationLabelText(ws), "0 min");  // an empty plan
}

}  // namespace
}  // namespace kmx::engine
