#pragma once
// What the plot reads from the lists: every point text and every response, read once. Kept from
// one drawing to the next (the window holds one), an entry whose text has not changed is not read
// again, so a repaint of a large map costs a comparison per entry instead of a parse, and a run
// that has added a point reads only that point. The texts are kept end to end in one buffer, so
// that the comparison of a whole map walks through memory in order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/plot_points.h"
#include "engine/workspace.h"

namespace kmx::display {

class PlotData {
public:
    PlotData() = default;
    explicit PlotData(const engine::Workspace& ws) { Update(ws); }

    // The lists read once, for a single drawing: nothing is kept to compare with later.
    static PlotData ReadOnce(const engine::Workspace& ws);

    // Brings the readings up to date with MessList and ErgList[1..10].
    void Update(const engine::Workspace& ws);

    // Entry i of MessList read as a point; nothing for a text that is not one.
    const std::vector<std::optional<PointXY>>& Points() const { return PointValues; }
    // SpikeCount of entry i of ErgList[r], r from 1 to 10, i below the length of that list.
    std::int32_t Count(int r, std::size_t i) const {
        return Counts[static_cast<std::size_t>(r)][i];
    }
    std::size_t Length(int r) const { return Counts[static_cast<std::size_t>(r)].size(); }
    // The distinct X and Y values of the points, for the colour cells.
    const NeighbourIndex& Neighbours();

    // The texts of one list as last read: entry i is Chars from Ends[i - 1] (0 for the first)
    // up to Ends[i].
    struct KeptTexts {
        std::string Chars;
        std::vector<std::size_t> Ends;
    };

private:
    KeptTexts PointTexts;
    std::vector<std::optional<PointXY>> PointValues;
    std::array<KeptTexts, engine::MaxRepetitions + 1> ResponseTexts;
    std::array<std::vector<std::int32_t>, engine::MaxRepetitions + 1> Counts;
    std::optional<NeighbourIndex> Index;  // nothing after a point changed
};

}  // namespace kmx::display
