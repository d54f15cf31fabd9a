// The adaptive tuning run against the model neurons of the emulated hardware, in memory on a
// fake clock, beside the full map of the same neuron (2 to 32 kHz in 32 logarithmic steps x 0 to
// 80 dB in 5 dB steps x 5 repetitions: 2720 presentations), over five seeds each. The goal, shown
// in the counters: at most a twentieth of the full map's presentations (max_share <= 0.05), CF
// within 2 frequency steps of the model's and the full map's, the threshold within 5 dB and Q10
// within 25 % of the full map's (goal_met 1, on every seed). Beside each figure of this search its
// value before it (the search without a limit, measured the same way), and the distance of a second
// full map from the first: how far two full maps of the same neuron lie apart. The time is that of
// five adaptive runs' computing, device model included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/tuning_analysis.h"
#include "common/prompts.h"
#include "engine/plan.h"
#include "support/tuning_map.h"

namespace {

using namespace kmx;

// The run of these settings asks nothing; a message would be the end of the goal anyway.
class NoPrompts final : public Prompts {
public:
    void Message(const Text&, const Text&) override {}
    bool YesNo(const Text&, const Text&) override { return false; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
        return std::nullopt;
    }
};

struct Map {
    analysis::TuningResult Result;
    int Presentations = 0;
};

Map Measure(const hardware::NeuronParams& neuron, std::uint64_t seed, bool adaptive) {
    auto ws = kmx::testing::TuningMapSettings();
    NoPrompts ask;
    const int presentations =
        kmx::testing::RunOnModelNeuron(*ws, neuron, seed, 300, ask, adaptive).Presentations;
    return {analysis::AnalyseTuning(*ws), presentations};
}

constexpr std::uint64_t kSeeds = 5;

// Over the seeds: the mean share of the grid's presentations and the largest distances from the
// full map of the same seed (CF in frequency steps, threshold in dB, Q10 as a share of the full
// map's). A figure one of the maps could not give counts as infinitely far.
struct Distances {
    double Share = 0;
    double MaxShare = 0;  // the largest over the seeds
    double CfSteps = 0;
    double ThresholdDb = 0;
    double Q10 = 0;
    bool CfOnModel = true;  // the CF within 2 steps of the model's on every seed
};

// The search before this one (commit 63ffc10: no limit, verdicts loose past three fifths of a
// twentieth), by this benchmark's own measure (same seeds). Five seeds are one draw: HACKING
// ("Adaptive tuning run") has both over 300 runs of each neuron.
struct Before {
    const char* Name;
    Distances D;
};
const Before kBefore[] = {
    {"Sharp19k", {0.0325, 0.0349, 0, 0, 0.000, true}},
    {"Medium11k", {0.0386, 0.0407, 2, 0, 0.160, true}},
    {"Broad6k", {0.0335, 0.0349, 1, 0, 0.091, true}},
    {"Steep4k", {0.0297, 0.0345, 0, 0, 0.120, true}},
    {"Shallow13k", {0.0453, 0.0517, 1, 0, 0.293, true}},
    {"High8k", {0.0337, 0.0378, 1, 0, 0.083, true}},
    {"LowEdge3k", {0.0308, 0.0319, 0, 0, 0.093, true}},
    {"Broad7k", {0.0412, 0.0484, 2, 0, 0.190, true}},
    {"VerySharp16k", {0.0252, 0.0275, 0, 0, 0.000, true}},
    {"HighSpont5k", {0.0321, 0.0385, 3, 5, 0.376, true}},
    {"NonMono10k", {0.0392, 0.0415, 2, 0, 0.190, true}},
};

void Add(Distances& d, const Map& m, const Map& full, const std::vector<double>& grid,
         std::size_t cfIndex) {
    const analysis::TuningResult& a = m.Result;
    const analysis::TuningResult& f = full.Result;
    d.Share += static_cast<double>(m.Presentations) / full.Presentations / kSeeds;
    d.MaxShare = std::max(d.MaxShare, static_cast<double>(m.Presentations) / full.Presentations);
    const double far = HUGE_VAL;
    if (a.CharacteristicHz.Value && f.CharacteristicHz.Value) {
        const long step = kmx::testing::NearestStep(grid, *a.CharacteristicHz.Value);
        d.CfSteps = std::max<double>(
            d.CfSteps, std::abs(step - kmx::testing::NearestStep(grid, *f.CharacteristicHz.Value)));
        d.CfOnModel = d.CfOnModel && std::abs(step - static_cast<long>(cfIndex)) <= 2;
        d.ThresholdDb = std::max(
            d.ThresholdDb, std::abs(*a.MinimumThresholdDb.Value - *f.MinimumThresholdDb.Value));
    } else {
        d.CfSteps = d.ThresholdDb = far;
        d.CfOnModel = false;
    }
    if (a.Q[0].Q.Value && f.Q[0].Q.Value)
        d.Q10 = std::max(d.Q10, std::abs(*a.Q[0].Q.Value - *f.Q[0].Q.Value) / *f.Q[0].Q.Value);
    else
        d.Q10 = far;
}

bool Met(const Distances& d, double share) {
    return d.MaxShare <= share && d.CfOnModel && d.CfSteps <= 2 && d.ThresholdDb <= 5.0 &&
           d.Q10 <= 0.25;
}

void AdaptiveAgainstFullMap(benchmark::State& state, std::size_t which) {
    const kmx::testing::TuningNeuron& n = kmx::testing::TuningNeurons[which];
    const std::vector<double> grid = engine::BuildPlanAxes(*kmx::testing::TuningMapSettings()).X;
    const hardware::NeuronParams neuron = kmx::testing::WithCf(n, grid);
    std::vector<Map> full;
    Distances twoMaps;
    for (std::uint64_t s = 1; s <= kSeeds; ++s) {
        full.push_back(Measure(neuron, s, false));
        Add(twoMaps, Measure(neuron, s + 50, false), full.back(), grid, n.CfIndex);
    }
    Distances after;
    for (auto _ : state) {
        after = Distances{};
        for (std::uint64_t s = 1; s <= kSeeds; ++s)
            Add(after, Measure(neuron, s + 100, true), full[s - 1], grid, n.CfIndex);
    }
    const Distances& before = kBefore[which].D;
    state.counters["share"] = after.Share;
    state.counters["before_share"] = before.Share;
    state.counters["max_share"] = after.MaxShare;
    state.counters["before_max_share"] = before.MaxShare;
    state.counters["cf_steps"] = after.CfSteps;
    state.counters["before_cf_steps"] = before.CfSteps;
    state.counters["threshold_dB"] = after.ThresholdDb;
    state.counters["before_threshold_dB"] = before.ThresholdDb;
    state.counters["q10_off"] = after.Q10;
    state.counters["before_q10_off"] = before.Q10;
    state.counters["two_maps_q10_off"] = twoMaps.Q10;
    state.counters["two_maps_cf_steps"] = twoMaps.CfSteps;
    state.counters["cf_on_model"] = after.CfOnModel ? 1 : 0;
    state.counters["goal_met"] = Met(after, 0.05) ? 1 : 0;
}

// The model neurons of the tuning goals (tests/support/tuning_map.h), by their place there.
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Sharp19k, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Medium11k, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Broad6k, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Steep4k, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Shallow13k, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, High8k, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, LowEdge3k, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Broad7k, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, VerySharp16k, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, HighSpont5k, 9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, NonMono10k, 10)->Unit(benchmark::kMillisecond);

}  // namespace
