// A run on the device in software through a jackd of its own (dummy driver, 1024-frame periods)
// against the model neuron on JACK: how long 100 points take over the sum of their cycles
// (goal: at most 1.02; points start back to back, not a period or a round trip later).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "device/device_link.h"
#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "platform/jack/device_port.h"
#include "platform/monotonic_clock.h"
#include "support/jack_server.h"
#include "support/recording_run_host.h"

namespace {

using namespace kmx;

// Drops every message, answers every question with no and refuses every input, so the run never
// waits on a person.
class NoPrompts final : public Prompts {
public:
    void Message(const Text&, const Text&) override {}
    bool YesNo(const Text&, const Text&) override { return false; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
        return std::nullopt;
    }
};

// 10 frequencies x 10 levels, once; each cycle 5 + 2 + 20 + 2 + 10 ms = 39 ms.
constexpr double CycleMs = 39.0;

// X runs from 2000000 to 11000000 in steps of 1000000 and Y from 0 to 90000 in steps of 10000, 10
// values each, so 100 points in one repetition; the five timings add to CycleMs, 39.
void Settings(engine::Workspace& ws) {
    ws.XStart = 2000000;
    ws.XStep = 1000000;
    ws.XStop = 11000000;
    ws.YStart = 0;
    ws.YStep = 10000;
    ws.YStop = 90000;
    ws.WiederholText = std::string(1, '1');
    auto& v = ws.Params.Value;
    v[engine::ParamIndex(engine::StartDelay, 0)] = 5;
    v[engine::ParamIndex(engine::T1Rise, 0)] = 2;
    v[engine::ParamIndex(engine::T2Plateau, 0)] = 20;
    v[engine::ParamIndex(engine::T3Fall, 0)] = 2;
    v[engine::ParamIndex(engine::T4Pause, 0)] = 10;
    v[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;
}

// The argument is the sample rate jackd is started with, 48000 or 192000.
void BM_HundredPointsOverTheirCycles(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    kmx::testing::JackServer server(rate);
    if (!server.Answers()) {
        state.SkipWithError("jackd did not start");
        return;
    }
    kmx::testing::ChildProcess neuron(KMX_DEVSIM_EXE, {"--jack", "--server", server.Name});
    // The model neuron's first output line is the name of its JACK client, whose ports are wired
    // below.
    const std::string client = neuron.NextLine(10000);
    server.SetAsDefault();
    engine::AudioSettings audio;
    audio.OutputPorts = {client + ":in"};
    audio.InputPort = client + ":out";
    double ratio = 0.0;
    for (auto _ : state) {
        auto ws = std::make_unique<engine::Workspace>();
        Settings(*ws);
        platform::DevicePort port(audio);
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        NoPrompts ask;
        ws->HardwareChoice = engine::HardwareDevice;
        ws->ComPort = "JACK";
        // The device must pass the hardware test before the timed run; otherwise the benchmark
        // stops with an error.
        if (!engine::TestHardware(*ws, port, link, ask)) {
            state.SkipWithError("the device in software did not answer");
            return;
        }
        kmx::testing::RecordingRunHost host(*ws);
        engine::RunContext run{*ws, host, ask, link};
        const auto start = std::chrono::steady_clock::now();
        engine::StartenButClick(run);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1000.0);
        // The run's time over 100 cycles of 39 ms, 3900 ms; a run of 3978 ms gives 1.02, the goal.
        ratio = ms / (100 * CycleMs);
        // Closed at the end of each pass, so the next pass opens a port of its own.
        port.Close();
    }
    state.counters["over_cycles"] = ratio;  // goal: at most 1.02
}

BENCHMARK(BM_HundredPointsOverTheirCycles)
    ->Arg(48000)
    ->Arg(192000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
