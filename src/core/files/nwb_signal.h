#pragma once
// The recorded signal of a run through the audio interface in an NWB file: acquisition/spike_input.

#include "files/nwb_builder.h"
#include "files/nwb_export.h"

namespace kmx::files::nwb {

// The signal, its 24-bit samples compressed in chunks. When the input's volts at full scale and
// the amplifier's gain are known, an ElectricalSeries in volts at the electrode, with the
// electrodes table of its one electrode, the electrode's group and the audio interface as the
// device that recorded it; else a TimeSeries in full-scale units of the input that says so.
void AddRecordedSignal(Builder& b, const NwbOptions::Signal& signal);

}  // namespace kmx::files::nwb
