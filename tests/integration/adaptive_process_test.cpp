// kmx run --adaptive against kmx-devsim's model neurons, as programs on pseudo-terminals:
// kmx analyze of each result must give the characteristic frequency, threshold and Q10 of the
// full map (measured in memory against the same model neuron) from at most a quarter of the
// full map's presentations, as the emulator counts them. The six runs go at once; each point is
// played for 20 ms, unpaced.
#include <signal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>

#include "analysis/tuning_analysis.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "files/parameter_file.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/file_fixtures.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"
#include "tools/devsim/device_model.h"

namespace kmx::analysis {
namespace {

// 2 kHz to 32 kHz in 32 logarithmic steps against 0 to 80 dB in 5 dB steps, 5 repetitions.
std::unique_ptr<engine::Workspace> MapSettings() {
    auto ws = std::make_unique<engine::Workspace>();
    ws->LogStimulusBox = true;
    ws->XStart = 2000000;
    ws->XStop = 32000000;
    ws->XStep = 32000;
    ws->LogSkal = 15;
    ws->YStart = 0;
    ws->YStep = 5000;
    ws->YStop = 80000;
    ws->WiederholText = "5";
    ws->Params.Value[engine::ParamIndex(engine::T4Pause, 0)] = 100;
    return ws;
}

struct NeuronCase {
    const char* Name;
    std::size_t CfIndex;
    devsim::NeuronParams Neuron;  // CF filled in from the grid
};

// The three neurons of the analysis tests and three more: steep with a high spontaneous rate,
// shallow, and one with a high threshold.
const NeuronCase kNeurons[] = {
    {"Sharp19k", 25, {0, 30, 5, 300, 30, 10}},   {"Medium11k", 19, {0, 20, 4, 300, 25, 10}},
    {"Broad6k", 12, {0, 40, 2, 300, 20, 10}},    {"Steep4k", 7, {0, 45, 12, 250, 40, 20}},
    {"Shallow13k", 21, {0, 15, 3, 250, 15, 15}}, {"High8k", 16, {0, 50, 8, 300, 22, 15}},
};

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The full map: the fixed plan against the same model in memory, on a fake clock.
TuningResult FullMap(const devsim::NeuronParams& neuron, std::uint64_t seed, int& presentations) {
    auto ws = MapSettings();
    ws->HardwareChoice = engine::HardwareDevice;
    devsim::DeviceOptions options;
    options.PlayMs = 20;
    options.Response = devsim::ResponseKind::Neuron;
    options.Neuron = neuron;
    options.Seed = seed;
    testing::FakeClock clock;
    devsim::DeviceModel model(options);
    testing::ModelSerialPort port(model, clock);
    port.Open("sim");
    device::DeviceLink link(port, clock, ws->Events);
    testing::RecordingRunHost host(*ws);
    testing::ScriptedPrompts ask;
    engine::RunContext context{*ws, host, ask, link};
    engine::StartenButClick(context);
    presentations = model.PointsStarted();
    return AnalyseTuning(*ws);
}

// A figure of kmx analyze --format json: "name": {"value": N, ...}.
std::optional<double> JsonFigure(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\{\"value\": ([-0-9.e+]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

std::size_t Nearest(const std::vector<double>& grid, double hz) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (std::abs(std::log2(grid[i] / 1000 / hz)) < std::abs(std::log2(grid[best] / 1000 / hz)))
            best = i;
    return best;
}

struct Running {
    std::unique_ptr<testing::ChildProcess> Devsim;
    std::unique_ptr<testing::ChildProcess> Run;
    std::string Played, Result;
};

TEST(AdaptiveProcess, KmxAnalyzeOfTheAdaptiveFileGivesTheFullMapsFigures) {
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*MapSettings()));
    const std::vector<double> grid = engine::BuildPlanAxes(*MapSettings()).X;

    std::vector<Running> runs;
    for (const NeuronCase& c : kNeurons) {
        Running r;
        r.Played = dir.Path(std::string(c.Name) + ".played");
        r.Result = dir.Path(std::string(c.Name) + ".KMX");
        const devsim::NeuronParams& n = c.Neuron;
        r.Devsim = std::make_unique<testing::ChildProcess>(
            KMX_DEVSIM_EXE, std::vector<std::string>{"--play-ms",
                                                     "20",
                                                     "--model",
                                                     "neuron",
                                                     "--seed",
                                                     "3",
                                                     "--cf",
                                                     Number(grid[c.CfIndex] / 1000),
                                                     "--threshold",
                                                     Number(n.ThresholdDb),
                                                     "--spont",
                                                     Number(n.SpontaneousPerS),
                                                     "--max-rate",
                                                     Number(n.MaxDrivenPerS),
                                                     "--tuning",
                                                     Number(n.TuningDbPerOctave),
                                                     "--dynamic-range",
                                                     Number(n.DynamicRangeDb),
                                                     "--played",
                                                     r.Played});
        const std::string path = r.Devsim->NextLine();
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        r.Run = std::make_unique<testing::ChildProcess>(
            KMX_CLI,
            std::vector<std::string>{"run", settings, "--out", r.Result, "--port", path,
                                     "--adaptive"},
            true);
        runs.push_back(std::move(r));
    }

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const NeuronCase& c = kNeurons[i];
        SCOPED_TRACE(c.Name);
        Running& r = runs[i];
        const std::string said = r.Run->AllOutput(120000);
        ASSERT_EQ(r.Run->Wait(), 0) << said;
        EXPECT_NE(said.find("Schwellensuche"), std::string::npos);
        ASSERT_EQ(r.Devsim->End(SIGTERM), 0);
        const int presentations = std::stoi(testing::ReadBytes(r.Played));

        testing::ChildProcess analyze(KMX_CLI, {"analyze", r.Result, "--format", "json"}, true);
        const std::string json = analyze.AllOutput(20000);
        ASSERT_EQ(analyze.Wait(), 0) << json;
        const auto cf = JsonFigure(json, "cf_Hz");
        const auto threshold = JsonFigure(json, "min_threshold_dB");
        const auto q10 = JsonFigure(json, "q10");

        devsim::NeuronParams neuron = c.Neuron;
        neuron.CharacteristicHz = grid[c.CfIndex] / 1000;
        int fullPresentations = 0;
        const TuningResult full = FullMap(neuron, 3, fullPresentations);
        ASSERT_TRUE(full.CharacteristicHz.Value && full.Q[0].Q.Value);
        std::printf(
            "%-11s adaptive %4d presentations: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f\n"
            "%-11s full map %4d presentations: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f\n",
            c.Name, presentations, cf.value_or(0), threshold.value_or(-1), q10.value_or(0), "",
            fullPresentations, *full.CharacteristicHz.Value, *full.MinimumThresholdDb.Value,
            *full.Q[0].Q.Value);

        EXPECT_LE(presentations * 4, fullPresentations);
        ASSERT_TRUE(cf && threshold && q10) << json;
        const auto step = static_cast<long>(Nearest(grid, *cf));
        EXPECT_LE(std::abs(step - static_cast<long>(c.CfIndex)), 2);
        EXPECT_LE(std::abs(step - static_cast<long>(Nearest(grid, *full.CharacteristicHz.Value))),
                  2);
        EXPECT_LE(std::abs(*threshold - *full.MinimumThresholdDb.Value), 5.0);
        EXPECT_NEAR(*q10, *full.Q[0].Q.Value, 0.25 * *full.Q[0].Q.Value);
    }
}

}  // namespace
}  // namespace kmx::analysis
