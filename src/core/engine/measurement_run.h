#pragma once
// The measurement run: every point of the plan, every repetition, programmed one point ahead,
// played, and its response collected into the result lists.

#include <algorithm>
#include <string>

#include "common/clock.h"
#include "common/prompts.h"
#include "device/device_link.h"
#include "engine/run_host.h"
#include "engine/run_recorder.h"
#include "engine/stimulus_commands.h"
#include "engine/workspace.h"

namespace kmx::engine {

// Everything a run works with besides the workspace. The link is used only in hardware mode
// (HardwareChoice 0); in simulation it is never touched.
struct RunContext {
    Workspace& Ws;
    RunHost& Host;
    Prompts& Ask;
    device::DeviceLink& Link;
    // The run journal, when the run is to be recorded so that a crash costs at most one point.
    RunRecorder* Journal = nullptr;
    // The stamp of the acknowledgement that ended the last programming (below 0: it sent no
    // command, and the device's repeat plays the unchanged point). A ready stamped before it
    // came before the device had that point (AwaitReady).
    double ProgrammedAt = -1.0;
    // Presentations the device played again because the run came late, thrown away.
    int Discarded = 0;
};

// The level correction the workspace's options and calibration table give.
engine::LevelCorrection LevelCorrectionOf(const Workspace& ws);

// Programs one point: the changed parameters go out, each acknowledged, in hardware mode; only
// the level range is tested in simulation. Updates SentParams, PointFailed and FailedPoints.
void ProgramStimulus(RunContext& run, const TStimulusParams& point);

// The SpikeList of the point whose response is due (PointParams).
std::string CollectResponse(RunContext& run);

enum class RunOutcome {
    // a bad repetition count, a plan too large or, through an audio interface, a point its
    // output cannot play: nothing was measured or changed
    Refused,
    Completed,  // every point of every repetition
    Stopped,    // the stop box was confirmed; what was measured is kept
};

// With "Onli. Anzeige" the plot is repainted after the first point, then after a point only when
// OnlinePlotIntervalMs have passed since the last online repaint ended (at most about 20 repaints
// a second, however fast the points come) and at least OnlinePlotGapFactor times as long as that
// repaint took (a large map, slow to draw, is drawn less often: repainting takes at most about a
// sixth of a fast run's time); and always once more when the run ends, so the final picture is
// complete.
inline constexpr double OnlinePlotIntervalMs = 50.0;
inline constexpr double OnlinePlotGapFactor = 5.0;

// Paces the online plot as above: Offer calls draw when a repaint is due and times it.
class OnlinePlotPace {
public:
    explicit OnlinePlotPace(Clock& time) : Time(time) {}
    template <typename Draw>
    void Offer(Draw&& draw) {
        if (Drawn && (Time.NowDays() - LastDays) * 86400000.0 <
                         std::max(OnlinePlotIntervalMs, OnlinePlotGapFactor * LastMs))
            return;
        const double started = Time.NowDays();
        draw();
        Drawn = true;
        LastDays = Time.NowDays();
        LastMs = (LastDays - started) * 86400000.0;
    }

private:
    Clock& Time;
    bool Drawn = false;  // once drawn: when the last repaint ended, and how long it took
    double LastDays = 0.0;
    double LastMs = 0.0;
};

// The steps of a pass through the points, shared by every kind of run:
// - StartPass programs the first point and, in hardware mode, starts it: events left from
//   before (a stop acknowledgement that came after the previous run was stopped, a ready sent
//   after its last point) are dropped first, so they are not taken for its acknowledgements;
//   then the start is acknowledged and the first window awaited.
// - ProgramSilentEnd, after the last point: the point playing (PointParams) is programmed again
//   with both start delays at 5 s, so the hardware stays silent while its response is
//   collected. This programming never counts as a failure.
// - EndPass: in hardware mode, the stop and its acknowledgement.
// - AwaitWhileMeasuring waits for an event of the channel for as long as the run is not
//   stopped; after a stop the wait is not even begun.
void StartPass(RunContext& run, const TStimulusParams& first);
void ProgramSilentEnd(RunContext& run);
void EndPass(RunContext& run);
void AwaitWhileMeasuring(RunContext& run, int channel);
// Waits, while the run goes on, for the ready of the point programmed last. A device left
// without a new point past its repeat time plays the point before once more; its ready then
// comes before the acknowledgement of the new point's commands. That presentation is taken and
// thrown away (its spikes are the point before's, not this one's), and the wait goes on.
void AwaitReady(RunContext& run);

// "Starten": runs the whole measurement and returns when it has ended or was stopped.
RunOutcome StartenButClick(RunContext& run);

// The end of every kind of run: the status bar back to idle and ready, the stop box closed.
void ShowRunEnded(RunHost& host);
// After a run: the number of points whose level was out of range, when there were any.
void ReportFailedPoints(RunContext& run);

// The status text of point k (1-based) of repetition r.
Text RunProgressText(int k, int r, int repetitions, std::size_t points, double mess1DauerMs,
                     int lastSpikeCount);

}  // namespace kmx::engine
