// The device in software through a JACK server of the test's own (jackd's dummy driver, no sound
// card), with kmx-devsim --jack as the model neuron that hears the stimulus from the samples and
// answers with TTL pulses: kmx probe and kmx run as programs, at 48 and 192 kHz. The neuron's
// pulses come back one period late (kmx and the neuron feed each other, so JACK delays one of
// the two wires by a period, which it does not report as latency): the runs give that period as
// --extra-delay, as a user gives the delay JACK does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <regex>

#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>

#include "analysis/tuning_analysis.h"
#include "engine/plan.h"
#include "engine/spike_list.h"
#include "files/parameter_file.h"
#include "platform/jack/jack_client.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/jack_server.h"
#include "support/pipewire_server.h"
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

// server: empty for the one JACK's rules choose (PipeWire's).
std::vector<std::string> NeuronArgs(const hardware::NeuronParams& n, const std::string& server) {
    std::vector<std::string> args = {"--jack"};
    if (!server.empty()) args.insert(args.end(), {"--server", server});
    const std::vector<std::string> rest = {"--seed",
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
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// A figure of kmx analyze --format json: "name": {"value": N, ...}.
std::optional<double> JsonFigure(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\{\"value\": ([-0-9.e+]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

// The child's exit code once it has ended, within the deadline; -1 (and the child killed) when
// it has not.
int Finish(testing::ChildProcess& child, int deadlineMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    int status = 0;
    while (child.Pid > 0 && ::waitpid(child.Pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child.Pid, SIGKILL);
            ::waitpid(child.Pid, &status, 0);
            child.Pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child.Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server (jackd's dummy driver, or PipeWire serving JACK), the model neuron on it, and the
// arguments that connect kmx to the neuron.
struct Rig {
    explicit Rig(int rate, std::vector<std::string> neuronExtra = {}, bool pipeWire = false) {
        if (pipeWire) {
            PipeWire = std::make_unique<testing::PipeWireServer>(rate, 1024);
            if (!PipeWire->Answers()) return;
        } else {
            Jack = std::make_unique<testing::JackServer>(rate);
            if (!Jack->Answers()) return;
        }
        auto args = NeuronArgs(NeuronOnGrid(Grid()), pipeWire ? "" : Jack->Name);
        args.insert(args.end(), neuronExtra.begin(), neuronExtra.end());
        Devsim = Start(KMX_DEVSIM_EXE, args, false);
        Client = Devsim->NextLine(10000);
    }
    static std::vector<double> Grid() { return engine::BuildPlanAxes(*JackMapSettings()).X; }
    bool Ready() const { return Client.rfind("kmx-devsim", 0) == 0; }
    // Why the rig is not ready, for the failure message.
    std::string Why() const {
        if (PipeWire && !PipeWire->Missing.empty())
            return "PipeWire cannot run here, missing: " + PipeWire->Missing +
                   " (packages pipewire, pipewire-jack, wireplumber, dbus)";
        if (PipeWire && Client.empty()) return "no JACK client connects through pw-jack";
        return Client;
    }
    double PeriodMs() const { return PipeWire ? PipeWire->PeriodMs() : Jack->PeriodMs(); }
    std::vector<std::string> KmxArgs() const {
        return {"--port",        "jack",          "--jack-out",       Client + ":in", "--jack-in",
                Client + ":out", "--extra-delay", Number(PeriodMs()), "--dead-time",  "0.5"};
    }
    // A program on this server (through pw-jack under PipeWire).
    std::unique_ptr<testing::ChildProcess> Start(const std::string& exe,
                                                 std::vector<std::string> args,
                                                 bool withStderr = true) {
        if (PipeWire) {
            PipeWire->SetAsDefault();
            auto [runner, all] = PipeWire->Command(exe, std::move(args));
            return std::make_unique<testing::ChildProcess>(runner, all, withStderr);
        }
        Jack->SetAsDefault();
        return std::make_unique<testing::ChildProcess>(exe, args, withStderr);
    }
    // kmx with this server as its default.
    std::unique_ptr<testing::ChildProcess> Kmx(std::vector<std::string> args) {
        const auto extra = KmxArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(KMX_CLI, args);
    }
    // One of JACK's own tools (jack_bufsize, jack_connect ...) on this server; its exit code.
    int Tool(const std::string& tool, std::vector<std::string> args) {
        auto run = Start("/usr/bin/" + tool, std::move(args));
        run->AllOutput(10000);
        return Finish(*run, 10000);
    }

    std::unique_ptr<testing::JackServer> Jack;
    std::unique_ptr<testing::PipeWireServer> PipeWire;
    std::unique_ptr<testing::ChildProcess> Devsim;
    std::string Client;
};

// JACK's refusal in words, not "Status 1025".
TEST(JackClient, StatusBitsAreSaidInWords) {
    EXPECT_EQ(platform::JackStatusText(JackFailure | JackVersionError).German(),
              "Vorgang fehlgeschlagen; die Protokollversionen von Client und Server passen nicht "
              "zusammen");
    EXPECT_EQ(platform::JackStatusText(JackNameNotUnique).German(),
              "der Client-Name ist schon vergeben");
    EXPECT_EQ(platform::JackStatusText(0).German(), "0");
}

TEST(JackProcess, ProbeFindsTheDeviceAndWithoutAServerSaysWhy) {
    for (int rate : {48000, 192000}) {
        SCOPED_TRACE(rate);
        Rig rig(rate);
        ASSERT_TRUE(rig.Ready()) << rig.Why();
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

// The map through JACK against the same settings measured on the neuron model in memory: on
// jackd at 48 and 192 kHz, an adaptive run, and the map once more on PipeWire's JACK.
TEST(JackProcess, AMapAndAnAdaptiveRunThroughJackGiveTheModelsFigures) {
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*JackMapSettings()));
    const std::vector<double> grid = Rig::Grid();
    ASSERT_EQ(grid.size(), 16u);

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

    // One rig after the other: four servers, neurons and runs at once on a small machine wake
    // the servers' timers late, and what is measured then is the machine, not the device.
    // The neuron's spikes are drawn as the run's timing falls, so one map is one draw: in memory
    // a map of these settings misses the median's Q10 by more than a quarter about once in a
    // hundred seeds, and on a loaded machine a run through JACK has been seen to miss once in a
    // few dozen. A case whose figures miss is measured once more on a fresh rig; a fault in the
    // device misses both times.
    for (auto [rate, adaptive, pipeWire] : {std::tuple{48000, false, false},
                                            {192000, false, false},
                                            {48000, true, false},
                                            {48000, false, true}}) {
        SCOPED_TRACE(std::to_string(rate) + (adaptive ? " adaptive" : " map") +
                     (pipeWire ? " on PipeWire" : ""));
        const std::string result = dir.Path(std::to_string(rate) + (adaptive ? "-adaptive" : "") +
                                            (pipeWire ? "-pipewire" : "") + ".KMX");
        std::string misses;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Rig rig(rate, {}, pipeWire);
            ASSERT_TRUE(rig.Ready()) << rig.Why();
            std::vector<std::string> args = {"run", settings, "--out", result};
            if (adaptive) args.push_back("--adaptive");
            auto run = rig.Kmx(args);
            const std::string said = run->AllOutput(120000);
            ASSERT_EQ(run->Wait(), 0) << said;
            EXPECT_NE(said.find("JACK: "), std::string::npos) << said;
            testing::ChildProcess analyze(KMX_CLI, {"analyze", result, "--format", "json"}, true);
            const std::string json = analyze.AllOutput(20000);
            ASSERT_EQ(analyze.Wait(), 0) << json;
            const auto cf = JsonFigure(json, "cf_Hz");
            const auto threshold = JsonFigure(json, "min_threshold_dB");
            const auto q10 = JsonFigure(json, "q10");
            char line[256];
            std::snprintf(line, sizeof line,
                          "%6d Hz %-8s: CF %8.1f Hz  threshold %4.1f dB  Q10 %.2f  (in memory: CF "
                          "%8.1f Hz  threshold %4.1f dB  Q10 %.2f)\n",
                          rate, adaptive ? "adaptive" : (pipeWire ? "pipewire" : "map"),
                          cf.value_or(0), threshold.value_or(-1), q10.value_or(0), expectedCf,
                          expectedThreshold, expectedQ10);
            std::fputs(line, stdout);
            ASSERT_TRUE(cf && threshold) << json;
            const long step = testing::NearestStep(grid, *cf);
            // The adaptive search misses the median of the full maps in about one run of 23 on
            // this grid (in memory, over 300 seeds; HACKING, the adaptive search), one of 75
            // without a Q10 (its limit reached before the band's edges): here the run through
            // JACK must give a Q10, its accuracy is the in-memory adaptive tests'.
            const bool hit = q10 && std::abs(step - static_cast<long>(CfIndex)) <= 2 &&
                             std::abs(step - testing::NearestStep(grid, expectedCf)) <= 2 &&
                             std::abs(*threshold - expectedThreshold) <= 5.0 &&
                             (adaptive || std::abs(*q10 - expectedQ10) <= 0.25 * expectedQ10);
            if (hit) break;
            misses += line;
            if (attempt == 2) {
                ADD_FAILURE() << "the figures miss the model's (CF within 2 steps, threshold "
                                 "within 5 dB, Q10 within 25 %) on two rigs in a row:\n"
                              << misses;
            }
        }
    }
}

TEST(JackProcess, TheServerKilledMidRunLosesTheLineAndKeepsEveryPointMeasured) {
    testing::TempDir dir;
    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*JackMapSettings()));
    const std::string result = dir.Path("result.KMX");
    Rig rig(48000);
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    auto run = rig.Kmx({"run", settings, "--out", result});
    // Some points in.
    ASSERT_TRUE(run->WaitForLine("Messung: 20/", 30000)) << run->Seen;
    rig.Jack->Kill();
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
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    auto run = rig.Kmx({"run", settings, "--out", result});
    const std::string said = run->AllOutput(60000);
    ASSERT_EQ(run->Wait(), 0) << said;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("JACK: ([0-9]+) Punkte"))) << said;
    EXPECT_GE(std::stoi(m[1]), 1) << said;
    EXPECT_EQ(testing::CountListEntries(testing::ReadBytes(result), "MessList"), 4 * 3);
}

// The median over the responsive points (5 spikes or more) of the first spike's ms.
double MedianFirstSpikeMs(const std::string& resultFile) {
    auto ws = std::make_unique<engine::Workspace>();
    testing::ScriptedPrompts quiet;
    files::LoadParameterFile(*ws, resultFile, quiet);
    std::vector<double> firsts;
    for (const std::string& response : ws->ErgList[1]) {
        if (engine::SpikeCount(response) < 5) continue;
        double first = 1e9;
        engine::ForEachResponsePair(response,
                                    [&](double ms, std::int32_t) { first = std::min(first, ms); });
        firsts.push_back(first);
    }
    if (firsts.empty()) return -1.0;
    std::nth_element(firsts.begin(), firsts.begin() + firsts.size() / 2, firsts.end());
    return firsts[firsts.size() / 2];
}

struct ActionCase {
    const char* Name;
    // Done to the server once the run has measured its second point.
    std::function<void(Rig&)> Act;
    bool LineLost;
    const char* Said;        // in kmx's output
    int MinReplays;          // points played again, when the line stays
    double MaxFirstSpikeMs;  // the responsive points' median first spike, when the line stays
};

// What the program does when the server changes under a run, done with JACK's own tools on
// jackd's dummy driver (period 1024 at 48 kHz), the model neuron answering the tones.
TEST(JackProcess, TheServerChangedUnderARun) {
    const ActionCase cases[] = {
        // 1024 -> 2048 frames: the latency JACK reports doubles (3072 -> 6144 frames); the
        // neuron's loop adds a period more than the extra delay given (21 ms), but a program that
        // kept the old latency would bin every spike 85 ms late.
        {"BufferSize", [](Rig& rig) { EXPECT_EQ(rig.Tool("jack_bufsize", {"2048"}), 0); }, false,
         "JACK: ", 1, 55.0},
        {"Freewheel",
         [](Rig& rig) {
             EXPECT_EQ(rig.Tool("jack_freewheel", {"y"}), 0);
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             rig.Tool("jack_freewheel", {"n"});
         },
         true, "Freewheel", 0, 0},
        {"OurWireRemoved",
         [](Rig& rig) {
             EXPECT_EQ(rig.Tool("jack_disconnect", {"kalomedrix:sines", rig.Client + ":in"}), 0);
         },
         true, "ist getrennt", 0, 0},
        {"AWireOfTheUsersRemoved",
         [](Rig& rig) {
             EXPECT_EQ(rig.Tool("jack_connect", {"kalomedrix:sines", "system:playback_1"}), 0);
             EXPECT_EQ(rig.Tool("jack_disconnect", {"kalomedrix:sines", "system:playback_1"}), 0);
         },
         false, "JACK: ", 0, 20.0},
        {"ASecondInstance",
         [](Rig& rig) {
             auto second = rig.Kmx({"probe"});
             const std::string said = second->AllOutput(20000);
             EXPECT_EQ(Finish(*second, 20000), 1) << said;
             EXPECT_NE(said.find("JACK hat schon einen Client \"kalomedrix\""), std::string::npos)
                 << said;
         },
         false, "JACK: ", 0, 20.0},
    };
    testing::TempDir dir;
    const std::string settings = dir.Path("few.KMX");
    testing::WriteBytes(settings, files::ParameterFileText(*FewPointsSettings()));
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string result = dir.Path(std::string(c.Name) + ".KMX");
        Rig rig(48000);
        ASSERT_TRUE(rig.Ready()) << rig.Why();
        auto run = rig.Kmx({"run", settings, "--out", result});
        ASSERT_TRUE(run->WaitForLine("Messung: 2/", 30000)) << run->Seen;
        c.Act(rig);
        const std::string said = run->Seen + run->AllOutput(60000);
        const int status = Finish(*run, 30000);
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
        if (c.LineLost) {
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("Verbindung zur Kalomedrix Hardware verloren ("), std::string::npos)
                << said;
            EXPECT_GE(testing::CountListEntries(testing::ReadBytes(result), "MessList"), 1);
            rig.Jack->Kill();  // jackd may not leave freewheeling on SIGTERM
            continue;
        }
        rig.Jack->Kill();  // jackd may not leave freewheeling on SIGTERM
        ASSERT_EQ(status, 0) << said;
        EXPECT_EQ(testing::CountListEntries(testing::ReadBytes(result), "MessList"), 4 * 3);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(said, m, std::regex("JACK: ([0-9]+) Punkte"))) << said;
        EXPECT_GE(std::stoi(m[1]), c.MinReplays) << said;
        const double first = MedianFirstSpikeMs(result);
        EXPECT_GE(first, 5.0);
        EXPECT_LE(first, c.MaxFirstSpikeMs);
    }
}

}  // namespace
}  // namespace kmx::analysis
