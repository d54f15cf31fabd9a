/*
 * Runs an adaptive tuning measurement over a frequency-by-level grid, letting a TuningSearch
 * choose each cell to present instead of walking a fixed plan. The run first checks the repetition
 * text, the sweep axes, a grid of at least 3 by 3 and, on an audio interface, the output limits,
 * and refuses with a message otherwise. Each pass programs the next chosen cell while the current
 * one plays, so that choice never sees the current answer. Answers go back to the search, and a
 * stop withdraws both the playing and the queued cell. Every presentation lands in one list,
 * stored as repetition 1 of the workspace and the journal.
 */
#include "analysis/adaptive_run.h"

#include <algorithm>
#include <optional>

#include "common/number_text.h"
#include "common/prompts.h"
#include "common/text.h"
#include "device/frame.h"
#include "engine/audio_limits.h"
#include "engine/plan.h"
#include "engine/spike_list.h"

namespace kmx::analysis {

// True only when X is the frequency and Y the amplitude of sine 1 (index 0); any other axis or
// sine refuses the run.
bool IsAdaptiveSweep(const engine::Workspace& ws) {
    return ws.XWasBinIch == engine::Frequency && ws.XSinusNum == 0 &&
           ws.YWasBinIch == engine::Amplitude && ws.YSinusNum == 0;
}

Text AdaptiveSweepMessage() {
    return KMX_TR("analysis",
                  "Die adaptive Messung braucht als X die Frequenz und als Y die Amplitude von "
                  "Sinus 1!");
}

// n is the 1-based number of the presentation about to play, and budget is the search's Limit().
Text AdaptiveProgressText(std::size_t n, std::size_t budget, const Text& stage,
                          std::int32_t lastSpikeCount) {
    return Text(KMX_TR("analysis", "Adaptive Messung: %1 (höchstens %2), %3, zuletzt %4 Spikes"))
        .Arg(std::to_string(n))
        .Arg(std::to_string(budget))
        .Arg(stage)
        .Arg(std::to_string(lastSpikeCount));
}

engine::RunOutcome AdaptiveTuningRun(engine::RunContext& run, const TuningSearchSettings& tuning) {
    engine::Workspace& ws = run.Ws;
    engine::RunHost& host = run.Host;

    ws.Measuring.Set(true);
    host.ShowStopBox();
    host.SetStatus(1, KMX_TR("analysis", "Status: Adaptive Messung läuft"));
    ws.FailedPoints = 0;
    ws.PointFailed = false;
    ws.PrevPointFailed = false;

    auto finish = [&] { engine::ShowRunEnded(host); };
    // Every early exit goes through here, so the stop box and status are closed with the message
    // shown.
    auto refuse = [&](const Text& message) {
        run.Ask.Message(CautionCaption, message);
        finish();
        return engine::RunOutcome::Refused;
    };

    // The checked count (1 to MaxRepetitions) becomes the search's MaxPresentations, not a number
    // of passes; the workspace itself holds a single repetition.
    const auto repetitions = ParseInt32(ws.WiederholText);
    if (!repetitions || *repetitions < 1 || *repetitions > engine::MaxRepetitions)
        return refuse(KMX_TR("engine", "Bitte Wert bei Wiederholungen überprüfen (1-10)!"));
    if (!IsAdaptiveSweep(ws)) return refuse(AdaptiveSweepMessage());
    const engine::PlanAxes axes = engine::BuildPlanAxes(ws);
    if (axes.TooLarge) return refuse(engine::PlanTooLargeMessage());
    if (axes.X.size() < 3 || axes.Y.size() < 3)
        return refuse(KMX_TR("analysis",
                             "Die adaptive Messung braucht mindestens 3 Frequenzen und 3 Pegel!"));
    // Through an audio interface, every point of the grid must fit the output.
    if (ws.HardwareChoice == engine::HardwareDevice) {
        // With no playback output the limit check is skipped.
        if (const auto output = run.Link.Line().Playback()) {
            engine::PointList grid;
            for (double x : axes.X)
                for (double y : axes.Y) grid.push_back(engine::PointText(x, y));
            if (const auto fault =
                    engine::CheckAudioLimits(ws, grid, engine::LevelCorrectionOf(ws), *output))
                return refuse(engine::AudioLimitMessage(*fault));
        }
    }

    TuningSearchSettings settings = tuning;
    settings.Frequencies = axes.X.size();
    settings.LevelsDb.clear();
    // Y values are divided by 1000 for the search, so a Y of 40000 becomes 40.
    for (double y : axes.Y) settings.LevelsDb.push_back(y / 1000.0);
    settings.MaxPresentations = *repetitions;
    TuningSearch search(settings);
    auto pointText = [&](GridCell c) {
        return engine::PointText(axes.X[c.Frequency], axes.Y[c.Level]);
    };

    ws.SentParams = engine::UnknownParams();
    ws.MLogStimulus = ws.LogStimulusBox;
    engine::CopySweepToMeasured(ws);
    // Old results are cleared here, so the stores during and after the run hold only this run's
    // presentations.
    ws.MessList.clear();
    ws.MaxSpikeCount = 0;
    ws.MaxSpikeSum = 0;
    for (auto& list : ws.ErgList) list.clear();
    host.SetDurationLabel(
        Text(KMX_TR("analysis", "max. %1 min"))
            .Arg(std::to_string(engine::EstimateMinutes(1, search.Limit(), ws.Mess1Dauer))));
    ws.MParams = ws.Params;
    // All presentations, even repeats of one cell, go into ErgList[1] beside one MessList entry
    // each.
    ws.MAnzWieder = 1;
    if (run.Journal != nullptr) {
        run.Journal->RunStarted(ws);
        run.Journal->PointsArePresentations();
        run.Journal->RepetitionStarted(1);
    }

    std::vector<Presentation> presentations;
    std::int32_t lastSpikeCount = 0;
    // The online plot as the plan's run draws it: after the first presentation, then at most
    // about 20 times a second and never more than a sixth of the time (OnlinePlotIntervalMs).
    engine::OnlinePlotPace online(run.Link.TimeSource());
    const bool hardware = ws.HardwareChoice == engine::HardwareDevice;
    // The first cell is chosen before any pass starts; nullopt means the search has nothing to
    // present and the loop never runs.
    std::optional<GridCell> next = search.Next();
    // One pass from start to stop, as one repetition of the plan; a further pass only when an
    // answer that came in after the last choice asks for more.
    while (ws.Measuring && next) {
        engine::StartPass(run, engine::PointToParams(ws, pointText(*next)));

        GridCell current = *next;
        for (;;) {
            const Text activity = search.Activity();
            host.SetStatus(0, AdaptiveProgressText(presentations.size() + 1, search.Limit(),
                                                   search.StageName(), lastSpikeCount));
            engine::RunProgress progress{static_cast<std::int64_t>(presentations.size() + 1),
                                         static_cast<std::int64_t>(search.Limit()),
                                         1,
                                         1,
                                         ws.Mess1Dauer,
                                         activity,
                                         static_cast<std::int64_t>(search.EstimatedLeft())};
            host.ShowProgress(progress);
            host.Pump();
            const std::string text = pointText(current);
            ws.PointParams = engine::PointToParams(ws, text);

            // The next point is programmed while this one plays, right after its ready: it is
            // chosen without this point's answer.
            if (hardware) engine::AwaitReady(run);
            // On the device this comes after the current point's ready, so the stimulus programmed
            // below follows without a gap.
            next = ws.Measuring ? search.Next() : std::nullopt;
            if (next) {
                engine::ProgramStimulus(run, engine::PointToParams(ws, pointText(*next)));
            } else {
                // Without a next cell, the line is given a silent end in place of another
                // stimulus.
                engine::ProgramSilentEnd(run);
            }

            std::string response = engine::CollectResponse(run);
            if (!ws.Measuring) {
                // Stopped while it played: what came in is not the whole response.
                search.Withdraw(current);
                if (next) search.Withdraw(*next);
                next.reset();
                break;
            }
            // A failed point ("X") gives -1, and that value is passed to the search as the answer.
            lastSpikeCount = engine::SpikeCount(response);
            search.Answer(current, lastSpikeCount);
            presentations.push_back({text, std::move(response)});
            if (run.Journal != nullptr)
                run.Journal->PointMeasured(1, presentations.size(), text,
                                           presentations.back().SpikeList);
            if (ws.OnlineShow)
                online.Offer([&] {
                    // Each repaint stores every presentation so far, not only the newest one.
                    StorePresentations(ws, presentations);
                    host.RepaintPlot();
                });
            if (!next) break;
            current = *next;
        }

        engine::EndPass(run);
        // The search learns the pass ended, and a new pass starts only if answers that arrived
        // after its last choice ask for more.
        search.PassEnded();
        if (ws.Measuring) next = search.Next();
    }

    // Stored once more after the loop, so a stopped run keeps everything answered before the stop.
    StorePresentations(ws, presentations);
    if (run.Journal != nullptr) {
        run.Journal->RepetitionEnded(1);
        run.Journal->RunEnded();
    }
    host.RepaintPlot();
    // Measuring still set means the search ran out on its own, which counts as Completed;
    // otherwise the run was Stopped.
    const engine::RunOutcome outcome =
        ws.Measuring ? engine::RunOutcome::Completed : engine::RunOutcome::Stopped;
    finish();
    engine::ReportFailedPoints(run);
    return outcome;
}

}  // namespace kmx::analysis
