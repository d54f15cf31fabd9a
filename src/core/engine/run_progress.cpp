/*
 * Works out how much of a run remains and turns it into the stop box's text. PointsLeft returns
 * either the adaptive run's own estimate or the planned points counted from the current repetition
 * and point. RemainingSeconds multiplies that by the per-point duration. RunProgressDetail formats
 * the result with DurationText.
 */
#include "engine/run_progress.h"

#include <algorithm>
#include <cmath>

namespace kmx::engine {

namespace {

std::string TwoDigits(std::int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::int64_t RunProgress::PointsLeft() const {
    if (Estimated()) return EstimatedLeft;
    const std::int64_t total = Points * Repetitions;
    // With 40 points and 2 repetitions, repetition 2 point 3 gives 40 + 2 = 42 done of 80, so 38
    // are left, the one under way included.
    const std::int64_t done = Points * (Repetition - 1) + Point - 1;
    return std::max<std::int64_t>(0, total - done);
}

std::int64_t RunProgress::RemainingSeconds() const {
    const double ms = static_cast<double>(PointsLeft()) * Mess1DauerMs;
    // A Mess1Dauer from a damaged file may be anything; the text must still be a number.
    if (!(ms > 0.0)) return 0;
    // Caps huge products at 1e12 s so that llround's result fits in int64.
    if (ms > 1e15) return static_cast<std::int64_t>(1e12);
    return static_cast<std::int64_t>(std::llround(ms / 1000.0));
}

std::string DurationText(std::int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    const std::int64_t minutes = seconds / 60;
    // 725 s gives "12 min 05 s"; 7620 s is 127 minutes, shown as "2 h 07 min".
    if (minutes < 60) return std::to_string(minutes) + " min " + TwoDigits(seconds % 60) + " s";
    return std::to_string(minutes / 60) + " h " + TwoDigits(minutes % 60) + " min";
}

Text RunProgressDetail(const RunProgress& progress) {
    if (progress.Estimated())
        return Text(KMX_TR("engine",
                           "%1\nDarbietung %2 von höchstens %3\nRestdauer geschätzt: etwa %4 "
                           "(nach dem bisherigen Verlauf)"))
            .Arg(progress.Activity)
            .Arg(std::to_string(progress.Point))
            .Arg(std::to_string(progress.Points))
            .Arg(DurationText(progress.RemainingSeconds()));
    Text detail =
        Text(KMX_TR("engine", "Punkt %1 von %2\nWiederholung %3 von %4\nRestdauer ca. %5"))
            .Arg(std::to_string(progress.Point))
            .Arg(std::to_string(progress.Points))
            .Arg(std::to_string(progress.Repetition))
            .Arg(std::to_string(progress.Repetitions))
            .Arg(DurationText(progress.RemainingSeconds()));
    if (progress.Activity.SourcePattern().empty()) return detail;
    // A run that chooses its points says first what it is doing.
    return Text(KMX_TR("engine", "%1\n%2")).Arg(progress.Activity).Arg(std::move(detail));
}

}  // namespace kmx::engine
