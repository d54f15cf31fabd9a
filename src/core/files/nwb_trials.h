#pragma once
// intervals/trials: one row per presentation, with its time, its stimulus and its spike count.

#include "engine/workspace.h"
#include "files/nwb_builder.h"
#include "files/nwb_presentations.h"

namespace kmx::files::nwb {

// Adds /intervals/trials; nothing when nothing was presented. calibrationInFile: the file holds
// the calibration table the levels were corrected with (see CalibrationInFile).
void AddTrials(Builder& b, const engine::Workspace& ws, const Timeline& timeline,
               bool calibrationInFile);

}  // namespace kmx::files::nwb
