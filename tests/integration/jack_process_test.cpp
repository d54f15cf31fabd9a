// The device in software through a JACK server of the test's own (jackd's dummy driver, no sound
// card), with kmx-devsim --jack as the model neuron that hears the stimulus from the samples and
// answers with TTL pulses: kmx probe and kmx run as programs, at 48 and 192 kHz. The neuron's
// pulses come back one period late (kmx and the neuron feed each other, so JACK delays one of
// the two wires by a period, which it does not report as latency): the runs give that period as
// --extra-delay, as a user gives the delay JACK does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>

#include "analysis/tuning_analysis.h"
#include "engine/plan.h"
#include "files/parameter_file.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/jack_server.h"
#include "support/scripted_prompts.h"
#include "support/tuning_map.h"

namespace kmx::analysis {
namespace {

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// 2 to 16 kHz in 16 logarithmic steps (below 0.45 x 48 kHz) against 0 to 80 dB in 10 dB steps,
// 5 repetitions (fewer leave Q10 to chance), sine 2 off; each point's cycle 39 ms: 720 points in
// about 28 s.
std::unique_ptr<engine::Workspace> JackMapSettings() {
    auto ws = testing::TuningMapSettings();
    ws->XStop = 16000000;
    ws->XStep = 16000;
    ws->YStep = 10000;
    ws->WiederholText = std::string(1, '5');
    auto& v = ws->Params.Value;
    v[engine::ParamIndex(engine::StartDelay, 0)] = 5;
    v[engine::ParamIndex(engine::T1Rise, 0)] = 2;
    v[engine::ParamIndex(engine::T2Plateau, 0)] = 20;
    v[engine::ParamIndex(engine::T3Fall, 0)] = 2;
    v[engine::ParamIndex(engine::T4Pause, 0)] = 10;
    v[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;
    return ws;
}

// A few points only, for the xrun: 4 frequencies x 3 levels, once, each tone 200 ms long, so
// that a period missed while the neuron hears one falls inside its point.
std::unique_ptr<engine::Workspace> FewPointsSettings() {
    auto ws = JackMapSettings();
    ws->XStep = 4000;
    ws->YStep = 40000;
    ws->WiederholText = std::string(1, '1');
    ws->Params.Value[engine::ParamIndex(engine::T2Plateau, 0)] = 200;
    return ws;
}

constexpr std::size_t CfIndex = 8;
// {CF (from the grid), threshold dB, spontaneous /s, driven /s, dB per octave, dynamic range}.
const hardware::NeuronParams Neuron = {0, 20, 4, 300, 25, 10};

hardware::NeuronParams NeuronOnGrid(const std::vector<double>& grid) {
    hardware::NeuronParams n = Neuron;
    n.CharacteristicHz = grid[CfIndex] / 1000;
    return n;
}

std::vector<std::string> NeuronArgs(const hardware::NeuronParams& n, const std::string& server) {
    return {"--jack",
            "--server",
            server,
            "--seed",
            "3",
            "--cf",
            Number(n.CharacteristicHz),
            "--threshold",
            Number(n.ThresholdDb),
            "--spont",
            Number(n.SpontaneousPerS),
            "--max-rate",
            Number(n.MaxDrivenPerS),
            "--tuning",
            Number(n.TuningDbPerOctave),
            "--dynamic-range",
            Number(n.DynamicRangeDb)};
}

// A figure of kmx analyze --format json: "name": {"value": N, ...}.
std::optional<double> JsonFigure(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\{\"value\": ([-0-9.e+]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

// A server, the model neuron on it, and the arguments that connect kmx to the neuron.
struct Rig {
    explicit Rig(int rate, std::vector<std::string> neuronExtra = {}) : Server(rate) {
        if (!Server.Answers()) return;
        auto args = NeuronArgs(NeuronOnGrid(Grid()), Server.Name);
        args.insert(args.end(), neuronExtra.begin(), neuronExtra.end());
        Devsim = std::make_unique<testing::ChildProcess>(KMX_DEVSIM_EXE, args);
        Client = Devsim->NextLine(10000);
    }
    static std::vector<double> Grid() { return engine::BuildPlanAxes(*JackMapSettings()).X; }
    bool Ready() const { return Client.rfind("kmx-devsim", 0) == 0; }
    std::vector<std::string> KmxArgs() const {
        return {"--port",        "jack",
                "--jack-out",    Client + ":in",
                "--jack-in",     Client + ":out",
                "--extra-delay", Number(Server.PeriodMs()),
                "--dead-time",   "0.5"};
    }
    // kmx with this server as its default.
    std::unique_ptr<testing::ChildProcess> Kmx(std::vector<std::string> args) {
        const auto extra = KmxArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        Server.SetAsDefault();
        return std::make_unique<testing::ChildProcess>(KMX_CLI, args, true);
    }

    testing::JackServer Server;
    std::unique_ptr<testing::ChildProcess> Devsim;
    std::string Client;
};

TEST(JackProcess, ProbeFindsTheDeviceAndWithoutAServerSaysWhy) {
    for (int rate : {48000, 192000}) {
        SCOPED_TRACE(rate);
        Rig rig(rate);
        ASSERT_TRUE(rig.Ready()) << rig.Client;
        auto probe = rig.Kmx({"probe"});
        const std::string said = probe->AllOutput(20000);
        EXPECT_EQ(probe->Wait(), 0) << said;
        EXPECT_NE(said.find("Kalomedrix Hardware gefunden"), std::string::npos) << said;
    }
    ::setenv("JACK_DEFAULT_SERVER", "kmx-test-no-such-server", 1);
    testing::ChildProcess probe(KMX_CLI, {"probe", "--port", "jack"}, true);
    const std::string said = probe.AllOutput(20000);
    EXPECT_EQ(probe.Wait(), 1) << said;
    EXPECT_NE(said.find("kein JACK-Server antwortet"), std::string::npos) << said;
    EXPECT_NE(said.find("Konnte Kalomedrix Hardware nicht finden"), std::string::npos) << said;
}

// The map through JACK against the same settings measured on the neuron model in memory.
TEST(JackProcess, AMapAndAnAdaptiveRunThroughJackGiveTheModelsFigures) {
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*JackMapSettings()));
    const std::vector<double> grid = Rig::Grid();
    ASSERT_EQ(grid.size(), 16u);

    struct Case {
        int Rate;
        bool Adaptive;
        std::unique_ptr<Rig> Jack;
        std::unique_ptr<testing::ChildProcess> Run;
        std::string Result;
    };
    std::vector<Case> cases;
    for (auto [rate, adaptive] : {std::pair{48000, false}, {192000, false}, {48000, true}}) {
        Case c{rate, adaptive, std::make_unique<Rig>(rate), nullptr,
               dir.Path(std::to_string(rate) + (adaptive ? "-adaptive" : "") + ".KMX")};
        ASSERT_TRUE(c.Jack->Ready()) << c.Jack->Client;
        std::vector<std::string> args = {"run", settings, "--out", c.Result};
        if (adaptive) args.push_back("--adaptive");
        c.Run = c.Jack->Kmx(args);
        cases.push_back(std::move(c));
    }

    // The same map on the neuron model in memory, the median of seven seeds: one map of five
    // repetitions leaves Q10 to chance by more than the tolerance's own width.
    std::vector<double> cfs, thresholds, q10s;
    for (std::uint64_t seed = 1; seed <= 7; ++seed) {
        auto full = JackMapSettings();
        testing::ScriptedPrompts ask;
        testing::RunOnModelNeuron(*full, NeuronOnGrid(grid), seed, 20, ask, false);
        const TuningResult figures = AnalyseTuning(*full);
        ASSERT_TRUE(figures.CharacteristicHz.Value && figures.Q[0].Q.Value);
        cfs.push_back(*figures.CharacteristicHz.Value);
        thresholds.push_back(*figures.MinimumThresholdDb.Value);
        q10s.push_back(*figures.Q[0].Q.Value);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + 3, v.end());
        return v[3];
    };
    const double expectedCf = median(cfs), expectedThreshold = median(thresholds),
                 expectedQ10 = median(q10s);

    for (Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + (c.Adaptive ? " adaptive" : " map"));
        const std::string said = c.Run->AllOutput(120000);
        ASSERT_EQ(c.Run->Wait(), 0) << said;
        EXPECT_NE(said.find("JACK: "), std::string::npos) << said;
        testing::ChildProcess analyze(KMX_CLI, {"analyze", c.Result, "--format", "json"}, true);
        const std::string json = analyze.AllOutput(20000);
        ASSERT_EQ(analyze.Wait(), 0) << json;
        const auto cf = JsonFigure(json, "cf_Hz");
        const auto threshold = JsonFigure(json, "min_threshold_dB");
        const auto q10 = JsonFigure(json, "q10");
        std::printf(
            "%6d Hz %-8s: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f  (in memory: CF %8.1f "
            "Hz  threshold %4.1f dB  Q10 %.2f)\n",
            c.Rate, c.Adaptive ? "adaptive" : "map", cf.value_or(0), threshold.value_or(-1),
            q10.value_or(0), expectedCf, expectedThreshold, expectedQ10);
        ASSERT_TRUE(cf && threshold && q10) << json;
        const long step = testing::NearestStep(grid, *cf);
        EXPECT_LE(std::abs(step - static_cast<long>(CfIndex)), 2);
        EXPECT_LE(std::abs(step - testing::NearestStep(grid, expectedCf)), 2);
        EXPECT_LE(std::abs(*threshold - expectedThreshold), 5.0);
        EXPECT_NEAR(*q10, expectedQ10, 0.25 * expectedQ10);
    }
}

TEST(JackProcess, TheServerKilledMidRunLosesTheLineAndKeepsEveryPointMeasured) {
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*JackMapSettings()));
    const std::string result = dir.Path("result.KMX");
    Rig rig(48000);
    ASSERT_TRUE(rig.Ready()) << rig.Client;
    auto run = rig.Kmx({"run", settings, "--out", result});
    // Some points in.
    ASSERT_TRUE(run->WaitForLine("Messung: 20/", 30000)) << run->Seen;
    rig.Server.Kill();
    const std::string said = run->Seen + run->AllOutput(30000);
    EXPECT_EQ(run->Wait(), 1) << said;
    EXPECT_NE(said.find("Verbindung zur Kalomedrix Hardware verloren"), std::string::npos) << said;
    const std::string saved = testing::ReadBytes(result);
    const int points = testing::CountListEntries(saved, "MessList");
    EXPECT_GE(points, 19) << saved.substr(0, 400);
    EXPECT_LT(points, 16 * 9 * 5);
}

TEST(JackProcess, AnXrunDuringAPointPlaysItAgainAndTheEndSaysSo) {
    testing::TempDir dir;
    const std::string settings = dir.Path("few.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*FewPointsSettings()));
    const std::string result = dir.Path("result.KMX");
    // The neuron blocks its callback past the server's deadline at the 5th tone it hears.
    Rig rig(48000, {"--stall-at-onset", "5"});
    ASSERT_TRUE(rig.Ready()) << rig.Client;
    auto run = rig.Kmx({"run", settings, "--out", result});
    const std::string said = run->AllOutput(60000);
    ASSERT_EQ(run->Wait(), 0) << said;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("JACK: ([0-9]+) Punkte"))) << said;
    EXPECT_GE(std::stoi(m[1]), 1) << said;
    EXPECT_EQ(testing::CountListEntries(testing::ReadBytes(result), "MessList"), 4 * 3);
}

}  // namespace
}  // namespace kmx::analysis
