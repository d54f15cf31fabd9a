// A click on the plot: back from pixels to measured values, the nearest point, what the timing
// window is handed, and the deletion of a point's spikes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/number_text.h"
#include "display/plot_frame.h"
#include "display/point_inspection.h"
#include "support/recording_canvas.h"

namespace kmx::display {
namespace {

engine::Workspace Row(std::vector<std::string> points) {
    engine::Workspace ws;
    ws.MXStart = 0;
    ws.MXStep = 1000;
    ws.MXStop = 2000;
    ws.MYStart = 0;
    ws.MYStep = 1000;
    ws.MYStop = 2000;
    ws.MessList = std::move(points);
    ws.ErgList[1].assign(ws.MessList.size(), "");
    ws.MAnzWieder = 1;
    return ws;
}

// The pixel of the centre of a point as drawn on a box of the given size.
Pixel Drawn(const engine::Workspace& ws, double x, double y, int w, int h) {
    testing::RecordingCanvas canvas;
    PlotTarget target{canvas, w, h};
    return PlotToPixel(target, XToPlot(ws, x), YToPlot(ws, y));
}

TEST(PointInspection, NothingBeforeARunOrOnAPlotWithoutSteps) {
    auto ws = Row({"0;0"});
    ASSERT_TRUE(FindClickedPoint(ws, 300, 300, 800, 600));
    struct Case {
        const char* name;
        void (*spoil)(engine::Workspace&, int&, int&);
    };
    const Case cases[] = {
        {"no run", [](engine::Workspace& w, int&, int&) { w.MAnzWieder = 0; }},
        {"box without width", [](engine::Workspace&, int& bw, int&) { bw = 0; }},
        {"box without height", [](engine::Workspace&, int&, int& bh) { bh = 0; }},
        {"X step 0", [](engine::Workspace& w, int&, int&) { w.MXStep = 0; }},
        {"Y step 0", [](engine::Workspace& w, int&, int&) { w.MYStep = 0; }},
        {"no readable point", [](engine::Workspace& w, int&, int&) { w.MessList = {"x;y"}; }},
    };
    for (const auto& c : cases) {
        auto spoilt = ws;
        int w = 800, h = 600;
        c.spoil(spoilt, w, h);
        EXPECT_FALSE(PickPoint(spoilt, 300, 300, w, h)) << c.name;
    }
}

TEST(PointInspection, ClickHalfwayBetweenColumnsSnapsToTheEvenColumn) {
    // On a box 800 wide, pixel 335 is u = 418.75, the value 500: column index 0.5 goes to 0;
    // pixel 505 is the value 1500: index 1.5 goes to 2.
    const auto ws = Row({"0;0", "1000;0", "2000;0"});
    EXPECT_EQ(ClickToValue(ws, 335, 300, 800, 600)->X, 0);
    EXPECT_EQ(FindClickedPoint(ws, 335, 300, 800, 600), 0u);
    EXPECT_EQ(ClickToValue(ws, 505, 300, 800, 600)->X, 2000);
    EXPECT_EQ(FindClickedPoint(ws, 505, 300, 800, 600), 2u);
}

TEST(PointInspection, EqualDistancesPickTheEarlierEntry) {
    // Pixel row 480 of a box 1000 high is v = 520, the value 1000, halfway between 0 and 2000.
    EXPECT_EQ(ClickToValue(Row({}), 0, 480, 1000, 1000).value().Y, 1000);
    EXPECT_EQ(FindClickedPoint(Row({"0;2000", "0;0"}), 139, 480, 1000, 1000), 0u);
    EXPECT_EQ(FindClickedPoint(Row({"0;0", "0;2000"}), 139, 480, 1000, 1000), 0u);
}

TEST(PointInspection, EveryDrawnPointIsFoundWhereItIsDrawn) {
    struct Case {
        const char* name;
        bool xAchse, mirror, logGrid;
        double yStop;
    };
    const Case cases[] = {
        {"linear", false, false, false, 20},
        {"logarithmic axis", true, false, false, 20},
        {"mirrored, last value on MYStop", false, true, false, 20},
        // MYStop lies 5 past the last row (grid 0, 10, 20): the mirror swaps 0 and 20, so the
        // click has to be mirrored the same way to land on the row drawn under it.
        {"mirrored, MYStop past the last value", false, true, false, 25},
        {"mirrored on a logarithmic axis", true, true, false, 28},
        {"logarithmic grid", true, false, true, 20},
        // MXStep of a logarithmic grid counts its points: snapping to it would reach only the
        // first and the last column.
        {"logarithmic grid on a linear axis", false, false, true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Workspace ws;
        ws.MXStart = 1000;
        ws.MXStep = c.logGrid ? 4000 : 1000;  // 4 logarithmic points
        ws.MXStop = 4000;
        ws.MYStart = 0;
        ws.MYStep = 10;
        ws.MYStop = c.yStop;
        ws.xAchse = c.xAchse;
        ws.YAchsenSpiegel = c.mirror;
        ws.MLogStimulus = c.logGrid;
        ws.MAnzWieder = 1;
        const std::vector<double> xs = c.logGrid ? std::vector<double>{1125.8, 1538.4, 2200.1, 4000}
                                                 : std::vector<double>{1000, 2000, 3000, 4000};
        for (double y : {0.0, 10.0, 20.0})
            for (double x : xs) ws.MessList.push_back(FloatToDotStr(x) + ";" + FloatToDotStr(y));
        for (std::size_t i = 0; i < ws.MessList.size(); ++i) {
            const double x = xs[i % 4];
            const double y = 10.0 * static_cast<double>(i / 4);
            const Pixel p = Drawn(ws, x, y, 700, 542);
            EXPECT_EQ(FindClickedPoint(ws, p.X, p.Y, 700, 542), i) << x << ";" << y;
        }
    }
}

TEST(PointInspection, CaptionShowsThePointsOwnValuesAndTheAxisCaptions) {
    auto ws = Row({"1000000;60000"});
    EXPECT_EQ(PointCaption(ws, 0), "1000/60 (Frequenz / in Hz/Amplitude / in dB)");
    ws.YAchsenDelta = 20000;
    ws.XAchsenString = "T2 / ms";
    EXPECT_EQ(PointCaption(ws, 0), "1000/40 (T2 / ms/Amplitude / in dB)");
}

TEST(PointInspection, TheWindowGetsOneResponsePerRepetitionThatHasThePoint) {
    auto ws = Row({"0;0", "1000;0", "2000;0"});
    ws.ErgList[1] = {"1,1;", "2,2;", "3,3;"};
    ws.ErgList[2] = {"4,4;", "5,5;", "6,6;"};
    ws.ErgList[3] = {"7,7;"};  // stopped after the first point
    ws.ErgList[4] = {"never", "read", "here"};
    ws.MAnzWieder = 3;
    const auto picked = PickPoint(ws, 505, 300, 800, 600);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->Index, 2u);
    EXPECT_EQ(picked->Responses, (std::vector<std::string>{"3,3;", "6,6;"}));
    EXPECT_EQ(picked->Caption, "2/0 (Frequenz / in Hz/Amplitude / in dB)");
}

TEST(PointInspection, DeletingTheStrongestPointLowersBothMaxima) {
    auto ws = Row({"0;0", "1000;0", "2000;0"});
    ws.ErgList[1] = {"1,1;", "2,9;", "3,3;"};
    ws.ErgList[2] = {"4,4;", "5,5;"};
    ws.ErgList[3] = {"7,2;"};
    ws.MAnzWieder = 3;
    engine::RecomputeMaxima(ws);
    ASSERT_EQ(ws.MaxSpikeCount, 9);
    ASSERT_EQ(ws.MaxSpikeSum, 14);

    DeletePointSpikes(ws, 1);
    EXPECT_EQ(ws.ErgList[1], (std::vector<std::string>{"1,1;", "", "3,3;"}));
    EXPECT_EQ(ws.ErgList[2], (std::vector<std::string>{"4,4;", ""}));
    EXPECT_EQ(ws.ErgList[3], (std::vector<std::string>{"7,2;"}));  // no entry: not written
    EXPECT_EQ(ws.MessList.size(), 3u);
    EXPECT_EQ(ws.MaxSpikeCount, 4);
    EXPECT_EQ(ws.MaxSpikeSum, 7);
}

}  // namespace
}  // namespace kmx::display
