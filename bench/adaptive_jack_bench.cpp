// The adaptive tuning run through an audio interface: the device in software on a jackd of its
// own (dummy driver, 96 kHz, 1024-frame periods) against the model neuron of kmx-devsim --jack,
// on the map of the tuning goals (2 to 32 kHz in 32 logarithmic steps x 0 to 80 dB in 5 dB steps
// x 5 repetitions: 2720 presentations) with 115 ms cycles (5 + 5 + 50 + 5 + 50 ms). The goal:
// at most 20 s (seconds <= 20), that is at most a twentieth of the full map's presentations back
// to back. The counters give the presentations as the run counts them and the figures of the
// file beside the full map's of the same neuron measured in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "analysis/adaptive_run.h"
#include "analysis/tuning_analysis.h"
#include "device/device_link.h"
#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "platform/jack/device_port.h"
#include "platform/monotonic_clock.h"
#include "support/jack_server.h"
#include "support/recording_run_host.h"
#include "support/tuning_map.h"

namespace {

using namespace kmx;

class NoPrompts final : public Prompts {
public:
    void Message(const Text&, const Text&) override {}
    bool YesNo(const Text&, const Text&) override { return false; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
        return std::nullopt;
    }
};

std::unique_ptr<engine::Workspace> Settings() {
    auto ws = kmx::testing::TuningMapSettings();
    auto& v = ws->Params.Value;
    v[engine::ParamIndex(engine::StartDelay, 0)] = 5;
    v[engine::ParamIndex(engine::T1Rise, 0)] = 5;
    v[engine::ParamIndex(engine::T2Plateau, 0)] = 50;
    v[engine::ParamIndex(engine::T3Fall, 0)] = 5;
    v[engine::ParamIndex(engine::T4Pause, 0)] = 50;
    v[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;
    return ws;
}

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The neuron of the tuning goals by its place there (tests/support/tuning_map.h).
void BM_AdaptiveRunThroughJack(benchmark::State& state) {
    const kmx::testing::TuningNeuron& n =
        kmx::testing::TuningNeurons[static_cast<std::size_t>(state.range(0))];
    const std::vector<double> grid = engine::BuildPlanAxes(*Settings()).X;
    const hardware::NeuronParams neuron = kmx::testing::WithCf(n, grid);
    kmx::testing::JackServer server(96000);
    if (!server.Answers()) {
        state.SkipWithError("jackd did not start");
        return;
    }
    kmx::testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--jack",
                                                       "--server",
                                                       server.Name,
                                                       "--seed",
                                                       "3",
                                                       "--cf",
                                                       Number(neuron.CharacteristicHz),
                                                       "--threshold",
                                                       Number(neuron.ThresholdDb),
                                                       "--spont",
                                                       Number(neuron.SpontaneousPerS),
                                                       "--max-rate",
                                                       Number(neuron.MaxDrivenPerS),
                                                       "--tuning",
                                                       Number(neuron.TuningDbPerOctave),
                                                       "--dynamic-range",
                                                       Number(neuron.DynamicRangeDb),
                                                       "--decline-from",
                                                       Number(neuron.DeclineFromDb),
                                                       "--decline-to",
                                                       Number(neuron.DeclineToShare)});
    const std::string client = devsim.NextLine(10000);
    server.SetAsDefault();
    engine::AudioSettings audio;
    audio.OutputPorts = {client + ":in"};
    audio.InputPort = client + ":out";
    // The neuron's pulses come back a period late (the two clients feed each other).
    audio.ExtraDelayMs = server.PeriodMs();
    audio.DeadTimeMs = 0.5;

    double seconds = 0;
    std::size_t presentations = 0;
    analysis::TuningResult result;
    for (auto _ : state) {
        auto ws = Settings();
        platform::DevicePort port(audio);
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        NoPrompts ask;
        ws->HardwareChoice = engine::HardwareDevice;
        ws->ComPort = "JACK";
        if (!engine::TestHardware(*ws, port, link, ask)) {
            state.SkipWithError("the device in software did not answer");
            return;
        }
        kmx::testing::RecordingRunHost host(*ws);
        engine::RunContext run{*ws, host, ask, link};
        const auto start = std::chrono::steady_clock::now();
        analysis::AdaptiveTuningRun(run);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        presentations = 0;
        for (int r = 1; r <= ws->MAnzWieder; ++r)
            presentations += ws->ErgList[static_cast<std::size_t>(r)].size();
        result = analysis::AnalyseTuning(*ws);
        port.Close();
    }
    auto full = Settings();
    NoPrompts ask;
    kmx::testing::RunOnModelNeuron(*full, neuron, 3, 115, ask, false);
    const analysis::TuningResult f = analysis::AnalyseTuning(*full);

    state.counters["seconds"] = seconds;  // goal: at most 20
    state.counters["presentations"] = static_cast<double>(presentations);
    state.counters["share"] = static_cast<double>(presentations) / (grid.size() * 17 * 5);
    auto figure = [&](const char* name, const analysis::Figure& a, const analysis::Figure& b) {
        state.counters[name] = a.Value.value_or(-1);
        state.counters[std::string("full_") + name] = b.Value.value_or(-1);
    };
    figure("cf_Hz", result.CharacteristicHz, f.CharacteristicHz);
    figure("threshold_dB", result.MinimumThresholdDb, f.MinimumThresholdDb);
    figure("q10", result.Q[0].Q, f.Q[0].Q);
}

BENCHMARK(BM_AdaptiveRunThroughJack)
    ->Arg(1)  // Medium11k
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
