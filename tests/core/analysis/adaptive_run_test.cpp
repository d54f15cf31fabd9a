// The adaptive tuning run against the emulated hardware in memory: the device protocol of the
// fixed plan, the frames of every point, the stop, the refusals and the lists it leaves.
#include "analysis/adaptive_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "analysis/tuning_analysis.h"
#include "device/frame.h"
#include "engine/plan.h"
#include "engine/spike_list.h"
#include "engine/stimulus_commands.h"
#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"

namespace kmx::analysis {
namespace {

// What the journal is told, in order.
class RecordingRecorder final : public engine::RunRecorder {
public:
    void RunStarted(const engine::Workspace&) override { ++Started; }
    void RepetitionStarted(int r) override { Repetitions.push_back(r); }
    void PointMeasured(int r, std::size_t k, const std::string& pointText,
                       const std::string& spikeList) override {
        EXPECT_EQ(r, 1);
        EXPECT_EQ(k, Points.size() + 1);
        Points.push_back({pointText, spikeList});
    }
    void RepetitionEnded(int r) override { RepetitionsEnded.push_back(r); }
    void RunEnded() override { ++Ended; }

    int Started = 0;
    int Ended = 0;
    std::vector<int> Repetitions;
    std::vector<int> RepetitionsEnded;
    std::vector<Presentation> Points;
};

struct Rig {
    Rig() : Model(Device()), Port(Model, Clock), Link(Port, Clock, Ws->Events) {
        Port.Open("sim");
        engine::Workspace& ws = *Ws;
        ws.HardwareChoice = engine::HardwareDevice;
        ws.LogStimulusBox = true;
        ws.XStart = 2000000;
        ws.XStop = 32000000;
        ws.XStep = 8000;  // 8 frequencies
        ws.LogSkal = 15;
        ws.YStart = 0;
        ws.YStep = 5000;
        ws.YStop = 60000;
        ws.WiederholText = "3";
        ws.Params.Value[engine::ParamIndex(engine::T4Pause, 0)] = 100;
    }
    static hardware::DeviceOptions Device() {
        hardware::DeviceOptions o;
        o.PlayMs = 200;
        o.KeepHistory = true;
        o.Response = hardware::ResponseKind::Neuron;
        o.Neuron = {6000, 20, 4, 300, 25, 10};
        o.Seed = 3;
        return o;
    }
    engine::RunOutcome Run() {
        engine::RunContext run{*Ws, Host, Ask, Link, &Journal};
        return AdaptiveTuningRun(run);
    }

