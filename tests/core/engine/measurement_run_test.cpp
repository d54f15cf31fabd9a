#include "engine/measurement_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "device/frame.h"
#include "engine/plan.h"
#include "engine/response_acquisition.h"
#include "engine/spike_list.h"
#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"
#include "support/model_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"
#include "support/stimulus_command_print.h"
#include "support/two_by_three_run.h"

namespace kmx::engine {
namespace {

using testing::ExpectedTwoByThreeRun;
using testing::FakeClock;
using testing::RecordingRunHost;
using testing::ScriptedPrompts;
using testing::SweepTwoByThree;

// The program against the emulated hardware in memory, on a fake clock.
struct Rig {
    explicit Rig(hardware::DeviceOptions options = DefaultDevice())
        : Model(std::move(options)), Port(Model, Clock), Link(Port, Clock, Ws->Events) {
        Ws->HardwareChoice = HardwareDevice;
        Port.Open("sim");
    }
    static hardware::DeviceOptions DefaultDevice() {
        hardware::DeviceOptions o;
        o.PlayMs = 1100;  // longer than programming a point: events arrive while collecting
        o.KeepHistory = true;
        return o;
    }
    RunOutcome Run() {
        RunContext run{*Ws, Host, Ask, Link};
        return StartenButClick(run);
    }
    std::vector<StimulusCommand> Commands() const {
        std::vector<StimulusCommand> out;
        for (const auto& f : Model.Frames()) out.push_back({f.Channel, f.Value});
        return out;
    }

    std::unique_ptr<Workspace> Ws = std::make_unique<Workspace>();
    FakeClock Clock;
    hardware::DeviceModel Model;
    testing::ModelSerialPort Port;
    device::DeviceLink Link;
    RecordingRunHost Host{*Ws};
    ScriptedPrompts Ask;
};

// The program against a port the test scripts byte by byte (or that stays silent).
struct ScriptedRig {
    ScriptedRig() { Port.Open("x"); }
    RunOutcome Run() { return StartenButClick(Context); }

