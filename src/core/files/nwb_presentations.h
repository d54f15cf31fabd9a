#pragma once
// The measurement as the NWB export lays it out: every presentation (point x repetition) in the
// order the parameter file lists them, on one timeline from 0 s, with its stimulus and its spikes;
// and the words the file uses for the stimulus parameters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/stimulus_params.h"
#include "engine/workspace.h"
#include "files/signal_index.h"

namespace kmx::files::nwb {

// The parameters in words ("rise time (T1)") and as parts of column names ("rise").
extern const char* const ParamNames[engine::ParamsPerSine];
extern const char* const ParamColumns[engine::ParamsPerSine];

// True for one of the seven parameters of sine 0 or 1.
bool ValidParam(std::int32_t param, std::int32_t sine);
// The unit a parameter is shown in: "Hz", "dB" or "ms".
const char* UnitOf(std::int32_t param);
// Internal units (mHz, thousandths of a dB, ms) to Hz, dB, ms.
double Shown(std::int32_t param, double internal);
// The unit of a parameter in the file, and a value in it: frequency in Hz, level in dB SPL,
// times in seconds as every time in NWB.
const char* FileUnitOf(std::int32_t param);
double InFileUnit(std::int32_t param, double internal);
// "frequency of tone 1"; "an unknown parameter" for a number no parameter has.
std::string ParamPhrase(std::int32_t param, std::int32_t sine);
// The sweep in one sentence: "Kalomedrix measurement: frequency of tone 1 from ... to ... Hz,
// against level of tone 1 from ... to ... dB; 2 repetition(s)."
std::string SweepSentence(const engine::Workspace& ws);
// A parameter's value in a stimulus, internal units.
double Value(const engine::TStimulusParams& p, int param, int sine);

struct Presentation {
    int Repetition = 0;
    std::size_t Point = 0;
    engine::TStimulusParams Params;
    double StartMs = 0.0;
    double StopMs = 0.0;
    std::int64_t Spikes = 0;
    bool Failed = false;
};

struct Timeline {
    std::vector<Presentation> Presentations;
    // Every spike in seconds, presentation by presentation, ascending.
    std::vector<double> SpikeTimes;
    // What a damaged response held that the timeline could not take as it stood: pairs at a
    // negative (or no) time, dropped with their spikes, and responses whose pairs were out of
    // order, put in order.
    std::size_t DroppedPairs = 0;
    std::int64_t DroppedSpikes = 0;
    std::size_t ReorderedResponses = 0;
    // The presentations lie at their real times at the card, from a recorded signal's first
    // sample (those it does not hold after its end), rather than end to end.
    bool OnCardClock = false;
};

// The presentations of the lists, laid end to end from 0 s, each one stimulus cycle long (the
// longer tone's start delay + T1 + T2 + T3 + T4) or up to the end of the millisecond of its last
// spike; the n spikes of one millisecond spread evenly inside it (t + k/(n+1) ms). A damaged
// response never puts a spike outside its presentation: pairs at a negative time are dropped,
// pairs out of order are ordered (both counted for the notes). Nothing when
// the spikes would exceed MaxExportBytes (a damaged file claiming billions of them).
// With a recorded signal's index (and its length in samples), the presentations it holds lie at
// their real times at the card instead, from the signal's first sample; those it does not hold
// follow its end, end to end.
std::optional<Timeline> LayOutPresentations(const engine::Workspace& ws,
                                            const SignalIndex* signal = nullptr,
                                            std::uint64_t signalSamples = 0);

}  // namespace kmx::files::nwb
