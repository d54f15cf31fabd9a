// The plot frame: unit-to-pixel rounding, the mapping of the measured sweep, ticks, labels,
// captions and the "Maximum: " line, against a canvas with fixed text metrics (6 x 10 per
// letter at the starting size).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "display/plot_frame.h"
#include "display/response_plot.h"
#include "support/recording_canvas.h"

namespace kmx::display {
namespace {

using testing::RecordingCanvas;

engine::Workspace Sweep(double xStart, double xStep, double xStop, double yStart, double yStep,
                        double yStop) {
    engine::Workspace ws;
    ws.MXStart = xStart;
    ws.MXStep = xStep;
    ws.MXStop = xStop;
    ws.MYStart = yStart;
    ws.MYStep = yStep;
    ws.MYStop = yStop;
    ws.MessList = {"0;0"};
    ws.MAnzWieder = 1;
    return ws;
}

// On a 1000 x 1000 target a plot unit is a pixel: (u, v) lies at (u, 1000 - v).
struct Square {
    RecordingCanvas canvas;
    PlotTarget target{canvas, 1000, 1000};
};

TEST(PlotFrame, UnitsRoundToPixelsWithTiesToEven) {
    RecordingCanvas canvas;
    PlotTarget target{canvas, 500, 500};
    EXPECT_EQ(PlotToPixel(target, 101, 0).X, 50);  // 50.5
    EXPECT_EQ(PlotToPixel(target, 103, 0).X, 52);  // 51.5
    EXPECT_EQ(PlotToPixel(target, 0, 101).Y, 450);
    EXPECT_EQ(PlotToPixel(target, 0, 103).Y, 448);
    PlotTarget odd{canvas, 700, 542};
    EXPECT_EQ(PlotToPixel(odd, 1000, 1000), (Pixel{700, 0}));
    EXPECT_EQ(PlotToPixel(odd, 0, 0), (Pixel{0, 542}));
}

TEST(PlotFrame, LinearXAxisMapsTheMeasuredRangeOntoItsUnits) {
    const auto ws = Sweep(0, 1000, 20000, 0, 10, 20);
    EXPECT_EQ(XToPlot(ws, -1000), 100);
    EXPECT_EQ(XToPlot(ws, 0), 139);
    EXPECT_EQ(XToPlot(ws, 20000), 911);
    EXPECT_EQ(XToPlot(ws, 21000), 950);
}

TEST(PlotFrame, LogarithmicXAxisWidensTheLowEnd) {
    auto ws = Sweep(5000000, 5000000, 100000000, 0, 10, 20);
    ws.xAchse = true;
    EXPECT_EQ(XToPlot(ws, 0), 100);
    EXPECT_EQ(XToPlot(ws, 105000000), 950);
    auto linear = ws;
    linear.xAchse = false;
    EXPECT_GT(XToPlot(ws, 10000000), XToPlot(linear, 10000000) + 100);
    // A factor of 0 or less has no logarithmic axis: the plot falls back to the linear one.
    for (double logSkal : {0.0, -0.5, -3.0}) {
        ws.LogSkal = logSkal;
        EXPECT_EQ(XToPlot(ws, 10000000), XToPlot(linear, 10000000)) << logSkal;
    }
}

TEST(PlotFrame, ValuesFarBeyondTheRangeStayOnTheirOwnSide) {
    // A point text from an edited file can lie any distance from the sweep; its plot unit must
    // not wrap around to the other side of the plot.
    const auto ws = Sweep(0, 1000, 20000, 0, 10, 20);
    EXPECT_EQ(XToPlot(ws, 1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(YToPlot(ws, 1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_LT(XToPlot(ws, -1e300), -2000000000);
    EXPECT_LT(YToPlot(ws, -1e300), -2000000000);
}

TEST(PlotFrame, MirroredYAxisSwapsStartAndLastGridValue) {
    auto ws = Sweep(0, 1, 1, 0, 10, 25);  // grid 0, 10, 20; MYStop lies past the last value
    EXPECT_EQ(YToPlot(ws, 0), 281);
    EXPECT_EQ(YToPlot(ws, 20), 663);
    ws.YAchsenSpiegel = true;
    EXPECT_EQ(YToPlot(ws, 0), 663);
    EXPECT_EQ(YToPlot(ws, 20), 281);
    EXPECT_EQ(YToPlot(ws, 10), 472);
}

TEST(PlotFrame, AxesAndArrowHeadsComeFirst) {
    Square sq;
    DrawAxes(Sweep(0, 1000, 20000, 0, 10, 20), sq.target);
    const auto lines = sq.canvas.Lines();
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::vector<int>> expected = {{100, 910, 100, 15},  {100, 15, 94, 30},
                                                    {100, 15, 105, 30},   {100, 910, 985, 910},
                                                    {985, 910, 970, 916}, {985, 910, 970, 905}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto& e = expected[k];
        EXPECT_EQ((std::vector<int>{lines[k].X1, lines[k].Y1, lines[k].X2, lines[k].Y2}), e) << k;
        EXPECT_EQ(lines[k].Colour, Black);
    }
}

TEST(PlotFrame, XTicksAndLabelsOfALinearSweep) {
    Square sq;
    DrawAxes(Sweep(0, 1000, 20000, 0, 10, 20), sq.target);
    const auto ws = Sweep(0, 1000, 20000, 0, 10, 20);

    std::vector<int> tickUnits;
    for (const auto& l : sq.canvas.Lines())
        if (l.Y1 == 915 && l.Y2 == 905 && l.X1 == l.X2) tickUnits.push_back(l.X1);
    std::vector<int> expectedTicks;
    for (int x = -1000; x <= 20000; x += 1000) expectedTicks.push_back(XToPlot(ws, x));
    EXPECT_EQ(tickUnits, expectedTicks);  // -1000 (on the Y axis) up to 20 000

    // Label step 1000 * (20 div 10 + 1) = 3000, top edge at v = 75, centred on the tick.
    std::vector<std::string> labels;
    for (const auto& t : sq.canvas.Texts())
        if (t.Y1 == 925) labels.push_back(t.Text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "3", "6", "9", "12", "15", "18"}));
    const auto* twelve = sq.canvas.FindText("12");
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->X1, XToPlot(ws, 12000) - 6);  // two letters of 6 pixels
}

TEST(PlotFrame, YLabelStepFallsBackToTheStepBelowHalfAUnit) {
    // Round(10 * 0.3) = 3 gives a count of 2, but Round(0.3) = 0: the label step is 0.3, and the
    // labels show the rounded values.
    Square sq;
    DrawAxes(Sweep(0, 1000, 2000, 0, 0.3, 3), sq.target);
    std::vector<std::string> labels;
    for (const auto& t : sq.canvas.Texts())
        if (t.X2 == 88) labels.push_back(t.Text);  // right edge at u = 88
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "0", "1m", "1m", "1m", "2m", "2m", "2m", "2m",
                                                "3m", "3m"}));
}

