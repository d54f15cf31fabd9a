#include "display/plot_data.h"

#include "engine/spike_list.h"

namespace kmx::display {

namespace {

// Keeps `kept` equal to `current`, calling read(i) for every entry that is new or changed.
template <typename Read>
bool Follow(const std::vector<std::string>& current, std::vector<std::string>& kept, Read&& read) {
    bool changed = kept.size() != current.size();
    kept.resize(current.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (kept[i] == current[i]) continue;
        kept[i] = current[i];
        read(i);
        changed = true;
    }
    return changed;
}

}  // namespace

void PlotData::Update(const engine::Workspace& ws) {
    // A new entry starts as the empty text with the reading of the empty text (no point, a
    // count of 0), so an empty entry needs no reading of its own.
    PointValues.resize(ws.MessList.size());
    const bool pointsChanged = Follow(ws.MessList, PointTexts, [&](std::size_t i) {
        PointValues[i] = ReadPointText(ws.MessList[i]);
    });
    if (pointsChanged) Index.reset();

    for (std::size_t r = 1; r <= engine::MaxRepetitions; ++r) {
        const auto& list = ws.ErgList[r];
        auto& counts = Counts[r];
        counts.resize(list.size(), 0);
        Follow(list, ResponseTexts[r],
               [&](std::size_t i) { counts[i] = engine::SpikeCount(list[i]); });
    }
}

PlotData PlotData::ReadOnce(const engine::Workspace& ws) {
    PlotData data;
    data.PointValues = ReadPoints(ws.MessList);
    for (std::size_t r = 1; r <= engine::MaxRepetitions; ++r) {
        auto& counts = data.Counts[r];
        counts.reserve(ws.ErgList[r].size());
        for (const auto& text : ws.ErgList[r]) counts.push_back(engine::SpikeCount(text));
    }
    return data;
}

const NeighbourIndex& PlotData::Neighbours() {
    if (!Index) Index.emplace(PointValues);
    return *Index;
}

}  // namespace kmx::display
