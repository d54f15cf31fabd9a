#pragma once
// The recorded signal of one measured point, as the timing window shows it beside the point's
// spikes: one row per entry of the point in the lists (repetition order, the rows of its
// raster), each the samples of that presentation's response, from the frame the device counts
// its first millisecond from.

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/workspace.h"
#include "files/signal_file.h"
#include "files/signal_index.h"

namespace kmx::files {

struct PointSignal {
    double SampleRate = 0.0;
    // One row per entry of the point; an empty row has no signal (the recording had ended, or
    // the index lists no presentation for it).
    std::vector<std::vector<float>> Rows;
    // The detector's settings the run counted with.
    double SpikeThreshold = 0.5;
    double DeadTimeMs = 1.0;
};

// The signal of entry k of MessList from `source` through `index`; nothing when the signal does
// not belong to the data (PlaceSignalPresentations) or has another rate than its index.
std::optional<PointSignal> ReadPointSignal(const engine::Workspace& ws, std::size_t k,
                                           const SignalIndex& index, SignalSource& source);

}  // namespace kmx::files
