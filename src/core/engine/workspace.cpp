/*
 * Resets, copies, clamps and lays out the measurement results held in a Workspace. ResetToDefaults
 * takes most of its values from a freshly built Workspace and finishes with CopySweepToMeasured,
 * so the measured copies match the new sweep. StorePresentations rebuilds MessList and ErgList
 * from a run's presentations, sets MAnzWieder and then calls RecomputeMaxima. RecomputeMaxima
 * walks ErgList only up to RepetitionsStored, so an out-of-range MAnzWieder never indexes past the
 * eleven lists.
 */
#include "engine/workspace.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "engine/spike_list.h"

namespace kmx::engine {

void ResetToDefaults(Workspace& ws) {
    // A default-built Workspace supplies each default, so the default values are kept only in the
    // struct's member initializers.
    const Workspace defaults;
    ws.MessList.clear();
    for (auto& list : ws.ErgList) list.clear();
    ws.WiederholText = defaults.WiederholText;
    ws.OnlineShow = false;
    ws.Display = DisplayMode::Bars;

    // The captions go through InLanguage, so they follow the window's language (German when none
    // is set), not the source text of the initializer.
    ws.XAchsenString = ws.InLanguage(DefaultXCaption);
    ws.YAchsenString = ws.InLanguage(DefaultYCaption);
    ws.XStart = defaults.XStart;
    ws.XStep = defaults.XStep;
    ws.XStop = defaults.XStop;
    ws.YStart = defaults.YStart;
    ws.YStep = defaults.YStep;
    ws.YStop = defaults.YStop;
    ws.XWasBinIch = defaults.XWasBinIch;
    ws.XSinusNum = defaults.XSinusNum;
    ws.YWasBinIch = defaults.YWasBinIch;
    ws.YSinusNum = defaults.YSinusNum;
    ws.Mess1Dauer = defaults.Mess1Dauer;
    ws.xAchse = false;
    ws.Params = DefaultParams();
    ws.YAchsenSpiegel = false;
    ws.YAchsenDelta = 0;
    ws.LogSkal = defaults.LogSkal;
    ws.MaxSpikeCount = 0;
    ws.MaxSpikeSum = 0;

    // Both copies are taken only after Params and the sweep fields have been reset; in the reverse
    // order they would keep the old values.
    ws.MParams = ws.Params;
    CopySweepToMeasured(ws);
}

void CopySweepToMeasured(Workspace& ws) {
    ws.MXStart = ws.XStart;
    ws.MXStep = ws.XStep;
    ws.MXStop = ws.XStop;
    ws.MYStart = ws.YStart;
    ws.MYStep = ws.YStep;
    ws.MYStop = ws.YStop;
}

int RepetitionsStored(const Workspace& ws) {
    // For example, MAnzWieder 12 gives 10 and -1 gives 0. With 0, every loop over ErgList[1..reps]
    // reads nothing.
    return std::clamp(ws.MAnzWieder, 0, MaxRepetitions);
}

void RecomputeMaxima(Workspace& ws) {
    const int reps = RepetitionsStored(ws);
    std::int32_t maxCount = 0;
    for (int r = 1; r <= reps; ++r)
        for (const auto& entry : ws.ErgList[r]) maxCount = std::max(maxCount, SpikeCount(entry));

    std::int64_t maxSum = 0;
    // Sums are taken over the positions of ErgList[1]; a shorter later list just adds fewer terms.
    // For example, counts {3,5} in repetition 1 and {4} in repetition 2 give sums 7 and 5, so the
    // maximum is 7.
    for (std::size_t i = 0; i < ws.ErgList[1].size(); ++i) {
        std::int64_t sum = 0;
        for (int r = 1; r <= reps; ++r)
            if (i < ws.ErgList[r].size()) sum += SpikeCount(ws.ErgList[r][i]);
        maxSum = std::max(maxSum, sum);
    }
    ws.MaxSpikeCount = maxCount;
    // The sum is kept in 64 bits and capped at INT32_MAX, so many large counts cannot overflow the
    // 32-bit field.
    ws.MaxSpikeSum = static_cast<std::int32_t>(std::min<std::int64_t>(maxSum, INT32_MAX));
}

void StorePresentations(Workspace& ws, const std::vector<Presentation>& presentations) {
    // Each point once, in the order of its first presentation, with its responses in order.
    std::vector<std::pair<const std::string*, std::vector<const std::string*>>> points;
    // The keys are views into the PointText of `presentations`, and `points` holds pointers into
    // it; both are valid only while that vector lives, which is the length of this call.
    std::map<std::string_view, std::size_t> index;
    for (const Presentation& p : presentations) {
        // try_emplace inserts only on the first sight of a text; `fresh` then appends its entry,
        // so indices follow first appearance.
        auto [it, fresh] = index.try_emplace(p.PointText, points.size());
        if (fresh) points.push_back({&p.PointText, {}});
        points[it->second].second.push_back(&p.SpikeList);
    }
    // The sort is stable, so points with equal counts keep their first-presentation order. For
    // example, presentations B, A, A give A (2) then B (1).
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.second.size() > b.second.size();
    });
    ws.MessList.clear();
    for (auto& list : ws.ErgList) list.clear();
    std::size_t most = 0;
    for (const auto& [text, responses] : points) {
        ws.MessList.push_back(*text);
        const std::size_t n = std::min<std::size_t>(responses.size(), MaxRepetitions);
        // Because points are sorted by descending count, ErgList[r] is filled for a leading run of
        // MessList, so ErgList[r][i] belongs to MessList[i]. Responses past the tenth are dropped.
        for (std::size_t r = 1; r <= n; ++r) ws.ErgList[r].push_back(*responses[r - 1]);
        most = std::max(most, n);
    }
    // Empty input still gives MAnzWieder 1, with empty lists.
    ws.MAnzWieder = static_cast<std::int32_t>(std::max<std::size_t>(most, 1));
    RecomputeMaxima(ws);
}

}  // namespace kmx::engine
