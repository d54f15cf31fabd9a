// The three display modes on a small known map: 3 columns (1000, 2000, 3000) by 2 rows (10000,
// 20000) on a 1000 x 1000 target, where XToPlot(x) = Round(x / 4000 * 850) + 100 and
// YToPlot(y) = Round(y / 30000 * 860) + 90.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/response_plot.h"
#include "engine/spike_list.h"
#include "support/recording_canvas.h"
#include "support/small_map.h"

namespace kmx::display {
namespace {

using testing::RecordingCanvas;
using Op = RecordingCanvas::Op;

using testing::SmallMap;

std::vector<Op> Draw(const engine::Workspace& ws, int width = 1000, int height = 1000) {
    RecordingCanvas canvas;
    DrawPlot(ws, canvas, width, height);
    return canvas.Ops;
}

std::vector<Op> FillsOf(const std::vector<Op>& ops) {
    std::vector<Op> out;
    std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
                 [](const Op& op) { return op.What == RecordingCanvas::Kind::Fill; });
    return out;
}

std::vector<int> Corners(const Op& op) {
    return {op.X1, op.Y1, op.X2, op.Y2};
}

TEST(ResponsePlot, SmallMapPlacesItsPoints) {
    const auto ws = SmallMap({});
    EXPECT_EQ(XToPlot(ws, 1000), 312);  // 212.5 rounds to the even 212
    EXPECT_EQ(XToPlot(ws, 2000), 525);
    EXPECT_EQ(XToPlot(ws, 3000), 738);
    EXPECT_EQ(YToPlot(ws, 10000), 377);
    EXPECT_EQ(YToPlot(ws, 20000), 663);
}

TEST(ResponsePlot, NothingAtAllWithoutDataOrWithABadSweep) {
    const auto good = SmallMap({{"1,1;", "", "", "", "", ""}});
    ASSERT_FALSE(Draw(good).empty());
    struct Case {
        const char* name;
        void (*spoil)(engine::Workspace&);
    };
    const Case cases[] = {
        {"empty MessList", [](engine::Workspace& ws) { ws.MessList.clear(); }},
        {"X step 0", [](engine::Workspace& ws) { ws.MXStep = 0; }},
        {"Y step negative", [](engine::Workspace& ws) { ws.MYStep = -5; }},
        {"X start above stop", [](engine::Workspace& ws) { ws.MXStart = 4000; }},
        {"Y start above stop", [](engine::Workspace& ws) { ws.MYStart = 30000; }},
        {"Y stop not finite", [](engine::Workspace& ws) { ws.MYStop = 1e308 * 10; }},
    };
    for (const auto& c : cases) {
        for (auto mode : {engine::DisplayMode::Bars, engine::DisplayMode::Colours,
                          engine::DisplayMode::Table}) {
            auto ws = good;
            ws.Display = mode;
            c.spoil(ws);
            EXPECT_TRUE(Draw(ws).empty()) << c.name;
        }
    }
}

TEST(ResponsePlot, NoModeChosenDrawsNothing) {
    auto ws = SmallMap({{"1,1;", "", "", "", "", ""}});
    ws.Display = engine::DisplayMode::None;  // a "DispMode" line that names no mode
    EXPECT_TRUE(Draw(ws).empty());
}

TEST(PlotData, KeptReadingsFollowTheListsAsTheyChange) {
    // The window keeps what it read at the last paint; after every kind of change the kept
    // readings must draw exactly what reading everything anew draws.
    auto ws = SmallMap({{"1,1;", "1,2;"}});
    ws.Display = engine::DisplayMode::Colours;
    PlotData kept;
    struct Step {
        const char* name;
        void (*change)(engine::Workspace&);
    };
    const Step steps[] = {
        {"as loaded", [](engine::Workspace&) {}},
        {"a run adds points",
         [](engine::Workspace& ws) {
             ws.ErgList[1].insert(ws.ErgList[1].end(), {"2,2;", "X", "4,4;", "1,1;"});
             ws.ErgList[2] = {"1,7;"};
             ws.MAnzWieder = 2;
         }},
        {"spikes of a point deleted",
         [](engine::Workspace& ws) {
             ws.ErgList[1][2].clear();
             ws.ErgList[2][0].clear();
         }},
        {"another file of the same size",
         [](engine::Workspace& ws) {
             ws.MessList = {"1000;20000", "2000;20000", "3000;20000",
                            "1000;10000", "2000;10000", "3500;10000"};
             ws.ErgList[1] = {"9,9;", "", "1,3;", "1,1;", "", "2,2;"};
         }},
        {"a response rewritten in place, the list grown",
         [](engine::Workspace& ws) {
             ws.ErgList[1][1] = "12,3;45,6;78,9;";
             ws.ErgList[1][4] = "12,3;45,6;78,2;";
             ws.ErgList[1].push_back("3,3;");
         }},
        {"one digit of it changed",
         [](engine::Workspace& ws) { ws.ErgList[1][1] = "12,3;45,5;78,9;"; }},
        {"a new run starts",
         [](engine::Workspace& ws) {
             ws.MessList.resize(2);
             for (auto& list : ws.ErgList) list.clear();
             ws.ErgList[1] = {"", "1,1;"};
             ws.MAnzWieder = 1;
         }},
    };
    for (const auto& step : steps) {
        step.change(ws);
        engine::RecomputeMaxima(ws);
        RecordingCanvas withKept, fresh;
        DrawPlot(ws, ws.Display, withKept, 1000, 1000, &kept);
        DrawPlot(ws, fresh, 1000, 1000);
        EXPECT_EQ(withKept.Ops, fresh.Ops) << step.name;
        const PlotData read = PlotData::ReadOnce(ws);
        for (int r = 1; r <= engine::MaxRepetitions; ++r) {
            ASSERT_EQ(kept.Length(r), read.Length(r)) << step.name;
            for (std::size_t i = 0; i < read.Length(r); ++i)
                EXPECT_EQ(kept.Count(r, i), read.Count(r, i)) << step.name << " " << r << " " << i;
        }
    }
}

TEST(Bars, OneRepetitionCentresItsBarOnThePoint) {
    // e = Round((738 - 525) * 0.9) = 192 units used as pixels; h = Round(500 / 2) = 250.
    const auto ws = SmallMap({{"5,2;", "", "", "", "", "9,4;"}});
    ASSERT_EQ(ws.MaxSpikeCount, 4);
    const auto fills = FillsOf(Draw(ws));
    ASSERT_EQ(fills.size(), 6u);
    // Point 1000/10000 at (312, 623), count 2 of 4: half height 62.5, width e / 3 = 64.
    EXPECT_EQ(Corners(fills[0]), (std::vector<int>{280, 560, 344, 686}));
    EXPECT_EQ(fills[0].Colour, Black);
    // Count 0: a bar of no height.
    EXPECT_EQ(fills[1].Y1, fills[1].Y2);
    // Count 4 of 4 at (738, 337): h pixels tall.
    EXPECT_EQ(Corners(fills[5]), (std::vector<int>{706, 212, 770, 462}));
}

TEST(Bars, TwoRepetitionsStandSideBySide) {
    // A grid whose last step is 100 units wide gives e = 90: bars 20 pixels wide, centred 22.5
    // pixels left and right of the point.
    engine::Workspace ws;
    ws.MXStart = 0;
    ws.MXStep = 1000;
    ws.MXStop = 6500;
    ws.MYStart = 0;
    ws.MYStep = 1000;
    ws.MYStop = 0;
    ws.MessList = {"0;0"};
    ws.ErgList[1] = {"1,1;"};
    ws.ErgList[2] = {"1,1;"};
    ws.MAnzWieder = 2;
    engine::RecomputeMaxima(ws);
    ASSERT_EQ(XToPlot(ws, 0), 200);
    const auto fills = FillsOf(Draw(ws));
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].X1, 168);  // 167.5
    EXPECT_EQ(fills[0].X2, 188);  // 187.5
    EXPECT_EQ(fills[1].X1, 212);  // 212.5
    EXPECT_EQ(fills[1].X2, 232);  // 232.5
}

