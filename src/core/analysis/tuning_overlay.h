#pragma once
// The tuning drawn over the response plot (the "Bild" menu's check item): the threshold curve as a
// line over the cells, the CF marked with a cross, and the figures in one line in the top right
// corner. Drawn after the display mode, so the plot underneath is exactly the plot without it.

#include "analysis/tuning_analysis.h"
#include "display/plot_data.h"
#include "display/plot_frame.h"

namespace kmx::analysis {

inline constexpr display::Rgb OverlayColour{0, 200, 0};

// fontSize: the size the frame's texts were written in.
void DrawTuningOverlay(const engine::Workspace& ws, display::PlotTarget& target,
                       const TuningResult& result, int fontSize);

// The overlay the plot is handed (display::PlotOverlay): the tuning of the plotted data while the
// "Bild" menu's item is checked (ws.TuningOverlay), nothing otherwise.
void TuningPlotOverlay(const engine::Workspace& ws, display::PlotTarget& target,
                       display::PlotData& data, int fontSize);

}  // namespace kmx::analysis