    std::unique_ptr<Workspace> Ws = std::make_unique<Workspace>();
    FakeClock Clock;
    testing::FakeSerialPort Port{Clock};
    device::DeviceLink Link{Port, Clock, Ws->Events};
    RecordingRunHost Host{*Ws};
    ScriptedPrompts Ask;
    RunContext Context{*Ws, Host, Ask, Link};
};

std::vector<std::pair<int, int>> Pairs(std::string_view spikeList) {
    std::vector<std::pair<int, int>> pairs;
    while (!spikeList.empty()) {
        const auto comma = spikeList.find(',');
        const auto semi = spikeList.find(';');
        pairs.emplace_back(std::stoi(std::string(spikeList.substr(0, comma))),
                           std::stoi(std::string(spikeList.substr(comma + 1, semi - comma - 1))));
        spikeList.remove_prefix(semi + 1);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(MeasurementRun, HardwareRunSendsEveryCommandOfThePlanInOrder) {
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    EXPECT_EQ(rig.Run(), RunOutcome::Completed);

    EXPECT_EQ(rig.Commands(), ExpectedTwoByThreeRun());
    const Workspace& ws = *rig.Ws;
    EXPECT_EQ(ws.MAnzWieder, 2);
    const PointList expectedPoints = {"1000000;10000", "1000000;20000", "1000000;30000",
                                      "2000000;10000", "2000000;20000", "2000000;30000"};
    EXPECT_EQ(ws.MessList, expectedPoints);
    EXPECT_EQ(ws.ErgList[1].size(), 6u);
    EXPECT_EQ(ws.ErgList[2].size(), 6u);
    EXPECT_EQ(rig.Host.State.back(), "Status: Bereit");
    EXPECT_EQ(rig.Host.Progress.back(), "Messung: -");
    EXPECT_EQ(rig.Host.StopBoxShown, 1);
    EXPECT_EQ(rig.Host.StopBoxClosed, 1);
}

TEST(MeasurementRun, CollectedSpikesAreTheDevicesSpikesInsideTheCountedPhases) {
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    rig.Ws->Params.MessWin1 = 2;                           // the plateau only: (15 ms, 65 ms]
    rig.Ws->Params.Value[ParamIndex(T2Plateau, 0)] = 500;  // (15 ms, 515 ms]: crosses time bases
    rig.Run();

    const Workspace& ws = *rig.Ws;
    const auto& history = rig.Model.History();
    ASSERT_GE(history.size(), 12u);
    int counted = 0;
    for (int r = 1; r <= 2; ++r) {
        for (std::size_t k = 0; k < 6; ++k) {
            const auto& played = history[static_cast<std::size_t>(r - 1) * 6 + k];
            const TStimulusParams point = PointToParams(ws, ws.MessList[k]);
            std::vector<std::pair<int, int>> expected;
            for (const auto& bin : played.Spikes)
                if (SpikeInWindow(point, bin.TimeMs)) expected.emplace_back(bin.TimeMs, bin.Count);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Pairs(ws.ErgList[r][k]), expected) << "repetition " << r << " point " << k;
            counted += static_cast<int>(expected.size());
        }
    }
    EXPECT_GT(counted, 0);
    Workspace recomputed = ws;
    RecomputeMaxima(recomputed);
    EXPECT_EQ(recomputed.MaxSpikeCount, ws.MaxSpikeCount);
    EXPECT_EQ(recomputed.MaxSpikeSum, ws.MaxSpikeSum);
}

// The program held up for seconds before a point (a busy machine): the device, left without
// its next point past its repeat time, plays the point before again and again. Those
// presentations are thrown away; every point keeps the response to its own stimulus.
TEST(MeasurementRun, APresentationPlayedAgainWhileTheProgramWasHeldUpIsThrownAway) {
    Rig clean;  // what each point's stimulus is on the device
    SweepTwoByThree(*clean.Ws);
    clean.Run();
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    rig.Host.OnProgress = [&](std::size_t n) {
        if (n == 3) rig.Clock.AdvanceMs(5000);
    };
    EXPECT_EQ(rig.Run(), RunOutcome::Completed);

    const Workspace& ws = *rig.Ws;
    const auto& history = rig.Model.History();
    ASSERT_GT(history.size(), clean.Model.History().size());  // played more than once
    // Each point's response is the one to the device's next presentation of its stimulus.
    std::size_t next = 0;
    for (int r = 1; r <= 2; ++r) {
        for (std::size_t k = 0; k < 6; ++k) {
            const auto& stimulus = clean.Model.History()[k].Stimulus;
            while (next < history.size() && history[next].Stimulus != stimulus) ++next;
            ASSERT_LT(next, history.size());
            const TStimulusParams point = PointToParams(ws, ws.MessList[k]);
            std::vector<std::pair<int, int>> expected;
            for (const auto& bin : history[next].Spikes)
                if (SpikeInWindow(point, bin.TimeMs)) expected.emplace_back(bin.TimeMs, bin.Count);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Pairs(ws.ErgList[r][k]), expected) << "repetition " << r << " point " << k;
            ++next;
        }
    }
}

TEST(MeasurementRun, AStopKeepsWhatWasMeasuredAndDoesNotWaitForTheStopAcknowledgement) {
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    rig.Host.StopAtProgress = 9;  // while point 3 of repetition 2 is under way
    EXPECT_EQ(rig.Run(), RunOutcome::Stopped);

    const Workspace& ws = *rig.Ws;
    EXPECT_EQ(ws.MAnzWieder, 2);
    EXPECT_EQ(ws.MessList.size(), 6u);
    EXPECT_EQ(ws.ErgList[1].size(), 6u);
    EXPECT_EQ(ws.ErgList[2].size(), 3u);  // the point under way keeps its partial response
    const auto commands = rig.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (StimulusCommand{4, 0}));
    EXPECT_EQ(rig.Host.Progress.back(), "Messung: -");
    EXPECT_EQ(rig.Host.StopBoxClosed, 1);
}

TEST(MeasurementRun, AMissingAcknowledgementStallsUntilTheStop) {
    auto options = Rig::DefaultDevice();
    options.Fault.NoAck = {3};  // the third command of the run is never acknowledged
    Rig rig(options);
    SweepTwoByThree(*rig.Ws);
    int idle = 0;
    rig.Link.SetIdleHook([&] {
        if (++idle == 200) rig.Ws->Measuring.Set(false);  // the user gives up
    });
    rig.Run();

    EXPECT_GE(idle, 200);
    // The stop came while the first point was programmed: the repetition still names itself,
    // with no point measured.
    EXPECT_EQ(rig.Ws->MAnzWieder, 1);
    EXPECT_TRUE(rig.Ws->MessList.empty());
    EXPECT_TRUE(rig.Ws->ErgList[1].empty());
    // The remaining commands of the point, the start and the stop still go out, without waiting.
    const auto commands = rig.Commands();
    ASSERT_EQ(commands.size(), 16u);
    EXPECT_EQ(commands[14], (StimulusCommand{3, 0}));
    EXPECT_EQ(commands[15], (StimulusCommand{4, 0}));
    EXPECT_EQ(rig.Host.State.back(), "Status: Bereit");
}

TEST(MeasurementRun, ALevelOutOfRangeGivesXAndIsReported) {
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    rig.Ws->WiederholText = "1";
    rig.Ws->YStop = 130000;  // 10 .. 130 dB: 130 dB is beyond the attenuator
    rig.Ws->YStep = 120000;
    rig.Ask.ExpectMessage("Fehlmessungen!",
                          "Achtung, insgesamt 2 Messungen \raußerhalb des Amplitudenbereichs!");
    rig.Run();

    const Workspace& ws = *rig.Ws;
    ASSERT_EQ(ws.MessList.size(), 4u);
    EXPECT_NE(ws.ErgList[1][0], "X");
    EXPECT_EQ(ws.ErgList[1][1], "X");
    EXPECT_NE(ws.ErgList[1][2], "X");
    EXPECT_EQ(ws.ErgList[1][3], "X");
    EXPECT_EQ(ws.FailedPoints, 2);
}

TEST(MeasurementRun, WithCalibrationBothLevelsGoOutAtEveryPoint) {
    Rig rig;
    SweepTwoByThree(*rig.Ws);
    rig.Ws->WiederholText = "1";
    rig.Ws->CalibUse = true;
    rig.Ws->Calibration.CalibCount = 2;
    rig.Ws->Calibration.CalibFreq[0] = 100;
    rig.Ws->Calibration.CalibFreq[1] = 100000;
    rig.Ws->Calibration.CalibDelta[0] = 3;
    rig.Ws->Calibration.CalibDelta[1] = 3;
    rig.Run();

    // Between two starts/stops: every programming carries channels 17 and 25.
    int seventeen = 0, twentyFive = 0;
    for (const auto& c : rig.Commands()) {
        seventeen += c.Channel == 17;
        twentyFive += c.Channel == 25;
    }
    EXPECT_EQ(seventeen, 7);  // six points and the final record
    EXPECT_EQ(twentyFive, 7);
    EXPECT_EQ(rig.Commands()[1], (StimulusCommand{17, 4369}));  // 13 dB: 35 steps -> 17 * 257
}

TEST(MeasurementRun, BadRepetitionCountsAndHugePlansRunNothing) {
    for (const char* text : {"0", "11", "", "2x", "-1", "huge"}) {
        ScriptedRig rig;
        Workspace& ws = *rig.Ws;
        ws.MessList = {"1;2"};
        ws.MXStart = 7;
        if (std::string(text) == "huge") {
            ws.XStep = 1e-9;
            rig.Ask.ExpectMessage("Achtung", PlanTooLargeMessage());
        } else {
            ws.WiederholText = text;
            rig.Ask.ExpectMessage("Achtung", "Bitte Wert bei Wiederholungen überprüfen (1-10)!");
        }
        EXPECT_EQ(rig.Run(), RunOutcome::Refused);
        EXPECT_EQ(ws.MessList.size(), 1u) << text;  // nothing touched
        EXPECT_EQ(ws.MXStart, 7) << text;
        EXPECT_EQ(rig.Host.StopBoxShown, 1);
        EXPECT_EQ(rig.Host.StopBoxClosed, 1);
        EXPECT_EQ(rig.Host.State.back(), "Status: Bereit");
    }
}

TEST(MeasurementRun, SimulationFillsTheListsWithoutTouchingThePort) {
    ScriptedRig rig;
    auto& ws = rig.Ws;
    auto& port = rig.Port;
    auto& host = rig.Host;
    ws->WiederholText = "2";
    ws->YStop = 15000;  // 20 X values x 3 Y values
    EXPECT_EQ(rig.Run(), RunOutcome::Completed);

    EXPECT_TRUE(port.Written.empty());
    EXPECT_EQ(port.Waits, 0);
    EXPECT_EQ(ws->MessList.size(), 60u);
    EXPECT_EQ(ws->ErgList[1].size(), 60u);
    EXPECT_EQ(ws->ErgList[2].size(), 60u);
    EXPECT_EQ(ws->MAnzWieder, 2);
    for (const auto& r : ws->ErgList[1]) EXPECT_GE(SpikeCount(r), 1);
    Workspace recomputed = *ws;
    RecomputeMaxima(recomputed);
    EXPECT_EQ(recomputed.MaxSpikeCount, ws->MaxSpikeCount);
    EXPECT_EQ(recomputed.MaxSpikeSum, ws->MaxSpikeSum);
    EXPECT_EQ(host.Labels, std::vector<std::string>{"2 min"});  // Round(2 * 60 * 1.02 / 60)
    ASSERT_EQ(host.Progress.size(), 121u);
    EXPECT_EQ(host.Progress[0], "Messung: 1/120, Restdauer ca. 2 Min. (Letze Messung: 0 Spikes)");
    EXPECT_EQ(host.Progress[119].substr(0, 17), "Messung: 120/120,");
    EXPECT_EQ(host.Repaints, 1);  // online display off: only the final repaint
}

// The points of a simulated run come as fast as the clock says: each one advances it by StepMs,
// each repaint by RepaintMs. Records after which point (counted across repetitions, 1-based) the
// plot was repainted.
class ClockedHost final : public RunHost {
public:
    ClockedHost(FakeClock& clock, double stepMs, double repaintMs)
        : Clock(clock), StepMs(stepMs), RepaintMs(repaintMs) {}
    void ShowStopBox() override {}
    void CloseStopBox() override {}
    void SetStatus(int, const Text&) override {}
    void SetDurationLabel(const Text&) override {}
    void ShowProgress(const RunProgress&) override {
        ++Point;
        Clock.AdvanceMs(StepMs);
    }
    void RepaintPlot() override {
        RepaintedAfter.push_back(Point);
        Clock.AdvanceMs(RepaintMs);
    }

