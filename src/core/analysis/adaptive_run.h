#pragma once
// The adaptive tuning run: a frequency x level map measured point by point as the tuning search
// (tuning_search.h) chooses, within the device protocol of the fixed plan, so that CF,
// threshold and Q10 come from a fraction of the full map's presentations.
//
// The result is an ordinary parameter and data file. MessList holds every point presented, once,
// ordered by how often it was presented (most first, then in the order of the first
// presentation); ErgList[r] holds the r-th presentation of the first points of MessList, as many
// as were presented at least r times; MAnzWieder is the largest number of presentations. Every
// ErgList[r] is thus a leading part of MessList, the shape a run stopped in repetition r leaves,
// which every reader of the file reads as "not measured" beyond its end. Points never presented
// are not in the file.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/tuning_search.h"
#include "common/text.h"
#include "engine/measurement_run.h"

namespace kmx::analysis {

// X the frequency and Y the level of sine 1: the only sweep the adaptive run measures.
bool IsAdaptiveSweep(const engine::Workspace& ws);
// Why another sweep is refused (caption "Achtung").
Text AdaptiveSweepMessage();

// The run's presentations and how its lists hold them (engine/workspace.h): the recovery of its
// journal lays them out the same way.
using engine::Presentation;
using engine::StorePresentations;

// The adaptive run of "Adaptiv" and `kmx run --adaptive`. Refused, with a message, for a bad
// repetition count (the most presentations of one point, 1-10), a sweep that is not a
// frequency/level map of sine 1, fewer than 3 x 3 points, a plan too large or, through an
// audio interface, a point of the grid its output cannot play. Presentations
// stop at TuningSearch::Limit(): a twentieth of the full map (points x repetitions), at least
// 100. A point whose response was still
// being collected when the run was stopped is not kept.
engine::RunOutcome AdaptiveTuningRun(engine::RunContext& run,
                                     const TuningSearchSettings& tuning = {});

// The status bar's text of presentation n: what the stage is in a word or two (the stop box
// says more), short enough for the status bar's first panel in every language.
Text AdaptiveProgressText(std::size_t n, std::size_t budget, const Text& stage,
                          std::int32_t lastSpikeCount);

}  // namespace kmx::analysis
