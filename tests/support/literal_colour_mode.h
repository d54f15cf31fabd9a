#pragma once
// The colour mode exactly as the program has always drawn it: for every cell, the neighbours are
// found by reading every MessList entry again (FindNeighbours). Quadratic in the number of points;
// the tests compare the fast DrawColours against it, and the benchmark times both.

#include <cstdint>

#include "display/plot_frame.h"
#include "display/plot_points.h"
#include "display/response_plot.h"
#include "engine/spike_list.h"
#include "engine/workspace.h"

namespace kmx::testing {

inline void DrawColoursLiteral(const engine::Workspace& ws, display::PlotTarget& target) {
    display::DrawAxes(ws, target);
    const int reps = engine::RepetitionsStored(ws);
    for (std::size_t i = 0; i < ws.ErgList[1].size() && i < ws.MessList.size(); ++i) {
        const auto p = display::ReadPointText(ws.MessList[i]);
        if (!p) continue;
        std::int64_t sum = 0;
        for (int r = 1; r <= reps; ++r) {
            const auto& results = ws.ErgList[static_cast<std::size_t>(r)];
            if (i < results.size()) sum += engine::SpikeCount(results[i]);
        }
        display::DrawColourCell(ws, target, p->X, p->Y, static_cast<double>(sum),
                                display::FindNeighbours(ws.MessList, p->X, p->Y));
    }
}

}  // namespace kmx::testing
