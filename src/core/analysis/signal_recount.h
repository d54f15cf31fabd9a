#pragma once
// Counting the spikes of a recorded run again, from its signal, with another threshold or dead
// time: the device's own rule (engine/spike_detector.h) over the whole signal as the device heard
// it, each presentation's spikes placed as the device places them, and only those in the counted
// phases kept, as the run keeps them. A presentation whose signal is missing (the recording
// ended before its window did) or spoiled (its window touches a gap) keeps its recorded spikes
// and is named; a failed point ("X") stays failed.
//
// The i-th presentation of a point text in the index is entry i of that point: repetition i of a
// run over a plan, the i-th presentation of an adaptive run's point. A signal that does not
// belong to the data (another rate or length, presentations the data do not have) is refused
// with the mismatch named, and nothing is changed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/workspace.h"
#include "files/signal_file.h"
#include "files/signal_index.h"

namespace kmx::analysis {

struct RecountSettings {
    double SpikeThreshold = 0.5;
    double DeadTimeMs = 1.0;
};

struct RecountOutcome {
    // Set when the signal does not belong to the data; nothing was changed then.
    std::optional<Text> Mismatch;
    int Recounted = 0;
    // "repetition r, point text" of each entry that kept its recorded spikes.
    std::vector<std::string> Kept;
    // Of those, the ones whose signal was missing or spoiled (the rest had no presentation in
    // the index: points measured after the recording stopped).
    int Spoiled = 0;
};

// Recounts every entry of the workspace's lists that the index covers; the maxima follow.
RecountOutcome RecountSignal(engine::Workspace& ws, const files::SignalIndex& index,
                             files::SignalSource& signal, const RecountSettings& settings);

// What the user reads afterwards: "n Darbietungen neu gezählt" and, when any kept theirs, which.
Text RecountSummary(const RecountOutcome& outcome);

// The response of one presentation from the spike frames heard (sorted), as the run writes it.
std::string ResponseOfPresentation(const engine::TStimulusParams& point,
                                   const std::vector<std::uint64_t>& spikeFrames,
                                   const engine::PresentationFrames& frames, double sampleRate);

// The stimulus of a measured point: the measured stimulus with the point text's two values.
engine::TStimulusParams MeasuredPointParams(const engine::Workspace& ws,
                                            const std::string& pointText);

}  // namespace kmx::analysis
