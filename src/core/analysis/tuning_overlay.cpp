#include "analysis/tuning_overlay.h"

#include <cmath>

namespace kmx::analysis {

namespace {

display::Pixel PixelOf(const engine::Workspace& ws, const display::PlotTarget& target, double hz,
                       double db) {
    return display::PlotToPixel(target, display::XToPlot(ws, hz * 1000.0),
                                display::YToPlot(ws, db * 1000.0));
}

// Two pixels wide, so that the line stands out from the cells' edges.
void ThickLine(display::Canvas& canvas, display::Pixel a, display::Pixel b) {
    for (int d = 0; d < 2; ++d) {
        canvas.MoveTo(a.X, a.Y + d);
        canvas.LineTo(b.X, b.Y + d);
    }
}

}  // namespace

void DrawTuningOverlay(const engine::Workspace& ws, display::PlotTarget& target,
                       const TuningResult& result, int fontSize) {
    display::Canvas& canvas = target.PlotCanvas;
    canvas.SetPenColour(OverlayColour);
    // The threshold curve, broken where a frequency has none.
    for (std::size_t i = 1; i < result.Thresholds.size(); ++i) {
        const FrequencyRow& a = result.Thresholds[i - 1];
        const FrequencyRow& b = result.Thresholds[i];
        if (!a.ThresholdDb || !b.ThresholdDb) continue;
        ThickLine(canvas, PixelOf(ws, target, a.FrequencyHz, *a.ThresholdDb),
                  PixelOf(ws, target, b.FrequencyHz, *b.ThresholdDb));
    }
    if (result.CharacteristicHz.Value) {
        const display::Pixel cf =
            PixelOf(ws, target, *result.CharacteristicHz.Value, *result.MinimumThresholdDb.Value);
        constexpr int arm = 7;
        ThickLine(canvas, {cf.X - arm, cf.Y}, {cf.X + arm + 1, cf.Y});
        for (int d = 0; d < 2; ++d) {
            canvas.MoveTo(cf.X + d, cf.Y - arm);
            canvas.LineTo(cf.X + d, cf.Y + arm + 1);
        }
    }
    // The figures right-aligned in the top right corner, above the data (which ends at v = 950)
    // and clear of the axis captions and the "Maximum: " line.
    const std::string line = ws.InLanguage(SummaryLine(result));
    canvas.SetFontSize(fontSize);
    canvas.SetFontColour(display::Black);
    canvas.SetFillColour(display::White);
    canvas.TextOut(target.PlotWidth - 5 - canvas.TextWidth(line), 2, line);
}

void TuningPlotOverlay(const engine::Workspace& ws, display::PlotTarget& target,
                       display::PlotData& data, int fontSize) {
    if (ws.TuningOverlay) DrawTuningOverlay(ws, target, AnalyseTuning(ws, data), fontSize);
}

}  // namespace kmx::analysis
