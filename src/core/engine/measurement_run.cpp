/*
 * Runs a measurement over the plan's points, repetition after repetition, and turns each point's
 * device events into a response text. StartenButClick checks the repetition count, the plan and
 * the audio limits before it changes any stored result, then runs passes. Each pass starts with
 * StartPass, then, for each point, programs the next point while the current one plays, waits for
 * its ready and collects its response, and ends with EndPass. Every wait depends on ws.Measuring,
 * so a stop ends each loop at its next check. RunContext.ProgrammedAt links ProgramStimulus to
 * AwaitReady.
 */
#include "engine/measurement_run.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "common/number_text.h"
#include "device/frame.h"
#include "engine/audio_limits.h"
#include "engine/calibration_table.h"
#include "engine/plan.h"
#include "engine/response_acquisition.h"
#include "engine/spike_list.h"

namespace kmx::engine {

namespace {

// The start delays of the record programmed after the last point: the hardware then plays
// silence while the last response is collected.
constexpr double kFinalStartDelayMs = 5000.0;

bool HardwareMode(const Workspace& ws) {
    return ws.HardwareChoice == HardwareDevice;
}

// Drains every time-base event now queued into the table, so the spikes taken next are stamped
// against the newest time bases.
void AbsorbTimeBases(RunContext& run, TimeBaseTable& table) {
    while (run.Ws.Measuring && run.Link.CountEvents(device::ChannelTimeBase) > 0) {
        if (auto e = run.Link.WaitForEventWithTime(device::ChannelTimeBase))
            table.Add(e->Stamp, e->Value);
    }
}

// Returns nullopt only when the run is stopped; until then it keeps waiting.
std::optional<device::TimedEvent> AwaitWithTime(RunContext& run, int channel) {
    while (run.Ws.Measuring) {
        if (auto e = run.Link.WaitForEventWithTime(channel)) return e;
    }
    return std::nullopt;
}

// Builds the response from the spikes of the point whose window is open, with point set to
// PointParams.
std::string CollectFromDevice(RunContext& run) {
    std::string response;
    TimeBaseTable table(run.Link.ClockNow() - 0.5);
    const TStimulusParams& point = run.Ws.PointParams;

    std::optional<double> endStamp;
    // Each pass waits once for the window end. If it has not come, the pass takes at most one
    // spike that arrived before any queued window end.
    while (run.Ws.Measuring) {  // loop A: until the end of the response window
        if (auto end = run.Link.WaitForEventWithTime(device::ChannelWindowEnd)) {
            endStamp = end->Stamp;
            break;
        }
        AbsorbTimeBases(run, table);
        // Only a spike that came before the window's end: when the end comes during this wait
        // (a window that closes late, a program held up), the next point's spikes may have come
        // with it, and they belong to the next point.
        if (auto spike =
                run.Link.WaitForEventBefore(device::ChannelSpike, device::ChannelWindowEnd)) {
            AbsorbTimeBases(run, table);
            ProcessSpikeEvent(point, table, spike->Value, spike->Stamp, response);
        }
    }
    // Loop B runs only when the end event came. When the run is stopped, endStamp stays empty and
    // the response holds what loop A gathered.
    if (endStamp) {  // loop B: spikes stamped after the end event stay for the next point
        AbsorbTimeBases(run, table);
        // CountEventsUpTo bounds the loop by the end's stamp, so a spike stamped later stays
        // queued for the next point.
        while (run.Ws.Measuring && run.Link.CountEventsUpTo(device::ChannelSpike, *endStamp) > 0) {
            auto spike = run.Link.WaitForEventUpTo(device::ChannelSpike, *endStamp);
            AbsorbTimeBases(run, table);
            if (spike) ProcessSpikeEvent(point, table, spike->Value, spike->Stamp, response);
        }
    }
    return response;
}

}  // namespace

engine::LevelCorrection LevelCorrectionOf(const Workspace& ws) {
    return [&ws](double freqHz) {
        return engine::CalibCorrection(ws.Calibration, ws.CalibUse, freqHz);
    };
}

// In hardware mode, waits for one acknowledgement per command in order, so commands never overlap.
void ProgramStimulus(RunContext& run, const TStimulusParams& point) {
    Workspace& ws = run.Ws;
    const engine::LevelCorrection correction = LevelCorrectionOf(ws);
    if (ws.HardwareChoice == HardwareDevice) {
        TStimulusParams working;
        const auto commands = engine::HardwareStimulusCommands(ws, point, correction, working);
        // Stays at -1 when commands is empty or no acknowledgement arrives before a stop.
        // AwaitReady then accepts any ready stamped above -1.
        run.ProgrammedAt = -1.0;
        for (const auto& command : commands) {
            run.Link.SendCommand(command.Channel, command.Value);
            if (const auto ack = AwaitWithTime(run, device::ChannelAck))
                run.ProgrammedAt = ack->Stamp;
        }
        // The working copy, not point, becomes SentParams, because HardwareStimulusCommands fills
        // it with what was actually sent.
        ws.SentParams = working;
    } else if (ws.HardwareChoice == SimulationMode) {
        engine::SimulateStimulusProgramming(ws, point, correction);
    } else {
        // In any other mode nothing is programmed; the point is only recorded as sent.
        ws.SentParams = point;
    }
}

// Outside hardware and simulation mode the response starts empty and FinishResponse still receives
// it.
std::string CollectResponse(RunContext& run) {
    Workspace& ws = run.Ws;
    std::string response;
    if (ws.HardwareChoice == HardwareDevice)
        response = CollectFromDevice(run);
    else if (ws.HardwareChoice == SimulationMode)
        response = SimulatedResponse(ws.Random);
    return FinishResponse(ws, std::move(response));
}

Text RunProgressText(int k, int r, int repetitions, std::size_t points, double mess1DauerMs,
                     int lastSpikeCount) {
    const auto p = static_cast<std::int64_t>(points);
    const std::int64_t total = static_cast<std::int64_t>(repetitions) * p;
    // Points finished before this one. With p=10, r=2 and k=3, done is 12 and the text shows point
    // 13. With 3 repetitions, total is 30, so 18 points at 1000 ms give 0.3 min, which RoundToInt
    // turns into 0.
    const std::int64_t done = p * (r - 1) + k - 1;
    const std::int64_t restMin =
        RoundToInt(static_cast<double>(total - done) * mess1DauerMs / 60.0 / 1000.0);
    return Text(
               KMX_TR("engine", "Messung: %1/%2, Restdauer ca. %3 Min. (Letze Messung: %4 Spikes)"))
        .Arg(std::to_string(k + p * (r - 1)))
        .Arg(std::to_string(total))
        .Arg(std::to_string(restMin))
        .Arg(std::to_string(lastSpikeCount));
}

RunOutcome StartenButClick(RunContext& run) {
    Workspace& ws = run.Ws;
    RunHost& host = run.Host;

    ws.Measuring.Set(true);
    host.ShowStopBox();
    host.SetStatus(1, KMX_TR("engine", "Status: Messung läuft"));

    const auto repetitionsText = ParseInt32(ws.WiederholText);
    ws.FailedPoints = 0;
    ws.PointFailed = false;
    ws.PrevPointFailed = false;

    auto finish = [&] { ShowRunEnded(host); };

    // A refusal here leaves the stop box closed through finish and changes no result.
    if (!repetitionsText || *repetitionsText < 1 || *repetitionsText > MaxRepetitions) {
        run.Ask.Message(CautionCaption,
                        KMX_TR("engine", "Bitte Wert bei Wiederholungen überprüfen (1-10)!"));
        finish();
        return RunOutcome::Refused;
    }
    const int repetitions = *repetitionsText;

    // The plan is built before anything is touched: a refused plan leaves the stored results
    // and their description as they were.
    Plan plan = BuildPlan(ws);
    if (plan.TooLarge) {
        run.Ask.Message(CautionCaption, PlanTooLargeMessage());
        finish();
        return RunOutcome::Refused;
    }
    // Through an audio interface, every point must fit the output before anything is played.
    if (HardwareMode(ws)) {
        if (const auto output = run.Link.Line().Playback()) {
            if (const auto fault =
                    CheckAudioLimits(ws, plan.Points, LevelCorrectionOf(ws), *output)) {
                run.Ask.Message(CautionCaption, AudioLimitMessage(*fault));
                finish();
                return RunOutcome::Refused;
            }
        }
    }
    const PointList& points = plan.Points;
    const std::size_t p = points.size();

    // SentParams starts unknown, so the first programming of the run sends every parameter.
    ws.SentParams = UnknownParams();
    ws.MLogStimulus = ws.LogStimulusBox;
    CopySweepToMeasured(ws);

    ws.MessList.clear();
    ws.MaxSpikeCount = 0;
    ws.MaxSpikeSum = 0;
    host.SetDurationLabel(DurationMinutesText(EstimateMinutes(repetitions, p, ws.Mess1Dauer)));
    ws.MParams = ws.Params;
    for (auto& list : ws.ErgList) list.clear();
    int lastSpikeCount = 0;
    if (run.Journal != nullptr) run.Journal->RunStarted(ws);
    OnlinePlotPace online(run.Link.TimeSource());

    const bool hardware = HardwareMode(ws);
    // With an empty plan no pass runs, Measuring stays true and the outcome is Completed.
    for (int r = 1; ws.Measuring && r <= repetitions && p > 0; ++r) {
        auto& results = ws.ErgList[static_cast<std::size_t>(r)];
        results.clear();
        // The first point is programmed and started here. The loop below programs points[k], one
        // ahead of the point that is playing.
        StartPass(run, PointToParams(ws, points[0]));
        ws.MAnzWieder = r;
        if (run.Journal != nullptr) run.Journal->RepetitionStarted(r);

        for (std::size_t k = 1; k <= p && ws.Measuring; ++k) {
            host.SetStatus(0, RunProgressText(static_cast<int>(k), r, repetitions, p, ws.Mess1Dauer,
                                              lastSpikeCount));
            host.ShowProgress({static_cast<std::int64_t>(k), static_cast<std::int64_t>(p), r,
                               repetitions, ws.Mess1Dauer});
            host.Pump();
            ws.PointParams = PointToParams(ws, points[k - 1]);

            // While point k plays, point k+1 is programmed. After the last point, ProgramSilentEnd
            // keeps the hardware quiet while its response is collected.
            if (k < p) {
                const TStimulusParams next = PointToParams(ws, points[k]);
                if (hardware) AwaitReady(run);
                ProgramStimulus(run, next);
            } else {
                if (hardware) AwaitReady(run);
                ProgramSilentEnd(run);
            }

            std::string response = CollectResponse(run);
            const std::int32_t count = SpikeCount(response);
            lastSpikeCount = count;
            ws.MaxSpikeCount = std::max(ws.MaxSpikeCount, count);
            results.push_back(std::move(response));

            std::int64_t sum = 0;
            // Adds this point's spike counts over every repetition so far; a repetition whose list
            // is shorter than k is skipped.
            for (int rr = 1; rr <= r; ++rr) {
                const auto& list = ws.ErgList[static_cast<std::size_t>(rr)];
                if (k - 1 < list.size()) sum += SpikeCount(list[k - 1]);
            }
            // The sum is 64-bit and is clamped to INT32_MAX before it is stored in the 32-bit
            // maximum.
            if (sum > ws.MaxSpikeSum)
                ws.MaxSpikeSum = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));

            // Only the first repetition records the points, so MessList holds each point once, in
            // the order measured.
            if (r == 1) ws.MessList.push_back(points[k - 1]);
            if (run.Journal != nullptr)
                run.Journal->PointMeasured(r, k, points[k - 1], results.back());
            if (ws.OnlineShow) online.Offer([&] { host.RepaintPlot(); });
        }
        if (run.Journal != nullptr) run.Journal->RepetitionEnded(r);
        EndPass(run);
    }

    if (run.Journal != nullptr) run.Journal->RunEnded();
    host.RepaintPlot();
    // Measuring is still true only when no stop came, which means every point of every repetition
    // was measured.
    const RunOutcome outcome = ws.Measuring ? RunOutcome::Completed : RunOutcome::Stopped;
    finish();
    ReportFailedPoints(run);
    return outcome;
}

