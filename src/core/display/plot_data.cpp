#include "display/plot_data.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/spike_list.h"

namespace kmx::display {

namespace {

// Keeps `kept` equal to `current`, calling read(i) for every entry that is new or changed; a
// new entry counts as changed from the empty text.
template <typename Read>
bool Follow(const std::vector<std::string>& current, PlotData::KeptTexts& kept, Read&& read) {
    const std::size_t oldCount = kept.Ends.size();
    const std::size_t common = std::min(oldCount, current.size());
    // The entries up to the first change stay as they are.
    std::size_t first = 0;
    std::size_t begin = 0;
    const char* chars = kept.Chars.data();
    for (; first < common; ++first) {
        const std::string& text = current[first];
        const std::size_t end = kept.Ends[first];
        if (text.size() != end - begin || std::memcmp(text.data(), chars + begin, text.size()) != 0)
            break;
        begin = end;
    }
    if (first == current.size() && first == oldCount) return false;

    // From there on the kept texts are written anew, each compared with its old text first.
    const std::string oldChars = kept.Chars.substr(begin);
    const std::vector<std::size_t> oldEnds(kept.Ends.begin() + static_cast<std::ptrdiff_t>(first),
                                           kept.Ends.end());
    kept.Chars.resize(begin);
    kept.Ends.resize(first);
    std::size_t oldBegin = 0;
    for (std::size_t i = first; i < current.size(); ++i) {
        const std::string& text = current[i];
        std::string_view old;
        if (i < oldCount) {
            const std::size_t oldEnd = oldEnds[i - first] - begin;
            old = std::string_view(oldChars).substr(oldBegin, oldEnd - oldBegin);
            oldBegin = oldEnd;
        }
        kept.Chars += text;
        kept.Ends.push_back(kept.Chars.size());
        if (old != text) read(i);
    }
    return true;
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