TEST(PlotFrame, YLabelShowsTheValueLessTheDeltaAtItsOwnPlace) {
    auto ws = Sweep(0, 1000, 2000, 0, 20000, 60000);
    ws.YAchsenDelta = 20000;
    Square sq;
    DrawAxes(ws, sq.target);
    const auto* label = sq.canvas.FindText("40");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->X2, 88);
    EXPECT_EQ(label->Y1, 1000 - YToPlot(ws, 60000) - 5);
    EXPECT_NE(sq.canvas.FindText("-20000m"), nullptr);  // the label of 0
}

TEST(PlotFrame, CaptionsAndMaximumLine) {
    auto ws = Sweep(0, 1000, 2000, 0, 10, 20);
    ws.YAchsenString = "dB";
    ws.XAchsenString = "Hz";
    ws.MaxSpikeCount = 17;
    RecordingCanvas canvas;
    PlotTarget target{canvas, 700, 542};
    DrawAxes(ws, target);

    // Y caption: letters stacked at u = 35, centred on the middle of the Y range, 8 pixels apart.
    const Pixel mid = PlotToPixel(target, 35, YToPlot(ws, 10));
    const auto* d = canvas.FindText("d");
    const auto* b = canvas.FindText("B");
    ASSERT_TRUE(d && b);
    EXPECT_EQ(d->X1, mid.X - 3);
    EXPECT_EQ(d->Y1, mid.Y - 10);
    EXPECT_EQ(b->Y1, mid.Y - 2);

    const auto* hz = canvas.FindText("Hz");
    ASSERT_NE(hz, nullptr);
    EXPECT_EQ(hz->X1, 350 - 6);
    EXPECT_EQ(hz->Y1, 542 - 16);

    const auto* max = canvas.FindText("Maximum: 17");
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->X1, PlotToPixel(target, 5, 35).X);
    EXPECT_EQ(max->Y1, PlotToPixel(target, 5, 35).Y);
    EXPECT_EQ(max->Background, White);
}

TEST(PlotFrame, VerticalCaptionStacksLettersNotBytes) {
    RecordingCanvas canvas;
    PlotTarget target{canvas, 1000, 1000};
    PlotTextVertical(target, 35, 500, "µs");
    const auto texts = canvas.TextStrings();
    EXPECT_EQ(texts, (std::vector<std::string>{"µ", "s"}));
}

TEST(PlotFrame, EmptyCaptionsDrawNothing) {
    auto ws = Sweep(0, 1000, 2000, 0, 10, 20);
    ws.XAchsenString = "Hz";
    ws.YAchsenString = "dB";
    Square with;
    DrawAxes(ws, with.target);
    ws.XAchsenString.clear();
    ws.YAchsenString.clear();
    Square without;
    DrawAxes(ws, without.target);
    EXPECT_EQ(with.canvas.Texts().size(), without.canvas.Texts().size() + 3);  // "Hz", "d", "B"
    for (const auto& t : without.canvas.Texts()) EXPECT_FALSE(t.Text.empty());
}

TEST(PlotFrame, AStepTooSmallToMoveTheValueStillFinishes) {
    auto ws = Sweep(1e6, 1e-300, 2e6, 0, 10, 20);
    Square sq;
    DrawPlot(ws, sq.canvas, 1000, 1000);
    EXPECT_LT(sq.canvas.Ops.size(), 100u);
    EXPECT_NE(sq.canvas.FindText("Maximum: 0"), nullptr);
}

TEST(FormatAxisValue, LabelsInTheUsersUnit) {
    const std::vector<std::pair<double, std::string>> cases = {
        {20000000, "20k"}, {10000000, "10k"}, {9999999, "10000"}, {99000, "100"}, {12345, "12.3"},
        {1250, "1.3"},     {1050, "1.1"},     {1500, "1.5"},      {3000, "3"},    {1000, "1"},
        {500, "500m"},     {0.5, "0.5m"},     {-2000, "-2000m"},  {0, "0"},       {12500000, "12k"},
        {13500000, "14k"}, {1000000, "1000"}, {60000, "60"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatAxisValue(value), text) << value;
}

}  // namespace
}  // namespace kmx::display