void AwaitWhileMeasuring(RunContext& run, int channel) {
    while (run.Ws.Measuring && !run.Link.WaitForEvent(channel)) {
    }
}

// A ready stamped at or before ProgrammedAt belongs to a repeat of the previous point. Its
// response is collected to clear its spikes, then discarded, and the wait goes on.
void AwaitReady(RunContext& run) {
    for (;;) {
        const auto ready = AwaitWithTime(run, device::ChannelReady);
        if (!ready || ready->Stamp > run.ProgrammedAt) return;
        (void)CollectFromDevice(run);
        ++run.Discarded;
        if (run.Journal != nullptr) run.Journal->PresentationDiscarded();
    }
}

void StartPass(RunContext& run, const TStimulusParams& first) {
    Workspace& ws = run.Ws;
    const bool hardware = HardwareMode(ws);
    // Drops the events queued before programming, so a late stop acknowledgement is not taken for
    // this programming's acknowledgement.
    if (hardware) run.Link.ClearEvents();
    ProgramStimulus(run, first);
    // Set after the first point is programmed, so PrevPointFailed holds the failure state that
    // point's programming left.
    ws.PrevPointFailed = ws.PointFailed;
    ws.PointFailed = false;
    if (hardware) {
        // Cleared again before the start, so only events that follow the start command can answer
        // the two waits below.
        run.Link.ClearEvents();
        run.Link.SendCommand(device::ChannelStart, 0);
        AwaitWhileMeasuring(run, device::ChannelAck);
        AwaitWhileMeasuring(run, device::ChannelWindowEnd);
    }
}