TEST(Bars, AFailedPointFillsTheRectangleOfACountOfOne) {
    const auto ws = SmallMap({{"X", "1,1;", "", "", "", "4,4;"}});
    const auto fills = FillsOf(Draw(ws));
    ASSERT_EQ(fills.size(), 6u);
    const auto failed = fills[0];
    const auto one = fills[1];
    EXPECT_GT(failed.Y1, failed.Y2);  // the corners are swapped
    EXPECT_EQ(failed.Y1 - failed.Y2, one.Y2 - one.Y1);
    EXPECT_EQ(failed.X2 - failed.X1, one.X2 - one.X1);
}

TEST(Bars, NoSpikeAnywhereShowsTheFrameOnly) {
    const auto ws = SmallMap({{"", "", "", "", "", ""}, {"", "", "", "", "", ""}});
    RecordingCanvas canvas;
    DrawPlot(ws, canvas, 1000, 1000);
    EXPECT_TRUE(canvas.Fills().empty());
    EXPECT_NE(canvas.FindText("Maximum: 0"), nullptr);
}

TEST(Bars, ARunInItsSecondRepetitionShowsWhatTheListsHoldSoFar) {
    auto ws = SmallMap({{"1,1;", "1,2;", "1,3;", "", "", ""}, {"1,1;"}});
    EXPECT_EQ(FillsOf(Draw(ws)).size(), 7u);  // six of repetition 1, one of repetition 2
}

