// The adaptive tuning run against six model neurons of the emulated hardware, in memory on a
// fake clock, beside the full map of the same neuron (2 to 32 kHz in 32 logarithmic steps x 0 to
// 80 dB in 5 dB steps x 5 repetitions). The goal, shown in the counters: at most a quarter of the
// full map's presentations (presentation_share <= 0.25), CF within 2 frequency steps of the
// model's and the full map's, the threshold within 5 dB and Q10 within 25 % of the full map's
// (goal_met 1). The time is that of the whole adaptive run's computing, device model included.
#include <benchmark/benchmark.h>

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

void AdaptiveAgainstFullMap(benchmark::State& state, std::size_t which) {
    const kmx::testing::TuningNeuron& n = kmx::testing::TuningNeurons[which];
    const std::vector<double> grid = engine::BuildPlanAxes(*kmx::testing::TuningMapSettings()).X;
    const std::size_t cfIndex = n.CfIndex;
    const hardware::NeuronParams neuron = kmx::testing::WithCf(n, grid);
    const Map full = Measure(neuron, 11, false);
    Map adaptive;
    for (auto _ : state) adaptive = Measure(neuron, 111, true);

    const analysis::TuningResult& a = adaptive.Result;
    const analysis::TuningResult& f = full.Result;
    state.counters["presentations"] = adaptive.Presentations;
    state.counters["full_presentations"] = full.Presentations;
    state.counters["presentation_share"] =
        static_cast<double>(adaptive.Presentations) / full.Presentations;
    bool met = adaptive.Presentations * 4 <= full.Presentations;
    if (a.CharacteristicHz.Value && f.CharacteristicHz.Value) {
        const long steps = kmx::testing::NearestStep(grid, *a.CharacteristicHz.Value);
        state.counters["cf_Hz"] = *a.CharacteristicHz.Value;
        state.counters["full_cf_Hz"] = *f.CharacteristicHz.Value;
        state.counters["threshold_dB"] = *a.MinimumThresholdDb.Value;
        state.counters["full_threshold_dB"] = *f.MinimumThresholdDb.Value;
        met = met && std::abs(steps - static_cast<long>(cfIndex)) <= 2 &&
              std::abs(steps - kmx::testing::NearestStep(grid, *f.CharacteristicHz.Value)) <= 2 &&
              std::abs(*a.MinimumThresholdDb.Value - *f.MinimumThresholdDb.Value) <= 5.0;
    } else {
        met = false;
    }
    if (a.Q[0].Q.Value && f.Q[0].Q.Value) {
        state.counters["q10"] = *a.Q[0].Q.Value;
        state.counters["full_q10"] = *f.Q[0].Q.Value;
        met = met && std::abs(*a.Q[0].Q.Value - *f.Q[0].Q.Value) <= 0.25 * *f.Q[0].Q.Value;
    } else {
        met = false;
    }
    state.counters["goal_met"] = met ? 1 : 0;
}

// The six model neurons of the tuning goals (tests/support/tuning_map.h), by their place there.
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Sharp19k, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Medium11k, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Broad6k, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Steep4k, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Shallow13k, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, High8k, 5)->Unit(benchmark::kMillisecond);

}  // namespace
