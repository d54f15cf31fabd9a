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
    // A run that chooses its points (Points is then its most presentations, Repetitions 1): the
    // presentations it will still make, the one under way included, as it estimates them from
    // its progress. Negative for the plan, whose points left are counted.
    std::int64_t EstimatedLeft = -1;

    bool Estimated() const { return EstimatedLeft >= 0; }
    // Points not yet finished, the one under way included (or the estimate of them).
    std::int64_t PointsLeft() const;
    // The time still to go, in whole seconds (Mess1Dauer per point left).
    std::int64_t RemainingSeconds() const;
};

// The plan: three lines, "Punkt 3 von 40", "Wiederholung 1 von 2", "Restdauer ca. 1 min 12 s".
// A run that chooses its points: its activity, "Darbietung 30 von höchstens 2720" and the
// estimate "Restdauer geschätzt: etwa 4 min 10 s (nach dem bisherigen Verlauf)".
Text RunProgressDetail(const RunProgress& progress);

// A duration in whole seconds as "45 s", "12 min 05 s" or "2 h 07 min".
std::string DurationText(std::int64_t seconds);

}  // namespace kmx::engine
