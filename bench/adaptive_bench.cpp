// The adaptive tuning run against six model neurons of the emulated hardware, in memory on a
// fake clock, beside the full map of the same neuron (2 to 32 kHz in 32 logarithmic steps x 0 to
// 80 dB in 5 dB steps x 5 repetitions). The goal, shown in the counters: at most a quarter of the
// full map's presentations (presentation_share <= 0.25), CF within 2 frequency steps of the
// model's and the full map's, the threshold within 5 dB and Q10 within 25 % of the full map's
// (goal_met 1). The time is that of the whole adaptive run's computing, device model included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "analysis/adaptive_run.h"
#include "analysis/tuning_analysis.h"
#include "common/prompts.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "tools/devsim/device_model.h"

namespace {

using namespace kmx;

std::unique_ptr<engine::Workspace> MapSettings() {
    auto ws = std::make_unique<engine::Workspace>();
    ws->HardwareChoice = engine::HardwareDevice;
    ws->LogStimulusBox = true;
    ws->XStart = 2000000;
    ws->XStop = 32000000;
    ws->XStep = 32000;
    ws->LogSkal = 15;
    ws->YStart = 0;
    ws->YStep = 5000;
    ws->YStop = 80000;
    // Built from one character: GCC 12's -Wrestrict misfires on assigning "5" here.
    ws->WiederholText = std::string(1, '5');
    ws->Params.Value[engine::ParamIndex(engine::T4Pause, 0)] = 100;
    return ws;
}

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

Map Measure(const devsim::NeuronParams& neuron, std::uint64_t seed, bool adaptive) {
    auto ws = MapSettings();
    devsim::DeviceOptions options;
    options.PlayMs = 300;
    options.Response = devsim::ResponseKind::Neuron;
    options.Neuron = neuron;
    options.Seed = seed;
    kmx::testing::FakeClock clock;
    devsim::DeviceModel model(options);
    kmx::testing::ModelSerialPort port(model, clock);
    port.Open("sim");
    device::DeviceLink link(port, clock, ws->Events);
    kmx::testing::RecordingRunHost host(*ws);
    NoPrompts ask;
    engine::RunContext context{*ws, host, ask, link};
    if (adaptive)
        analysis::AdaptiveTuningRun(context);
    else
        engine::StartenButClick(context);
    return {analysis::AnalyseTuning(*ws), model.PointsStarted()};
}

long Step(const std::vector<double>& grid, double hz) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (std::abs(std::log2(grid[i] / 1000 / hz)) < std::abs(std::log2(grid[best] / 1000 / hz)))
            best = i;
    return static_cast<long>(best);
}

void AdaptiveAgainstFullMap(benchmark::State& state, std::size_t cfIndex,
                            devsim::NeuronParams neuron) {
    const std::vector<double> grid = engine::BuildPlanAxes(*MapSettings()).X;
    neuron.CharacteristicHz = grid[cfIndex] / 1000;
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
        const long steps = Step(grid, *a.CharacteristicHz.Value);
        state.counters["cf_Hz"] = *a.CharacteristicHz.Value;
        state.counters["full_cf_Hz"] = *f.CharacteristicHz.Value;
        state.counters["threshold_dB"] = *a.MinimumThresholdDb.Value;
        state.counters["full_threshold_dB"] = *f.MinimumThresholdDb.Value;
        met = met && std::abs(steps - static_cast<long>(cfIndex)) <= 2 &&
              std::abs(steps - Step(grid, *f.CharacteristicHz.Value)) <= 2 &&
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

// The neurons of the analysis tests, then steep with a high spontaneous rate, shallow, and one
// with a high threshold: CF index, {CF, threshold dB, spontaneous /s, driven /s, dB per octave,
// dynamic range dB}.
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Sharp19k, 25, {0, 30, 5, 300, 30, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Medium11k, 19, {0, 20, 4, 300, 25, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Broad6k, 12, {0, 40, 2, 300, 20, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Steep4k, 7, {0, 45, 12, 250, 40, 20})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, Shallow13k, 21, {0, 15, 3, 250, 15, 15})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AdaptiveAgainstFullMap, High8k, 16, {0, 50, 8, 300, 22, 15})
    ->Unit(benchmark::kMillisecond);

}  // namespace
