#pragma once
// How the stimulus points were made: the sweep of the two axes and, when the measurement used
// one, the calibration table, as tables a reader finds without this program's manual.

#include <string>
#include <vector>

#include "engine/workspace.h"
#include "files/nwb_builder.h"

namespace kmx::files::nwb {

// Adds analysis/sweep, and analysis/calibration when `calibrated`.
void AddStimulusTables(Builder& b, const engine::Workspace& ws, bool calibrated);

// The keywords of the file: "auditory", "tuning curve" and the parameters the sweep steps.
std::vector<std::string> Keywords(const engine::Workspace& ws);

// The stimulus in words, for general/stimulus: the two tones, the sweep, the levels' meaning and
// where the tables are.
std::string StimulusWords(const engine::Workspace& ws, bool calibrated);

}  // namespace kmx::files::nwb