    std::unique_ptr<engine::Workspace> Ws = std::make_unique<engine::Workspace>();
    testing::FakeClock Clock;
    hardware::DeviceModel Model;
    testing::ModelSerialPort Port;
    device::DeviceLink Link;
    testing::RecordingRunHost Host{*Ws};
    testing::ScriptedPrompts Ask;
    RecordingRecorder Journal;
};

// The frames a fixed plan sends for these points in this order: each point's changed parameters,
// the start after the first, and after the last the same record with both start delays at 5 s,
// then the stop.
std::vector<std::pair<int, int>> FixedPlanFrames(const engine::Workspace& settings,
                                                 const std::vector<Presentation>& points) {
    engine::Workspace ws = settings;
    ws.SentParams = engine::UnknownParams();
    const engine::LevelCorrection none = [](double) { return 0.0; };
    std::vector<std::pair<int, int>> frames;
    auto program = [&](const engine::TStimulusParams& p) {
        engine::TStimulusParams working;
        for (const auto& c : engine::HardwareStimulusCommands(ws, p, none, working))
            frames.emplace_back(c.Channel, c.Value);
        ws.SentParams = working;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        program(engine::PointToParams(ws, points[i].PointText));
        if (i == 0) frames.emplace_back(device::ChannelStart, 0);
    }
    engine::TStimulusParams last = engine::PointToParams(ws, points.back().PointText);
    last.Value[engine::ParamIndex(engine::StartDelay, 0)] = 5000;
    last.Value[engine::ParamIndex(engine::StartDelay, 1)] = 5000;
    program(last);
    frames.emplace_back(device::ChannelStop, 0);
    return frames;
}

TEST(AdaptiveRun, SendsForEveryPointTheFramesOfTheFixedPlanAndPlaysWhatItChose) {
    Rig rig;
    ASSERT_EQ(rig.Run(), engine::RunOutcome::Completed);
    const auto& points = rig.Journal.Points;
    ASSERT_GT(points.size(), 20u);
    EXPECT_LT(points.size(), 8u * 13u * 3u / 4u);

    std::vector<std::pair<int, int>> received;
    for (const auto& f : rig.Model.Frames()) received.emplace_back(f.Channel, f.Value);
    // The first pass sends the frames the fixed plan sends for its points. Another pass starts
    // only when an answer after the search's end asked for more; every pass starts once.
    std::size_t passes = 0;
    for (const auto& frame : received) passes += frame.first == device::ChannelStart;
    ASSERT_GE(passes, 1u);
    EXPECT_LE(passes, 3u);
    bool matched = false;
    for (std::size_t n = 1; n <= points.size() && !matched; ++n) {
        const auto expected = FixedPlanFrames(
            *rig.Ws,
            std::vector<Presentation>(points.begin(), points.begin() + static_cast<long>(n)));
        matched = expected.size() <= received.size() &&
                  std::equal(expected.begin(), expected.end(), received.begin()) &&
                  (passes > 1 || expected.size() == received.size());
    }
    EXPECT_TRUE(matched);

    // Each point played is the one chosen for it; the silent record after the last one is
    // started and then stopped.
    const auto& played = rig.Model.History();
    ASSERT_EQ(played.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const engine::TStimulusParams p = engine::PointToParams(*rig.Ws, points[i].PointText);
        const hardware::Tone tone = hardware::ToneOf(played[i].Stimulus, 0);
        EXPECT_NEAR(tone.FrequencyHz, p.Value[engine::ParamIndex(engine::Frequency, 0)] / 1000.0,
                    2.5)
            << i;
        EXPECT_NEAR(tone.LevelDb, p.Value[engine::ParamIndex(engine::Amplitude, 0)] / 1000.0, 0.75)
            << i;
    }
    EXPECT_EQ(rig.Model.PointsStarted(), static_cast<int>(points.size() + passes));

    // The lists hold the journal's presentations, each point once, and the analysis reads them.
    std::size_t stored = 0;
    for (int r = 1; r <= rig.Ws->MAnzWieder; ++r)
        stored += rig.Ws->ErgList[static_cast<std::size_t>(r)].size();
    EXPECT_EQ(stored, points.size());
    engine::Workspace fromJournal = *rig.Ws;
    StorePresentations(fromJournal, points);
    EXPECT_EQ(fromJournal.MessList, rig.Ws->MessList);
    EXPECT_EQ(fromJournal.ErgList, rig.Ws->ErgList);
    const TuningResult r = AnalyseTuning(*rig.Ws);
    ASSERT_TRUE(r.CharacteristicHz.Value) << r.CharacteristicHz.Reason;

    EXPECT_EQ(rig.Journal.Started, 1);
    EXPECT_EQ(rig.Journal.Repetitions, std::vector<int>{1});
    EXPECT_EQ(rig.Journal.RepetitionsEnded, std::vector<int>{1});  // the journal flushes there
    EXPECT_EQ(rig.Journal.Ended, 1);
    EXPECT_EQ(rig.Host.StopBoxShown, 1);
    EXPECT_EQ(rig.Host.StopBoxClosed, 1);
    EXPECT_EQ(rig.Host.State.back(), "Status: Bereit");
    ASSERT_FALSE(rig.Host.Steps.empty());
    EXPECT_NE(rig.Host.Steps.back().Activity.German().find("Schwellensuche"), std::string::npos);
    EXPECT_NE(engine::RunProgressDetail(rig.Host.Steps.back()).German().find("Schwellensuche"),
              std::string::npos);
}

TEST(AdaptiveRun, AStopKeepsThePresentationsAnsweredBeforeIt) {
    Rig rig;
    rig.Host.StopAtProgress = 30;  // the stop box confirmed while presentation 30 plays
    EXPECT_EQ(rig.Run(), engine::RunOutcome::Stopped);
    EXPECT_EQ(rig.Journal.Points.size(), 29u);
    std::size_t stored = 0;
    for (int r = 1; r <= rig.Ws->MAnzWieder; ++r)
        stored += rig.Ws->ErgList[static_cast<std::size_t>(r)].size();
    EXPECT_EQ(stored, 29u);
    EXPECT_EQ(rig.Journal.Ended, 1);
    EXPECT_EQ(rig.Host.StopBoxClosed, 1);
    // The device was stopped: no point plays after the run.
    EXPECT_EQ(rig.Model.Frames().back().Channel, device::ChannelStop);
}

// The points come every 200 ms of the fake clock, more than the online plot's interval: each one
// is drawn.
TEST(AdaptiveRun, DrawsEveryPresentationWhenTheOnlineDisplayIsOn) {
    Rig rig;
    rig.Ws->OnlineShow = true;
    rig.Run();
    EXPECT_GE(rig.Host.Repaints, static_cast<int>(rig.Journal.Points.size()));
}

TEST(AdaptiveRun, RefusesWhatItCannotMeasureAndLeavesTheResultsAlone) {
    struct Refusal {
        const char* Name;
        void (*Change)(engine::Workspace&);
        std::string Message;
    };
    const Refusal cases[] = {
        {"LevelAlongX",
         [](engine::Workspace& ws) {
             ws.XWasBinIch = engine::Amplitude;
             ws.YWasBinIch = engine::Frequency;
         },
         AdaptiveSweepMessage()},
        {"SineTwo",
         [](engine::Workspace& ws) {
             ws.XSinusNum = 1;
             ws.YSinusNum = 1;
         },
         AdaptiveSweepMessage()},
        {"DelayAlongY", [](engine::Workspace& ws) { ws.YWasBinIch = engine::StartDelay; },
         AdaptiveSweepMessage()},
        {"Repetitions", [](engine::Workspace& ws) { ws.WiederholText = "11"; },
         "Bitte Wert bei Wiederholungen überprüfen (1-10)!"},
        {"TwoLevels", [](engine::Workspace& ws) { ws.YStop = 5000; },
         "Die adaptive Messung braucht mindestens 3 Frequenzen und 3 Pegel!"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig;
        c.Change(*rig.Ws);
        rig.Ws->MessList = {"1;2"};
        rig.Ws->ErgList[1] = {"5,1;"};
        rig.Ws->MAnzWieder = 1;
        rig.Ask.ExpectMessage("Achtung", c.Message);
        EXPECT_EQ(rig.Run(), engine::RunOutcome::Refused);
        EXPECT_EQ(rig.Ws->MessList, std::vector<std::string>{"1;2"});
        EXPECT_EQ(rig.Ws->ErgList[1], std::vector<std::string>{"5,1;"});
        EXPECT_TRUE(rig.Model.Frames().empty());
        EXPECT_EQ(rig.Journal.Started, 0);
        EXPECT_EQ(rig.Host.StopBoxClosed, 1);
    }
}

TEST(AdaptiveRun, RunsInSimulationModeWithinTheSizeOfTheFullMap) {
    Rig rig;
    rig.Ws->HardwareChoice = engine::SimulationMode;
    EXPECT_EQ(rig.Run(), engine::RunOutcome::Completed);
    EXPECT_FALSE(rig.Journal.Points.empty());
    EXPECT_LE(rig.Journal.Points.size(), 8u * 13u * 3u);
    EXPECT_TRUE(rig.Model.Frames().empty());
}

}  // namespace
}  // namespace kmx::analysis