void ProgramSilentEnd(RunContext& run) {
    Workspace& ws = run.Ws;
    TStimulusParams last = ws.PointParams;
    last.Value[ParamIndex(StartDelay, 0)] = kFinalStartDelayMs;
    last.Value[ParamIndex(StartDelay, 1)] = kFinalStartDelayMs;
    const std::int32_t failedBefore = ws.FailedPoints;
    ProgramStimulus(run, last);
    // Restores the count that ProgramStimulus may have raised, so the silent end never counts as a
    // failed point.
    ws.FailedPoints = failedBefore;
    ws.PointFailed = false;
}

// In simulation no stop is sent.
void EndPass(RunContext& run) {
    if (!HardwareMode(run.Ws)) return;
    run.Link.SendCommand(device::ChannelStop, 0);
    AwaitWhileMeasuring(run, device::ChannelAck);
}

void ShowRunEnded(RunHost& host) {
    host.SetStatus(0, IdleProgressText);
    host.SetStatus(1, ReadyStatusText);
    host.CloseStopBox();
}

// Shows nothing when no point failed.
void ReportFailedPoints(RunContext& run) {
    if (run.Ws.FailedPoints <= 0) return;
    run.Ask.Message(KMX_TR("engine", "Fehlmessungen!"),
                    Text(KMX_TR("engine",
                                "Achtung, insgesamt %1 Messungen \raußerhalb des "
                                "Amplitudenbereichs!"))
                        .Arg(std::to_string(run.Ws.FailedPoints)));
}

}  // namespace kmx::engine
