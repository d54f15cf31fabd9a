// kmx run --adaptive against kmx-devsim's model neurons, as programs on pseudo-terminals:
// kmx analyze of each result must give the characteristic frequency, threshold and Q10 of the
// full map (measured in memory against the same model neuron) from at most a twentieth of the
// full map's presentations, as the emulator counts them. The runs go at once; each point is
// played for 20 ms, unpaced.
#include <signal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>

#include "analysis/tuning_analysis.h"
#include "engine/plan.h"
#include "files/parameter_file.h"
#include "hardware/device_model.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/tuning_map.h"

namespace kmx::analysis {
namespace {

// Formats with %.6g, so up to six significant digits and no trailing zeros (for example 0.5 gives
// "0.5" and 20 gives "20"). This is how every number is passed on devsim's command line.
std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The full map: the fixed plan against the same model in memory, on a fake clock.
TuningResult FullMap(const hardware::NeuronParams& neuron, std::uint64_t seed, int& presentations) {
    // Builds fresh settings on each call, so the in-memory run starts from an empty map. The
    // analysis then reads the workspace that this run filled.
    auto ws = testing::TuningMapSettings();
    testing::ScriptedPrompts ask;
    // The presentation count of the in-memory run comes back through the reference. The return
    // value is the tuning analysis of the same workspace.
    presentations = testing::RunOnModelNeuron(*ws, neuron, seed, 20, ask, false).Presentations;
    return AnalyseTuning(*ws);
}

// A figure of kmx analyze --format json: "name": {"value": N, ...}.
std::optional<double> JsonFigure(const std::string& json, const std::string& name) {
    // Only the first match counts. A figure whose text does not follow the exact spacing "name":
    // {"value": gives nullopt rather than failing.
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\{\"value\": ([-0-9.e+]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

// One neuron's pair of processes, with the paths of the file where devsim writes its presentation
// count and the result file that kmx run writes.
struct Running {
    std::unique_ptr<testing::ChildProcess> Devsim;
    std::unique_ptr<testing::ChildProcess> Run;
    std::string Played, Result;
};

TEST(AdaptiveProcess, KmxAnalyzeOfTheAdaptiveFileGivesTheFullMapsFigures) {
    // One settings file is shared by all runs. The grid is the plan's frequency axis, and each
    // neuron's CfIndex indexes into it.
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*testing::TuningMapSettings()));
    const std::vector<double> grid = engine::BuildPlanAxes(*testing::TuningMapSettings()).X;

    // Every devsim and kmx run pair is started before any is waited on, so all runs proceed
    // concurrently.
    std::vector<Running> runs;
    for (const testing::TuningNeuron& c : testing::TuningNeurons) {
        Running r;
        r.Played = dir.Path(std::string(c.Name) + ".played");
        r.Result = dir.Path(std::string(c.Name) + ".KMX");
        const hardware::NeuronParams& n = c.Neuron;
        // The characteristic frequency is the grid's value at CfIndex divided by a thousand. The
        // seed 3 matches the seed FullMap uses below.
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
                                                     "--decline-from",
                                                     Number(n.DeclineFromDb),
                                                     "--decline-to",
                                                     Number(n.DeclineToShare),
                                                     "--played",
                                                     r.Played});
        // Devsim's first output line is its pseudo-terminal path. An rfind at position 0 returns 0
        // only when the line starts with that prefix.
        const std::string path = r.Devsim->NextLine();
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        r.Run = std::make_unique<testing::ChildProcess>(
            KMX_CLI,
            std::vector<std::string>{"run", settings, "--out", r.Result, "--port", path,
                                     "--adaptive"},
            true);
        runs.push_back(std::move(r));
    }

    // The runs were pushed in the order of TuningNeurons, so index i names the same neuron in
    // both.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const testing::TuningNeuron& c = testing::TuningNeurons[i];
        SCOPED_TRACE(c.Name);
        Running& r = runs[i];
        // Waits up to 120 s for the run's whole output. The output is also printed when the
        // exit-status check fails.
        const std::string said = r.Run->AllOutput(120000);
        ASSERT_EQ(r.Run->Wait(), 0) << said;
        EXPECT_NE(said.find("Schwellensuche"), std::string::npos);
        // Devsim is ended only after kmx run has exited. It must then exit with status 0, and only
        // after that is its count file read.
        ASSERT_EQ(r.Devsim->End(SIGTERM), 0);
        // The count file holds the number of presentations the emulator played, read as a leading
        // integer.
        const int presentations = std::stoi(testing::ReadBytes(r.Played));

        testing::ChildProcess analyze(KMX_CLI, {"analyze", r.Result, "--format", "json"}, true);
        const std::string json = analyze.AllOutput(20000);
        ASSERT_EQ(analyze.Wait(), 0) << json;
        const auto cf = JsonFigure(json, "cf_Hz");
        const auto threshold = JsonFigure(json, "min_threshold_dB");
        const auto q10 = JsonFigure(json, "q10");

        // The same neuron, with its CF placed on the grid, so the in-memory full map hears the
        // model that devsim ran.
        const hardware::NeuronParams neuron = testing::WithCf(c, grid);
        int fullPresentations = 0;
        const TuningResult full = FullMap(neuron, 3, fullPresentations);
        // These values are dereferenced in the printout and the checks below, so a missing figure
        // stops the test here.
        ASSERT_TRUE(full.CharacteristicHz.Value && full.Q[0].Q.Value);
        // Printed before the figure checks so a failure still shows both rows. Missing adaptive
        // figures print as 0 or -1.
        std::printf(
            "%-12s adaptive %4d presentations: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f\n"
            "%-12s full map %4d presentations: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f\n",
            c.Name, presentations, cf.value_or(0), threshold.value_or(-1), q10.value_or(0), "",
            fullPresentations, *full.CharacteristicHz.Value, *full.MinimumThresholdDb.Value,
            *full.Q[0].Q.Value);

        // At most a twentieth: a full map of 2000 presentations allows the adaptive run 100.
        EXPECT_LE(presentations * 20, fullPresentations);
        ASSERT_TRUE(cf && threshold && q10) << json;
        // The CF is compared in grid steps. It must lie within two steps of the neuron's own index
        // and within two steps of the full map's CF.
        const long step = testing::NearestStep(grid, *cf);
        EXPECT_LE(std::abs(step - static_cast<long>(c.CfIndex)), 2);
        EXPECT_LE(std::abs(step - testing::NearestStep(grid, *full.CharacteristicHz.Value)), 2);
        EXPECT_LE(std::abs(*threshold - *full.MinimumThresholdDb.Value), 5.0);
        // Q10 must lie within 25 % of the full map's: a full Q10 of 4.0 accepts 3.0 to 5.0.
        EXPECT_NEAR(*q10, *full.Q[0].Q.Value, 0.25 * *full.Q[0].Q.Value);
    }
}

}  // namespace
}  // namespace kmx::analysis