TEST(Bars, AWholeMapDrawsEveryBarAsDrawnOneByOne) {
    // The bars of a map share their columns, rows and counts; each must come out as DrawBar
    // draws it alone: failed points, unreadable point texts, counts above a stale maximum, a
    // maximum too large to keep every count, lists of different lengths.
    auto ws = SmallMap({{"1,1;", "X", "3,2;4,5;", "", "1,3;", "2,2;"},
                        {"1,1;", "1,1;", "X", "7,4;"},
                        {"2,9;1,9;", "", "1,1;", "1,2;", "1,3;", "1,4;"}});
    ws.MessList.push_back("1000;10000");  // the same pixel as point 1
    ws.MessList.push_back("not a point");
    ws.ErgList[3].push_back("5,5;");
    ws.ErgList[3].push_back("5,5;");
    engine::RecomputeMaxima(ws);
    struct Case {
        const char* Name;
        std::int32_t MaxSpikeCount;  // 0: as the lists give it
        int Width;
        int Height;
    };
    for (const Case c :
         {Case{"as measured", 0, 1000, 1000}, Case{"stale maximum", 5, 700, 542},
          Case{"huge maximum", 2000000000, 1000, 1000}, Case{"small picture", 0, 53, 41}}) {
        SCOPED_TRACE(c.Name);
        engine::Workspace map = ws;
        if (c.MaxSpikeCount != 0) map.MaxSpikeCount = c.MaxSpikeCount;
        RecordingCanvas whole;
        PlotTarget wholeTarget{whole, c.Width, c.Height};
        PlotData data = PlotData::ReadOnce(map);
        DrawBars(map, wholeTarget, data);

        RecordingCanvas single;
        PlotTarget singleTarget{single, c.Width, c.Height};
        DrawAxes(map, singleTarget);
        for (int r = 1; r <= engine::RepetitionsStored(map); ++r) {
            const auto& list = map.ErgList[static_cast<std::size_t>(r)];
            for (std::size_t i = 0; i < std::min(list.size(), map.MessList.size()); ++i) {
                const auto point = ReadPointText(map.MessList[i]);
                if (!point) continue;
                DrawBar(map, singleTarget, r, XToPlot(map, point->X), YToPlot(map, point->Y),
                        engine::SpikeCount(list[i]));
            }
        }
        ASSERT_EQ(whole.Ops.size(), single.Ops.size());
        for (std::size_t k = 0; k < whole.Ops.size(); ++k) {
            EXPECT_TRUE(whole.Ops[k] == single.Ops[k]) << k;
            EXPECT_EQ(Corners(whole.Ops[k]), Corners(single.Ops[k])) << k;
        }
    }
}

TEST(Colours, CellsReachHalfwayToTheirNeighbours) {
    auto ws = SmallMap({{"1,5;", "1,5;", "1,10;", "", "", ""}});
    ws.Display = engine::DisplayMode::Colours;
    const auto fills = FillsOf(Draw(ws));
    ASSERT_EQ(fills.size(), 6u);
    // Bottom row: the missing lower neighbour is MYStart - MYStep, so the lower edge lies at
    // YToPlot(5000) = 233 (pixel 767); the upper one halfway to 20000, YToPlot(15000) = 520.
    // The left column mirrors its right neighbour (edge at 500), the right column its left one
    // (edge at 3500).
    EXPECT_EQ(Corners(fills[0]), (std::vector<int>{206, 767, 419, 480}));
    EXPECT_EQ(Corners(fills[1]), (std::vector<int>{419, 767, 631, 480}));
    EXPECT_EQ(Corners(fills[2]), (std::vector<int>{631, 767, 844, 480}));
    // Top row: the missing upper neighbour is MYStop + MYStep.
    EXPECT_EQ(Corners(fills[4]), (std::vector<int>{419, 480, 631, 193}));
    EXPECT_EQ(fills[0].Colour, (Rgb{128, 0, 64}));  // half the maximum
    EXPECT_EQ(fills[2].Colour, (Rgb{255, 0, 0}));   // the maximum
    EXPECT_EQ(fills[3].Colour, (Rgb{0, 0, 128}));   // nothing
}

