#pragma once
// The recorded signal of the data in memory for the timing window: the clicked point's rows,
// and "Alle neu zählen", the whole run counted again with the threshold the user dragged (the
// same recount as `kmx recount`).

#include <cstddef>

#include "app/main_commands.h"
#include "common/prompts.h"
#include "display/timing_form.h"
#include "engine/workspace.h"
#include "files/signal_file.h"

namespace kmx::app {

// The view of entry k of MessList: without a signal when the data have none, or one that does
// not fit them (a raster of spikes only, as ever). Its recount changes `ws` and tells the user
// what it did; a signal that turned out not to fit is refused with the mismatch named.
// The threshold line starts where the data were last counted. `ws`, `state`, `signalFiles` and
// `prompts` must outlive the view.
display::PointSignalView PointSignalFor(engine::Workspace& ws, MainState& state,
                                        files::SignalFiles& signalFiles, Prompts& prompts,
                                        std::size_t k);

}  // namespace kmx::app
