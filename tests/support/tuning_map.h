#pragma once
// The frequency x level map the tuning goals are measured on: 2 kHz to 32 kHz in 32 logarithmic
// steps against 0 to 80 dB in 5 dB steps, 5 repetitions; the model neurons measured on it; and one
// run of it against the emulated hardware in memory, on a fake clock.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/adaptive_run.h"
#include "common/prompts.h"
#include "device/device_link.h"
#include "engine/measurement_run.h"
#include "engine/workspace.h"
#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"

namespace kmx::testing {

inline std::unique_ptr<engine::Workspace> TuningMapSettings() {
    auto ws = std::make_unique<engine::Workspace>();
    ws->LogStimulusBox = true;
    ws->XStart = 2000000;
    ws->XStop = 32000000;
    ws->XStep = 32000;
    ws->LogSkal = 15;
    ws->YStart = 0;
    ws->YStep = 5000;
    ws->YStop = 80000;
    // Built from one character: GCC 12's -Wrestrict misfires on assigning "5" here at -O3.
    ws->WiederholText = std::string(1, '5');
    ws->Params.Value[engine::ParamIndex(engine::T4Pause, 0)] = 100;
    return ws;
}

struct TuningNeuron {
    const char* Name;
    std::size_t CfIndex;            // the characteristic frequency's step on the map's X axis
    hardware::NeuronParams Neuron;  // its CF is filled in from the grid (WithCf)
};

// The three neurons of the analysis tests, then a steep one with a high spontaneous rate, a
// shallow one with a wide dynamic range (its responses grow slowly above threshold) and one with
// a high threshold; then one whose threshold lies just above the lowest level near the grid's
// low end, a broad and a very sharp one, one with a very high spontaneous rate and one whose
// rate falls again at high levels (non-monotonic): {CF, threshold dB, spontaneous /s,
// driven /s, dB per octave, dynamic range[, decline from dB, to share]}.
inline const TuningNeuron TuningNeurons[] = {
    {"Sharp19k", 25, {0, 30, 5, 300, 30, 10}},
    {"Medium11k", 19, {0, 20, 4, 300, 25, 10}},
    {"Broad6k", 12, {0, 40, 2, 300, 20, 10}},
    {"Steep4k", 7, {0, 45, 12, 250, 40, 20}},
    {"Shallow13k", 21, {0, 15, 3, 250, 15, 15}},
    {"High8k", 16, {0, 50, 8, 300, 22, 15}},
    {"LowEdge3k", 3, {0, 2, 4, 300, 35, 10}},
    {"Broad7k", 13, {0, 35, 4, 300, 14, 10}},
    {"VerySharp16k", 23, {0, 25, 3, 300, 60, 10}},
    {"HighSpont5k", 10, {0, 30, 25, 300, 25, 10}},
    {"NonMono10k", 18, {0, 20, 5, 300, 25, 10, 15, 0.25}},
};

// The neuron with its CF on its step of `grid` (the map's X values in mHz).
inline hardware::NeuronParams WithCf(const TuningNeuron& n, const std::vector<double>& grid) {
    hardware::NeuronParams neuron = n.Neuron;
    neuron.CharacteristicHz = grid[n.CfIndex] / 1000;
    return neuron;
}

// The step of `grid` (mHz) nearest to hz on a logarithmic scale.
inline long NearestStep(const std::vector<double>& grid, double hz) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (std::abs(std::log2(grid[i] / 1000 / hz)) < std::abs(std::log2(grid[best] / 1000 / hz)))
            best = i;
    return static_cast<long>(best);
}

struct TuningRun {
    engine::RunOutcome Outcome = engine::RunOutcome::Completed;
    int Presentations = 0;                   // as the device counts them
    std::vector<engine::RunProgress> Steps;  // where the run stood at each point
};

// The settings of ws measured on the hardware emulating `neuron`, adaptively or by the fixed plan.
inline TuningRun RunOnModelNeuron(engine::Workspace& ws, const hardware::NeuronParams& neuron,
                                  std::uint64_t seed, int playMs, Prompts& ask, bool adaptive) {
    ws.HardwareChoice = engine::HardwareDevice;
    hardware::DeviceOptions options;
    options.PlayMs = playMs;
    options.Response = hardware::ResponseKind::Neuron;
    options.Neuron = neuron;
    options.Seed = seed;
    FakeClock clock;
    hardware::DeviceModel model(options);
    ModelSerialPort port(model, clock);
    port.Open("sim");
    device::DeviceLink link(port, clock, ws.Events);
    RecordingRunHost host(ws);
    engine::RunContext context{ws, host, ask, link};
    TuningRun run;
    run.Outcome =
        adaptive ? analysis::AdaptiveTuningRun(context) : engine::StartenButClick(context);
    run.Presentations = model.PointsStarted();
    run.Steps = std::move(host.Steps);
    return run;
}

}  // namespace kmx::testing
