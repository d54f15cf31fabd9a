#pragma once
// The measured responses drawn on the plot frame, in the three display modes: bars per
// repetition, colour cells, a table of counts. DrawPlot is the one entry point of the screen and
// of the pictures; the plot is drawn completely from the stored results every time.

#include <cstdint>
#include <functional>

#include "display/canvas.h"
#include "display/plot_data.h"
#include "display/plot_frame.h"
#include "display/plot_points.h"
#include "engine/workspace.h"

namespace kmx::display {

// What is drawn over the plot once its mode has drawn it, from the same data (the tuning overlay
// is one); fontSize: the size the frame's texts were written in. The plot knows no overlay itself:
// whoever shows the plot hands one in.
using PlotOverlay = std::function<void(const engine::Workspace& ws, PlotTarget& target,
                                       PlotData& data, int fontSize)>;

// Nothing is drawn for an empty MessList, a measured step that is not positive, a start above its
// stop, or a measured sweep value that is not finite: not even the frame.
void DrawPlot(const engine::Workspace& ws, Canvas& canvas, std::int32_t width, std::int32_t height,
              const PlotOverlay& overlay = {});
// The same in the given mode (the command-line tool draws any mode), reading the lists through
// `kept` when given: the window keeps one PlotData for all its repaints.
void DrawPlot(const engine::Workspace& ws, engine::DisplayMode mode, Canvas& canvas,
              std::int32_t width, std::int32_t height, PlotData* kept = nullptr,
              const PlotOverlay& overlay = {});

// Whether DrawPlot draws in this mode at all (the frame with its "Maximum: " line first).
bool PlotDrawn(const engine::Workspace& ws, engine::DisplayMode mode);

// Each mode draws the frame first; `data` must be up to date with the lists of ws.
void DrawBars(const engine::Workspace& ws, PlotTarget& target, PlotData& data);
void DrawColours(const engine::Workspace& ws, PlotTarget& target, PlotData& data);
void DrawTable(const engine::Workspace& ws, PlotTarget& target, PlotData& data);

// The bar of repetition r (1-based) of the point at plot point (u, v): the R = MAnzWieder bars of
// a point stand side by side about it, 2e / (3 (R + 1)) pixels wide, centres e / R apart, h
// pixels tall at MaxSpikeCount.
void DrawBar(const engine::Workspace& ws, PlotTarget& target, int r, std::int32_t u, std::int32_t v,
             std::int32_t count);

// The cell of the point (x, y), reaching halfway to each neighbour found (a missing neighbour on
// one side mirrors the other; a lone column or row spans the measured range), coloured from dark
// blue at 0 to red at MaxSpikeSum.
// `edges`, when given, keeps the cell edges worked out for the X and Y midpoints met lately, for
// one drawing.
struct CellEdges {
    RecentResults Columns;
    RecentResults Rows;
};
void DrawColourCell(const engine::Workspace& ws, PlotTarget& target, double x, double y,
                    double count, const Neighbours& neighbours, CellEdges* edges = nullptr);

// The fill colour of a cell with the given total: white while MaxSpikeSum is 0.
Rgb CellColour(std::int32_t maxSpikeSum, double count);

}  // namespace kmx::display
