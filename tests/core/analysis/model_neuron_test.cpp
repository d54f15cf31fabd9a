// The tuning analysis against the emulated hardware's model neuron: a whole simulated run of a
// frequency/level map, in memory on a fake clock, must find the neuron's CF, threshold and Q10.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/tuning_analysis.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"

namespace kmx::analysis {
namespace {

struct NeuronCase {
    const char* Name;
    std::size_t CfIndex;  // the CF is this frequency of the grid
    hardware::NeuronParams Neuron;
};

// A run of 2 kHz to 32 kHz in 32 logarithmic steps (an eighth of an octave) against 0 to 80 dB
// in 2 dB steps, 5 repetitions, against the model neuron.
// Without `run` only the settings.
std::unique_ptr<engine::Workspace> MeasureMap(const hardware::NeuronParams& neuron,
                                              std::uint64_t seed, bool run = true) {
    auto ws = std::make_unique<engine::Workspace>();
    ws->HardwareChoice = engine::HardwareDevice;
    ws->LogStimulusBox = true;
    ws->XStart = 2000000;
    ws->XStop = 32000000;
    ws->XStep = 32000;  // 32 points
    ws->LogSkal = 15;   // with this span the grid is close to 2 kHz x 16^(j / 32): equal steps in
                        // octaves
    ws->YStart = 0;
    ws->YStep = 2000;
    ws->YStop = 80000;
    ws->WiederholText = "5";
    ws->Params.Value[engine::ParamIndex(6, 0)] = 100;  // a short pause keeps the run quick
    if (!run) return ws;

    hardware::DeviceOptions options;
    options.PlayMs = 300;
    options.Response = hardware::ResponseKind::Neuron;
    options.Neuron = neuron;
    options.Seed = seed;
    testing::FakeClock clock;
    hardware::DeviceModel model(options);
    testing::ModelSerialPort port(model, clock);
    port.Open("sim");
    device::DeviceLink link(port, clock, ws->Events);
    testing::RecordingRunHost host(*ws);
    testing::ScriptedPrompts ask;
    engine::RunContext context{*ws, host, ask, link};
    engine::StartenButClick(context);
    return ws;
}

// The index of the grid frequency nearest to f in octaves.
std::size_t Nearest(const std::vector<double>& freqs, double f) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < freqs.size(); ++i)
        if (std::abs(std::log2(freqs[i] / f)) < std::abs(std::log2(freqs[best] / f))) best = i;
    return best;
}

TEST(TuningOfTheModelNeuron, FindsCfThresholdAndQ10) {
    const NeuronCase neurons[] = {
        {"Sharp19k", 25, {0, 30, 5, 300, 30, 10}},
        {"Medium11k", 19, {0, 20, 4, 300, 25, 10}},
        {"Broad6k", 12, {0, 40, 2, 300, 20, 10}},
    };
    const std::vector<double> grid = engine::BuildPlanAxes(*MeasureMap({}, 0, false)).X;
    std::uint64_t seed = 7;
    for (const NeuronCase& c : neurons) {
        SCOPED_TRACE(c.Name);
        hardware::NeuronParams neuron = c.Neuron;
        neuron.CharacteristicHz = grid[c.CfIndex] / 1000;
        const auto ws = MeasureMap(neuron, seed++);
        ASSERT_EQ(ws->MessList.size(), 32u * 41u);
        const TuningResult r = AnalyseTuning(*ws);
        ASSERT_TRUE(r.Analysable) << r.Message;
        EXPECT_EQ(r.FailedResponses, 0);
        ASSERT_TRUE(r.CharacteristicHz.Value) << r.CharacteristicHz.Reason;
        const std::size_t found = Nearest(r.FrequenciesHz, *r.CharacteristicHz.Value);
        const std::size_t model = Nearest(r.FrequenciesHz, neuron.CharacteristicHz);
        EXPECT_LE(std::abs(static_cast<long>(found) - static_cast<long>(model)), 1)
            << *r.CharacteristicHz.Value;
        EXPECT_LE(std::abs(*r.MinimumThresholdDb.Value - c.Neuron.ThresholdDb), ws->YStep / 1000)
            << *r.MinimumThresholdDb.Value;
        // The model's threshold rises by TuningDbPerOctave per octave on both sides, so 10 dB
        // above it the band spans 2 x 10 / slope octaves about the CF.
        const double half = 10.0 / c.Neuron.TuningDbPerOctave;
        const double q10 = 1.0 / (std::exp2(half) - std::exp2(-half));
        ASSERT_TRUE(r.Q[0].Q.Value) << r.Q[0].Q.Reason;
        EXPECT_NEAR(*r.Q[0].Q.Value, q10, 0.15 * q10);
    }
}

}  // namespace
}  // namespace kmx::analysis
