#pragma once
// How the stimulus points were made: the sweep of the two axes and, when the measurement used
// one, the calibration table, as tables a reader finds without this program's manual.

#include "engine/workspace.h"
#include "files/nwb_builder.h"

namespace kmx::files::nwb {

// Adds the sweep table, and the calibration table when `calibrated`.
void AddStimulusTables(Builder& b, const engine::Workspace& ws, bool calibrated);

}  // namespace kmx::files::nwb