TEST(Colours, ColourScale) {
    struct Case {
        std::int32_t maxSum;
        double count;
        Rgb colour;
    };
    const Case cases[] =
        {
            {0, 0, White},           {0, 7, White},         {10, 0, {0, 0, 128}},
            {10, 5, {128, 0, 64}},   {10, 10, {255, 0, 0}}, {4, 1, {64, 0, 96}},
            {10, -1, {230, 0, 141}},  // a failed point alone: taken modulo 256 as bytes
        };
    for (const auto& c : cases)
        EXPECT_EQ(CellColour(c.maxSum, c.count), c.colour) << c.maxSum << " " << c.count;
}

TEST(Colours, FailedPointLowersTheTotalAndNoSpikesMeansWhite) {
    auto ws = SmallMap({{"X", "2,3;", "", "", "", ""}, {"1,2;", "", "", "", "", ""}});
    ws.Display = engine::DisplayMode::Colours;
    ASSERT_EQ(ws.MaxSpikeSum, 3);
    auto fills = FillsOf(Draw(ws));
    EXPECT_EQ(fills[0].Colour, CellColour(3, 1));  // -1 + 2

    auto none = SmallMap({{"", "", "", "", "", ""}});
    none.Display = engine::DisplayMode::Colours;
    for (const auto& f : FillsOf(Draw(none))) EXPECT_EQ(f.Colour, White);
}

TEST(Colours, ASingleColumnOrRowLeavesOnlyTheFrame) {
    engine::Workspace ws;
    ws.MXStart = ws.MXStop = 1000;
    ws.MXStep = 1000;
    ws.MYStart = 10000;
    ws.MYStep = 10000;
    ws.MYStop = 20000;
    ws.MessList = {"1000;10000", "1000;20000"};
    ws.ErgList[1] = {"1,1;", "1,2;"};
    ws.MAnzWieder = 1;
    ws.Display = engine::DisplayMode::Colours;
    engine::RecomputeMaxima(ws);
    for (const auto& f : FillsOf(Draw(ws))) EXPECT_EQ(f.X1, f.X2);

    ws.MXStop = 2000;
    ws.MYStop = ws.MYStart;
    ws.MessList = {"1000;10000", "2000;10000"};
    for (const auto& f : FillsOf(Draw(ws))) EXPECT_EQ(f.Y1, f.Y2);
}

TEST(Table, CountsPerRepetitionCentredOnThePoint) {
    auto ws = SmallMap(
        {{"1,3;", "", "X", "", "", ""}, {"", "", "", "", "", ""}, {"1,5;", "", "1,1;", ""}});
    ws.Display = engine::DisplayMode::Table;
    RecordingCanvas canvas;
    DrawPlot(ws, canvas, 1000, 1000);
    const auto* first = canvas.FindText("3/0/5");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Colour, Black);
    EXPECT_EQ(first->Size, 8);
    EXPECT_EQ(first->X1, 312 - 15);  // 5 letters of 6 pixels, centred
    EXPECT_EQ(first->Y1, 623 - 5);
    EXPECT_EQ(canvas.FindText("0/0/0")->Colour, LightGrey);
    EXPECT_EQ(canvas.FindText("-1/0/1")->Colour, Black);
    // Points 4 and 5 were not reached in repetition 3: two numbers only.
    EXPECT_NE(canvas.FindText("0/0"), nullptr);
}

TEST(Table, FontShrinksToFitTheColumnAndTheRowButNotBelowFour) {
    // Column width Round(W / 2) - 10, row height Round(H * 0.86 / 2); at size s a letter is
    // s - 2 wide and a text s + 2 tall.
    struct Case {
        int width, height;
        int repetitions;
        std::string count;
        int size;
    };
    const Case cases[] = {
        {1000, 1000, 2, "1", 8},    // "1/1" fits
        {100, 1000, 10, "1", 4},    // 19 letters: 38 pixels at 4 fit the 40 of the column
        {100, 1000, 10, "10", 4},   // 29 letters do not fit even at 4
        {100, 1000, 2, "1", 8},     // 18 of 40
        {1000, 20, 1, "1", 7},      // row height 9: 10 at 8 is too tall, 9 at 7 fits
        {1000, 10, 1, "1", 4},      // row height 4
        {60, 1000, 1, "12345", 6},  // column 20: 30 at 8, 25 at 7, 20 at 6 fits
        {10, 1000, 1, "1", 4},      // column -5: nothing fits
        {10, 20, 1, "1", 4},        // and the row is not asked about below 4
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> reps(static_cast<std::size_t>(c.repetitions),
                                                   std::vector<std::string>(6, "1," + c.count));
        auto ws = SmallMap(reps);
        ws.Display = engine::DisplayMode::Table;
        RecordingCanvas canvas;
        DrawPlot(ws, canvas, c.width, c.height);
        const auto texts = canvas.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().Size, c.size) << c.width << "x" << c.height << " " << c.count;
    }
}

}  // namespace
}  // namespace kmx::display
