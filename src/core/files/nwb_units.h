#pragma once
// units: the one unit the device counts spikes of, on the trials' timeline.

#include "files/nwb_builder.h"
#include "files/nwb_presentations.h"

namespace kmx::files::nwb {

// Adds /units (its spike_times and obs_intervals); nothing when nothing was presented.
void AddUnits(Builder& b, const Timeline& timeline);

}  // namespace kmx::files::nwb
