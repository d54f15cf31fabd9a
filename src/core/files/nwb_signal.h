#pragma once
// The recorded signal of a run through the audio interface in an NWB file: acquisition/spike_input.

#include "files/nwb_builder.h"
#include "files/nwb_export.h"

namespace kmx::files::nwb {

// The signal as a TimeSeries, its 24-bit samples compressed in chunks. NWB's ElectricalSeries
// would also need the electrodes table and its links to an electrode group and the device; the
// TimeSeries says in its unit and conversion what a sample is: volts at the electrode when the
// input's volts at full scale and the amplifier's gain are known, else full-scale units.
void AddRecordedSignal(Builder& b, const NwbOptions::Signal& signal);

}  // namespace kmx::files::nwb
