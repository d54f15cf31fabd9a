// The recorded signal of runs through JACK (a server of the test's own, jackd's dummy driver)
// against kmx-devsim --jack, the model neuron, which records what it sent and what it heard:
// the signal kmx recorded is what the neuron sent, sample for sample; every presentation's frames
// are where the neuron heard its tone; kmx recount with the run's own threshold gives the run's
// responses, above the spikes none; with the neuron's analogue waveforms of two units a higher
// threshold keeps the large one only; kmx killed mid-run leaves a signal kmx recover makes whole
// up to its last second.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plan.h"
#include "engine/spike_list.h"
#include "files/parameter_file.h"
#include "files/signal_index.h"
#include "platform/flac_signal.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/jack_server.h"
#include "support/scripted_prompts.h"
#include "support/tuning_map.h"

namespace kmx::files {
namespace {

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// 4 frequencies x 3 levels around the neuron's CF, repeated `repetitions` times; each point 39 ms.
std::unique_ptr<engine::Workspace> Settings(int repetitions) {
    auto ws = testing::TuningMapSettings();
    ws->XStart = 4000000;
    ws->XStop = 16000000;
    ws->XStep = 4000;
    ws->YStart = 20000;
    ws->YStep = 30000;
    ws->YStop = 80000;
    ws->WiederholText = std::to_string(repetitions);
    auto& v = ws->Params.Value;
    v[engine::ParamIndex(engine::StartDelay, 0)] = 5;
    v[engine::ParamIndex(engine::T1Rise, 0)] = 2;
    v[engine::ParamIndex(engine::T2Plateau, 0)] = 20;
    v[engine::ParamIndex(engine::T3Fall, 0)] = 2;
    v[engine::ParamIndex(engine::T4Pause, 0)] = 10;
    v[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;
    return ws;
}

std::vector<float> ReadSignal(const std::string& path) {
    int error = 0;
    auto source = platform::OpenSignal(path, error);
    EXPECT_TRUE(source) << path << " " << error;
    if (!source) return {};
    std::vector<float> all, block(1 << 16);
    for (std::size_t n; (n = source->Read(block.data(), block.size())) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    return all;
}

SignalIndex ReadIndex(const std::string& signalPath) {
    int error = 0;
    auto index = platform::ReadSignalIndexFile(SignalIndexPathFor(signalPath), error);
    EXPECT_TRUE(index) << signalPath << " " << error;
    return index.value_or(SignalIndex{});
}

// Where kmx's recording starts in the neuron's: the one offset at which a stretch of it with
// spikes in it equals the neuron's samples exactly.
std::optional<std::size_t> OffsetIn(const std::vector<float>& neuron,
                                    const std::vector<float>& kmx) {
    const auto firstSpike = std::find_if(kmx.begin(), kmx.end(), [](float x) { return x > 0.5f; });
    if (firstSpike == kmx.end()) return std::nullopt;
    const auto at = static_cast<std::size_t>(firstSpike - kmx.begin());
    const std::size_t length = std::min<std::size_t>(4800, kmx.size() - at);
    for (std::size_t i = 0; i + length <= neuron.size(); ++i)
        if (i >= at && std::equal(kmx.begin() + static_cast<std::ptrdiff_t>(at),
                                  kmx.begin() + static_cast<std::ptrdiff_t>(at + length),
                                  neuron.begin() + static_cast<std::ptrdiff_t>(i)))
            return i - at;
    return std::nullopt;
}

std::unique_ptr<engine::Workspace> Load(const std::string& path) {
    auto ws = std::make_unique<engine::Workspace>();
    testing::ScriptedPrompts ask;
    EXPECT_EQ(LoadParameterFile(*ws, path, ask), LoadOutcome::Loaded) << path;
    return ws;
}

int TotalSpikes(const engine::Workspace& ws) {
    int total = 0;
    for (int r = 1; r <= ws.MAnzWieder; ++r)
        for (const std::string& entry : ws.ErgList[static_cast<std::size_t>(r)])
            total += std::max(0, engine::SpikeCount(entry));
    return total;
}

// A server, the neuron on it recording what it sent and heard, and kmx connected to it.
struct Rig {
    Rig(testing::TempDir& dir, std::vector<std::string> extra)
        : Server(48000, 1024, "kmx-signal-") {
        if (!Server.Answers()) return;
        NeuronOut = dir.Path("neuron-out.flac");
        NeuronIn = dir.Path("neuron-in.flac");
        std::vector<std::string> args = {
            "--jack",  "--server",       Server.Name, "--seed",  "5",  "--cf",
            "8000",    "--threshold",    "20",        "--spont", "30", "--record-output",
            NeuronOut, "--record-input", NeuronIn};
        args.insert(args.end(), extra.begin(), extra.end());
        Devsim = std::make_unique<testing::ChildProcess>(KMX_DEVSIM_EXE, args);
        Client = Devsim->NextLine(10000);
    }
    bool Ready() const { return Client.rfind("kmx-devsim", 0) == 0; }
    std::unique_ptr<testing::ChildProcess> Kmx(std::vector<std::string> args) {
        const std::vector<std::string> port = {"--port",        "jack",
                                               "--jack-out",    Client + ":in",
                                               "--jack-in",     Client + ":out",
                                               "--extra-delay", Number(Server.PeriodMs()),
                                               "--dead-time",   "0.5"};
        args.insert(args.end(), port.begin(), port.end());
        Server.SetAsDefault();
        return std::make_unique<testing::ChildProcess>(KMX_CLI, args, true);
    }
    // The neuron ends and closes its files.
    void StopNeuron() { EXPECT_EQ(Devsim->End(SIGTERM), 0); }

    testing::JackServer Server;
    std::unique_ptr<testing::ChildProcess> Devsim;
    std::string Client, NeuronOut, NeuronIn;
};

int Recount(const std::string& data, const std::string& out, const std::string& threshold,
            std::string& said) {
    testing::ChildProcess recount(
        KMX_CLI, {"recount", data, out, "--spike-threshold", threshold, "--dead-time", "0.5"},
        true);
    said = recount.AllOutput(30000);
    return recount.Wait();
}

// JACK's dummy driver loses a period whenever its timer wakes late, which a busy machine makes
// likely: those frames are missing on both sides (a gap in the recording, or a point played
// again). The comparisons sample for sample hold for a run without that, so a run is made again,
// on a fresh server and folder, up to three times until one is clean.
struct CleanRun {
    std::unique_ptr<testing::TempDir> Dir;
    std::unique_ptr<Rig> TheRig;
    std::string Said;
    std::string Result;
    std::string Why;  // empty once a run was clean
};

bool Clean(const std::string& signalPath, const std::string& said, std::string& why) {
    const SignalIndex index = ReadIndex(signalPath);
    const bool replayed = std::any_of(index.Presentations.begin(), index.Presentations.end(),
                                      [](const SignalPresentation& p) { return p.Replays > 0; });
    if (index.LostSamples == 0 && !replayed &&
        said.find("nicht aufgezeichnet") == std::string::npos)
        return true;
    why += "a run lost frames (" + std::to_string(index.LostSamples) + " samples" +
           (replayed ? ", points played again" : "") + ");\n" + said + "\n";
    return false;
}

CleanRun RunUntilClean(int repetitions, const std::vector<std::string>& neuronExtra,
                       const std::vector<std::string>& runExtra) {
    CleanRun run;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run.TheRig.reset();
        run.Dir = std::make_unique<testing::TempDir>();
        const std::string settings = run.Dir->Path("map.KMX");
        testing::WriteBytes(settings, ParameterFileText(*Settings(repetitions)));
        run.Result = run.Dir->Path("Daten.KMX");
        run.TheRig = std::make_unique<Rig>(*run.Dir, neuronExtra);
        if (!run.TheRig->Ready()) {
            run.Why += "no neuron on the server: " + run.TheRig->Client + "\n";
            continue;
        }
        std::vector<std::string> args = {"run", settings, "--out", run.Result};
        args.insert(args.end(), runExtra.begin(), runExtra.end());
        auto kmx = run.TheRig->Kmx(args);
        run.Said = kmx->AllOutput(60000);
        const int exit = kmx->Wait();
        run.TheRig->StopNeuron();
        if (exit != 0) {
            run.Why += "kmx run ended with " + std::to_string(exit) + ":\n" + run.Said + "\n";
            continue;
        }
        if (Clean(run.Dir->Path("Daten.flac"), run.Said, run.Why) &&
            Clean(run.TheRig->NeuronOut, "", run.Why)) {
            run.Why.clear();
            return run;
        }
    }
    return run;
}

TEST(SignalProcess, TheRecordingIsWhatTheNeuronSentAndARecountGivesTheRunBack) {
    const CleanRun clean = RunUntilClean(2, {}, {});
    ASSERT_EQ(clean.Why, "");
    const testing::TempDir& dir = *clean.Dir;
    const Rig& rig = *clean.TheRig;
    const std::string& result = clean.Result;

    const std::vector<float> recorded = ReadSignal(dir.Path("Daten.flac"));
    const std::vector<float> sent = ReadSignal(rig.NeuronOut);
    const std::vector<float> heard = ReadSignal(rig.NeuronIn);
    const SignalIndex index = ReadIndex(dir.Path("Daten.flac"));
    ASSERT_EQ(index.Presentations.size(), 4u * 3u * 2u);
    EXPECT_EQ(index.SampleRate, 48000.0);
    EXPECT_EQ(index.EndSamples, recorded.size());
    EXPECT_EQ(index.LostSamples, 0u);

    // Sample for sample, what the neuron sent.
    const auto offset = OffsetIn(sent, recorded);
    ASSERT_TRUE(offset);
    ASSERT_LE(*offset + recorded.size(), sent.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], sent[*offset + i]) << i;

    // Every presentation's tone where the neuron heard it: a sound begins (after 2 ms or more of
    // silence) a fixed number of frames after each presentation's start. Its first sample that
    // 24 bits keep depends on the tone's level and frequency, so that number is the same for
    // every presentation of a point, and within a few frames of it for all.
    std::vector<std::size_t> onsets;
    for (std::size_t i = 96, quiet = 0; i < heard.size(); ++i) {
        if (heard[i] != 0.0f && quiet >= 96) onsets.push_back(i);
        quiet = heard[i] == 0.0f ? quiet + 1 : 0;
    }
    auto onsetAfter = [&](std::size_t from) -> std::optional<std::size_t> {
        const auto found = std::lower_bound(onsets.begin(), onsets.end(), from);
        if (found == onsets.end()) return std::nullopt;
        return *found - from;
    };
    const auto firstLag =
        onsetAfter(*offset + static_cast<std::size_t>(index.Presentations[0].Frames.StartFrame));
    ASSERT_TRUE(firstLag);
    EXPECT_LT(*firstLag, 48u * 30u);
    std::map<std::string, std::size_t> lags;
    for (const SignalPresentation& p : index.Presentations) {
        const std::size_t start = *offset + static_cast<std::size_t>(p.Frames.StartFrame);
        const auto lag = onsetAfter(start + *firstLag - 48);
        ASSERT_TRUE(lag) << p.Repetition << "/" << p.Point;
        EXPECT_LE(*lag, 96u) << p.Repetition << "/" << p.Point;
        const auto [known, fresh] = lags.try_emplace(p.PointText, *lag);
        EXPECT_EQ(*lag, known->second) << p.Repetition << "/" << p.Point;
        EXPECT_EQ(p.Replays, 0);
    }
    EXPECT_EQ(lags.size(), 12u);

    // The run's own threshold gives the run's responses; a threshold above the pulses (1.0, as
    // 24 bits keep them just below it) gives none.
    std::string told;
    ASSERT_EQ(Recount(result, dir.Path("same.KMX"), "0.5", told), 0) << told;
    EXPECT_NE(told.find("24 Darbietungen neu gezählt."), std::string::npos) << told;
    const auto original = Load(result);
    const auto same = Load(dir.Path("same.KMX"));
    EXPECT_EQ(same->ErgList, original->ErgList);
    EXPECT_GT(TotalSpikes(*original), 10);
    ASSERT_EQ(Recount(result, dir.Path("none.KMX"), "1", told), 0) << told;
    EXPECT_EQ(TotalSpikes(*Load(dir.Path("none.KMX"))), 0);
    // The recounted data keep the signal beside them, its index saying what counted them.
    EXPECT_EQ(ReadSignal(dir.Path("same.flac")), recorded);
    const std::string noneIndex = testing::ReadBytes(dir.Path("none.presentations.tsv"));
    EXPECT_NE(noneIndex.find("# counted_spike_threshold\t1\n"), std::string::npos) << noneIndex;

    // A signal of other data is refused.
    testing::WriteBytes(dir.Path("other.KMX"), ParameterFileText(*Settings(1)));
    std::rename(dir.Path("same.flac").c_str(), dir.Path("other.flac").c_str());
    std::rename(dir.Path("same.presentations.tsv").c_str(),
                dir.Path("other.presentations.tsv").c_str());
    EXPECT_EQ(Recount(dir.Path("other.KMX"), dir.Path("x.KMX"), "0.5", told), 1) << told;
    EXPECT_NE(told.find("Das Signal passt nicht zu den Daten"), std::string::npos) << told;
}

TEST(SignalProcess, WithTwoUnitsOnTheElectrodeAHigherThresholdKeepsTheLargeOne) {
    // The run's threshold between the units: the large one alone.
    const CleanRun clean = RunUntilClean(2, {"--waveform"}, {"--spike-threshold", "0.5"});
    ASSERT_EQ(clean.Why, "");
    const testing::TempDir& dir = *clean.Dir;
    const Rig& rig = *clean.TheRig;
    const std::string& result = clean.Result;

    const std::vector<float> recorded = ReadSignal(dir.Path("Daten.flac"));
    const std::vector<float> sent = ReadSignal(rig.NeuronOut);
    const auto offset = OffsetIn(sent, recorded);
    ASSERT_TRUE(offset);
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(recorded[i], sent[*offset + i]) << i;

    std::string told;
    const auto original = Load(result);
    ASSERT_EQ(Recount(result, dir.Path("large.KMX"), "0.5", told), 0) << told;
    EXPECT_EQ(Load(dir.Path("large.KMX"))->ErgList, original->ErgList);
    ASSERT_EQ(Recount(result, dir.Path("both.KMX"), "0.2", told), 0) << told;
    ASSERT_EQ(Recount(result, dir.Path("none.KMX"), "0.9", told), 0) << told;
    const int large = TotalSpikes(*original);
    const int both = TotalSpikes(*Load(dir.Path("both.KMX")));
    std::printf("spikes counted: large unit %d, both units %d\n", large, both);
    EXPECT_GT(large, 10);
    EXPECT_GT(both, large);
    EXPECT_EQ(TotalSpikes(*Load(dir.Path("none.KMX"))), 0);
}

TEST(SignalProcess, AKilledRunsSignalIsRecoveredUpToItsLastSecond) {
    // As RunUntilClean: a run whose frames JACK lost is made again, up to three times.
    std::string why;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        testing::TempDir dir;
        const std::string settings = dir.Path("map.KMX");
        testing::WriteBytes(settings, ParameterFileText(*Settings(10)));
        const std::string result = dir.Path("result.KMX");
        Rig rig(dir, {});
        ASSERT_TRUE(rig.Ready()) << rig.Client;
        auto run = rig.Kmx({"run", settings, "--out", result});
        ASSERT_TRUE(run->WaitForLine("Messung: 30/", 30000)) << run->Seen;
        ::kill(run->Pid, SIGKILL);
        EXPECT_EQ(run->Wait(), -1);
        rig.StopNeuron();

        testing::ChildProcess recover(
            KMX_CLI, {"recover", dir.Path("result.KMX.journal"), dir.Path("recovered.KMX")}, true);
        const std::string said = recover.AllOutput(20000);
        ASSERT_EQ(recover.Wait(), 0) << said;
        EXPECT_NE(said.find("Signal wiederhergestellt"), std::string::npos) << said;
        if (!Clean(dir.Path("recovered.flac"), "", why) || !Clean(rig.NeuronOut, "", why)) continue;

        const std::vector<float> recovered = ReadSignal(dir.Path("recovered.flac"));
        const std::vector<float> sent = ReadSignal(rig.NeuronOut);
        const std::vector<float> heard = ReadSignal(rig.NeuronIn);
        const auto offset = OffsetIn(sent, recovered);
        ASSERT_TRUE(offset);
        for (std::size_t i = 0; i < recovered.size(); ++i)
            ASSERT_EQ(recovered[i], sent[*offset + i]) << i;
        // kmx died when the neuron heard its last tone: the signal reaches to within a second of
        // it.
        std::size_t lastTone = heard.size();
        while (lastTone > 0 && heard[lastTone - 1] == 0.0f) --lastTone;
        EXPECT_GE(*offset + recovered.size() + 48000, lastTone);
        const SignalIndex index = ReadIndex(dir.Path("recovered.flac"));
        EXPECT_EQ(index.EndSamples, recovered.size());
        EXPECT_GE(index.Presentations.size(), 25u);

        // The recovered data and signal belong together: a recount takes them.
        std::string told;
        EXPECT_EQ(Recount(dir.Path("recovered.KMX"), dir.Path("again.KMX"), "0.5", told), 0)
            << told;
        return;
    }
    FAIL() << why;
}

}  // namespace
}  // namespace kmx::files
