#pragma once
// The frame of an NWB file: the root with its version and the session (identifier, description,
// start, creation date), the standard groups, general/ (notes, people, the device, the subject)
// and the schema cached under /specifications.

#include "engine/workspace.h"
#include "files/nwb_builder.h"
#include "files/nwb_export.h"
#include "files/nwb_presentations.h"

namespace kmx::files::nwb {

// True when the file holds the calibration table the measurement applied (see NwbOptions).
bool CalibrationInFile(const engine::Workspace& ws, const NwbOptions& options);

// The root and general/.
void AddFrame(Builder& b, const engine::Workspace& ws, const NwbOptions& options,
              const NwbSession& session, const Timeline& timeline);

// The NWB core and hdmf-common schema under /specifications, as NWB writers cache them.
void AddSchemaCache(Builder& b);

}  // namespace kmx::files::nwb
