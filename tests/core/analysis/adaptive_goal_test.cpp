// The adaptive tuning run against the emulated hardware's model neurons, in memory on a fake
// clock: its file must give the full map's CF, threshold and Q10 from at most a quarter of the
// full map's presentations, counted by the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/adaptive_run.h"
#include "analysis/tuning_analysis.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"
#include "tools/devsim/device_model.h"

namespace kmx::analysis {
namespace {

// 2 kHz to 32 kHz in 32 logarithmic steps against 0 to 80 dB in 5 dB steps, 5 repetitions.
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
    ws->WiederholText = "5";
    ws->Params.Value[engine::ParamIndex(6, 0)] = 100;
    return ws;
}

struct Measured {
    std::unique_ptr<engine::Workspace> Ws;
    int Presentations = 0;  // as the device counts them
};

Measured Measure(const devsim::NeuronParams& neuron, std::uint64_t seed, bool adaptive) {
    Measured m{MapSettings()};
    devsim::DeviceOptions options;
    options.PlayMs = 300;
    options.Response = devsim::ResponseKind::Neuron;
    options.Neuron = neuron;
    options.Seed = seed;
    testing::FakeClock clock;
    devsim::DeviceModel model(options);
    testing::ModelSerialPort port(model, clock);
    port.Open("sim");
    device::DeviceLink link(port, clock, m.Ws->Events);
    testing::RecordingRunHost host(*m.Ws);
    testing::ScriptedPrompts ask;
    engine::RunContext context{*m.Ws, host, ask, link};
    const auto outcome = adaptive ? AdaptiveTuningRun(context) : engine::StartenButClick(context);
    EXPECT_EQ(outcome, engine::RunOutcome::Completed);
    m.Presentations = model.PointsStarted();
    return m;
}

std::size_t Nearest(const std::vector<double>& freqs, double f) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < freqs.size(); ++i)
        if (std::abs(std::log2(freqs[i] / f)) < std::abs(std::log2(freqs[best] / f))) best = i;
    return best;
}

struct NeuronCase {
    const char* Name;
    std::size_t CfIndex;
    devsim::NeuronParams Neuron;
};

// The three neurons of the analysis tests, then a steep one with a high spontaneous rate, a
// shallow one with a wide dynamic range (its responses grow slowly above threshold) and one with
// a high threshold.
const NeuronCase kNeurons[] = {
    {"Sharp19k", 25, {0, 30, 5, 300, 30, 10}},   {"Medium11k", 19, {0, 20, 4, 300, 25, 10}},
    {"Broad6k", 12, {0, 40, 2, 300, 20, 10}},    {"Steep4k", 7, {0, 45, 12, 250, 40, 20}},
    {"Shallow13k", 21, {0, 15, 3, 250, 15, 15}}, {"High8k", 16, {0, 50, 8, 300, 22, 15}},
};

TEST(AdaptiveTuningRun, GivesTheFullMapsFiguresFromAQuarterOfItsPresentations) {
    const std::vector<double> grid = engine::BuildPlanAxes(*MapSettings()).X;
    std::uint64_t seed = 11;
    for (const NeuronCase& c : kNeurons) {
        SCOPED_TRACE(c.Name);
        devsim::NeuronParams neuron = c.Neuron;
        neuron.CharacteristicHz = grid[c.CfIndex] / 1000;
        const Measured full = Measure(neuron, seed, false);
        const Measured adaptive = Measure(neuron, seed + 100, true);
        ++seed;
        const TuningResult f = AnalyseTuning(*full.Ws);
        const TuningResult a = AnalyseTuning(*adaptive.Ws);
        ASSERT_TRUE(f.Analysable) << f.Message;
        ASSERT_TRUE(a.Analysable) << a.Message;
        std::printf("%-11s presentations %4d of %4d   adaptive: %s\n%-11s %25s full map: %s\n",
                    c.Name, adaptive.Presentations, full.Presentations, SummaryLine(a).c_str(), "",
                    "", SummaryLine(f).c_str());
        EXPECT_LE(adaptive.Presentations * 4, full.Presentations);
        ASSERT_TRUE(f.CharacteristicHz.Value);
        ASSERT_TRUE(a.CharacteristicHz.Value) << a.CharacteristicHz.Reason;
        const auto step = [&](double hz) { return static_cast<long>(Nearest(grid, hz * 1000)); };
        EXPECT_LE(std::abs(step(*a.CharacteristicHz.Value) - static_cast<long>(c.CfIndex)), 2);
        EXPECT_LE(std::abs(step(*a.CharacteristicHz.Value) - step(*f.CharacteristicHz.Value)), 2);
        EXPECT_LE(std::abs(*a.MinimumThresholdDb.Value - *f.MinimumThresholdDb.Value), 5.0);
        ASSERT_TRUE(f.Q[0].Q.Value) << f.Q[0].Q.Reason;
        ASSERT_TRUE(a.Q[0].Q.Value) << a.Q[0].Q.Reason;
        EXPECT_NEAR(*a.Q[0].Q.Value, *f.Q[0].Q.Value, 0.25 * *f.Q[0].Q.Value);
    }
}

}  // namespace
}  // namespace kmx::analysis
