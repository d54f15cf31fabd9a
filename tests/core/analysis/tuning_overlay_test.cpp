/*
 * Checks the tuning overlay that the response plot draws on top of a V-shaped map. VMap builds the
 * workspace and Draw renders it into a RecordingCanvas, passing TuningPlotOverlay to DrawPlot; the
 * tests then compare the recorded ops. They check three things: the overlay only appends ops, its
 * figures line follows the workspace's Language function, and a map the analysis refuses shows the
 * analysis message instead of overlay lines.
 */
#include "analysis/tuning_overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/response_plot.h"
#include "support/recording_canvas.h"
#include "support/v_map.h"

namespace kmx::analysis {
namespace {

using testing::RecordingCanvas;

// A V: 1, 2, 4, 8, 16 kHz against 0 to 50 dB, thresholds 40, 30, 10, 30, 40 dB.
engine::Workspace VMap() {
    engine::Workspace ws = testing::VMapLists();
    // Sweep values are in thousandths: Y from 0 to 50000 is the V's 0 to 50 dB.
    ws.MXStart = 1000000;
    ws.MXStep = 1000000;
    ws.MXStop = 16000000;
    ws.MYStart = 0;
    ws.MYStep = 10000;
    ws.MYStop = 50000;
    engine::RecomputeMaxima(ws);
    return ws;
}

RecordingCanvas Draw(const engine::Workspace& ws, engine::DisplayMode mode) {
    RecordingCanvas canvas;
    display::DrawPlot(ws, mode, canvas, 700, 542, nullptr, TuningPlotOverlay);
    return canvas;
}

TEST(TuningOverlay, DrawnOverThePlotWhichStaysAsItWas) {
    for (auto mode :
         {engine::DisplayMode::Bars, engine::DisplayMode::Colours, engine::DisplayMode::Table}) {
        SCOPED_TRACE(static_cast<int>(mode));
        engine::Workspace ws = VMap();
        // The same workspace is drawn with the flag off and then on, so every difference in the
        // ops comes from the flag.
        const auto plain = Draw(ws, mode).Ops;
        ws.TuningOverlay = true;
        const auto with = Draw(ws, mode).Ops;
        ASSERT_GT(with.size(), plain.size());
        // The plain ops must be a prefix of the overlaid ones, so the overlay draws after the plot
        // and changes nothing in it.
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), with.begin()));
        std::vector<RecordingCanvas::Op> extra(with.begin() + static_cast<long>(plain.size()),
                                               with.end());
        // Four segments of the curve and the two arms of the cross, each two pixels wide.
        int lines = 0;
        for (const auto& op : extra)
            if (op.What == RecordingCanvas::Kind::Line) {
                EXPECT_EQ(op.Colour, OverlayColour);
                ++lines;
            }
        EXPECT_EQ(lines, 4 * 2 + 2 * 2);
        ASSERT_EQ(extra.back().What, RecordingCanvas::Kind::Text);
        // The figures line is the last op drawn. Its CF is the 4 kHz point, where the V's
        // threshold is lowest, at 10 dB.
        EXPECT_EQ(extra.back().Text,
                  "CF 4000 Hz   Schwelle 10 dB   Q10 1.41   Q30 nicht bestimmbar   "
                  "Q40 nicht bestimmbar");
        // Checks right alignment: the start plus the letter count times the canvas's width per
        // letter (size less 2) ends 5 pixels inside the 700-pixel width.
        EXPECT_EQ(
            extra.back().X1 + RecordingCanvas::Letters(extra.back().Text) * (extra.back().Size - 2),
            700 - 5);
    }
}

// A window speaking English: catalogued words replaced, values filled in, in their places.
std::string English(const Text& text) {
    static const std::map<std::string, std::string> words{
        {"CF %1 Hz   Schwelle %2 dB", "CF %1 Hz   threshold %2 dB"},
        {"nicht bestimmbar", "not determinable"}};
    const auto found = words.find(text.SourcePattern());
    std::vector<std::string> values;
    // Values are Texts themselves and are translated first, so a value reading "nicht bestimmbar"
    // comes out English.
    for (const Text& value : text.Values()) values.push_back(English(value));
    return FillPattern(found == words.end() ? text.SourcePattern() : found->second, values);
}

TEST(TuningOverlay, FiguresWrittenInTheWindowsLanguage) {
    engine::Workspace ws = VMap();
    ws.TuningOverlay = true;
    ws.Language = English;
    EXPECT_EQ(Draw(ws, engine::DisplayMode::Bars).TextStrings().back(),
              "CF 4000 Hz   threshold 10 dB   Q10 1.41   Q30 not determinable   "
              "Q40 not determinable");
}

TEST(TuningOverlay, AMapThatCannotBeAnalysedShowsWhy) {
    engine::Workspace ws = VMap();
    ws.TuningOverlay = true;
    // With YWasBinIch at 2 the analysis cannot take the map. The last text must then be its
    // Message, and no line may use the overlay colour.
    ws.YWasBinIch = 2;
    const auto canvas = Draw(ws, engine::DisplayMode::Colours);
    const auto texts = canvas.TextStrings();
    EXPECT_EQ(texts.back(), AnalyseTuning(ws).Message);
    for (const auto& op : canvas.Lines()) EXPECT_NE(op.Colour, OverlayColour);
}

}  // namespace
}  // namespace kmx::analysis
