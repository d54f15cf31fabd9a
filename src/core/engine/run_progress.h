#pragma once
// Where a run stands: the point under way, the repetition, and the time still to go. The window
// shows it in the stop box, so a run of hours never looks hung.

#include <cstdint>
#include <string>

#include "common/text.h"

namespace kmx::engine {

struct RunProgress {
    std::int64_t Point = 0;   // 1-based, within the repetition
    std::int64_t Points = 0;  // points of one repetition
    int Repetition = 0;       // 1-based
    int Repetitions = 0;
    double Mess1DauerMs = 0.0;  // the duration of one point the estimate works with
    // What a run that chooses its points is doing (the first line shown); empty for the plan.
    Text Activity = {};

    // Points not yet finished, the one under way included.
    std::int64_t PointsLeft() const;
    // The estimated time still to go, in whole seconds (Mess1Dauer per point left).
    std::int64_t RemainingSeconds() const;
};

// Three lines: "Punkt 3 von 40", "Wiederholung 1 von 2", "Restdauer ca. 1 min 12 s".
Text RunProgressDetail(const RunProgress& progress);

// A duration in whole seconds as "45 s", "12 min 05 s" or "2 h 07 min".
std::string DurationText(std::int64_t seconds);

}  // namespace kmx::engine