    FakeClock& Clock;
    double StepMs;
    double RepaintMs;
    int Point = 0;
    std::vector<int> RepaintedAfter;
};

TEST(MeasurementRun, TheOnlinePlotIsRepaintedAtMostEveryIntervalAndOnceAtTheEnd) {
    struct Case {
        double StepMs;
        double RepaintMs;
        bool Online;
        std::vector<int> Expected;  // the last entry is the repaint at the end of the run
    };
    const auto every = [](int first, int step, int last) {
        std::vector<int> points;
        for (int p = first; p <= last; p += step) points.push_back(p);
        points.push_back(last);
        return points;
    };
    const Case cases[] = {
        {0.0, 0.0, true, {1, 60}},           // all points at once: the first, then the final
        {12.0, 0.0, true, every(1, 5, 60)},  // the first point 50 ms or more after the last repaint
        {20.0, 0.0, true, every(1, 3, 60)},
        {51.0, 0.0, true, every(1, 1, 60)},  // points longer than the interval: every one
        // A repaint of 10 ms: 5 x 10 ms is the interval still; of 23 ms: 115 ms must pass.
        {12.0, 10.0, true, every(1, 5, 60)},
        {12.0, 23.0, true, every(1, 10, 60)},
        {1000.0, 0.0, false, {60}},  // online display off: only the final repaint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.StepMs << " ms, repaint " << c.RepaintMs << " ms");
        auto ws = std::make_unique<Workspace>();
        SweepTwoByThree(*ws);
        ws->XStop = ws->XStart + 19 * ws->XStep;  // 20 x 3 points
        ws->WiederholText = "1";
        ws->HardwareChoice = SimulationMode;
        ws->OnlineShow = c.Online;
        FakeClock clock;
        testing::FakeSerialPort port{clock};
        device::DeviceLink link{port, clock, ws->Events};
        ClockedHost host(clock, c.StepMs, c.RepaintMs);
        ScriptedPrompts ask;
        RunContext run{*ws, host, ask, link};
        ASSERT_EQ(StartenButClick(run), RunOutcome::Completed);
        ASSERT_EQ(ws->MessList.size(), 60u);
        EXPECT_EQ(host.RepaintedAfter, c.Expected);
    }
}

TEST(MeasurementRun, AnEmptyPlanRunsNoRepetition) {
    ScriptedRig rig;
    rig.Ws->XStart = 2;
    rig.Ws->XStop = 1;
    rig.Run();
    EXPECT_EQ(rig.Host.Labels, std::vector<std::string>{"0 min"});
    EXPECT_EQ(rig.Ws->MAnzWieder, 0);
    EXPECT_TRUE(rig.Ws->MessList.empty());
}

TEST(MeasurementRun, ProgressCountsAcrossRepetitions) {
    // R = 2, P = 3: 1/6 .. 6/6; the first point's remaining time is for all six points.
    EXPECT_EQ(RunProgressText(1, 1, 2, 3, 20000, 0),
              "Messung: 1/6, Restdauer ca. 2 Min. (Letze Messung: 0 Spikes)");
    EXPECT_EQ(RunProgressText(3, 2, 2, 3, 20000, 7),
              "Messung: 6/6, Restdauer ca. 0 Min. (Letze Messung: 7 Spikes)");
    EXPECT_EQ(RunProgressText(2, 1, 2, 3, 60000, -1),
              "Messung: 2/6, Restdauer ca. 5 Min. (Letze Messung: -1 Spikes)");
}

// A spike stamped after the end of the window stays in the buffer for the next point.
TEST(CollectResponse, SpikesAfterTheEndEventBelongToTheNextPoint) {
    ScriptedRig rig;
    auto& ws = rig.Ws;
    auto& port = rig.Port;
    auto& clock = rig.Clock;
    auto& run = rig.Context;
    ws->HardwareChoice = HardwareDevice;
    ws->Measuring.Set(true);
    ws->PointParams = DefaultParams();
    ws->PointParams.MessWin1 = 15;

    auto event = [](int channel, std::uint16_t value) {
        const auto f = device::EncodeEvent(channel, value);
        return std::vector<std::uint8_t>(f.begin(), f.end());
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    port.ReceiveAt(clock.Ms + 50, join({event(6, 0x1401), event(11, 1), event(6, 0x0202),
                                        event(7, 0), event(6, 0x3203)}));
    EXPECT_EQ(CollectResponse(run), "20,1;258,2;");
    port.ReceiveAt(clock.Ms + 50, event(7, 0));
    EXPECT_EQ(CollectResponse(run), "50,3;");

    // The window's end later than one wait (a window closes late on an audio interface, or the
    // program was held up), and the next point's response read with it at once: the spike wait
    // under way must not take that response's first spike.
    port.ReceiveAt(clock.Ms + 150, join({event(7, 0), event(6, 0x1401), event(7, 0)}));
    EXPECT_EQ(CollectResponse(run), "");
    EXPECT_EQ(CollectResponse(run), "20,1;");
}

}  // namespace
}  // namespace kmx::engine
