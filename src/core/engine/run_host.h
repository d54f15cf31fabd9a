#pragma once
// What a measurement run needs from its surroundings: the window (status bar, duration label,
// plot, stop box) or the command-line tool (standard error, SIGINT).

#include <string>

#include "common/text.h"
#include "engine/run_progress.h"

namespace kmx::engine {

// The status panels when no run is under way.
inline constexpr TextSource IdleProgressText = KMX_TR("engine", "Messung: -");
inline constexpr TextSource ReadyStatusText = KMX_TR("engine", "Status: Bereit");

class RunHost {
public:
    virtual ~RunHost() = default;
    // The stop box: while it is shown, confirming it clears the workspace's Measuring flag.
    virtual void ShowStopBox() = 0;
    virtual void CloseStopBox() = 0;
    // Status panel 0 (progress) or 1 (state), shown at once.
    virtual void SetStatus(int panel, const Text& text) = 0;
    // The duration label beside "ca. Dau.: ", shown at once.
    virtual void SetDurationLabel(const Text& text) = 0;
    virtual void RepaintPlot() = 0;
    // Where the run stands, shown beside the status texts (the window's stop box). Called at
    // every point, with the status text of panel 0.
    virtual void ShowProgress(const RunProgress&) {}
    // Called once per point, so a host whose stop box needs its event loop can serve it even when
    // no wait blocks (simulation). Cheap hosts throttle it themselves.
    virtual void Pump() {}
};

}  // namespace kmx::engine
