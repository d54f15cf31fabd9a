#pragma once
// The recorded signal of a run through the audio interface: the spike input as one FLAC file
// (mono, 24 bits, the server's rate) beside the data file with the same stem ("Daten.KMX",
// "Daten.flac"), and the presentations' frames in a small tab-separated text beside it
// ("Daten.presentations.tsv"), so that a reader needs nothing of this program.
//
// The index: lines starting with "#" are the header ("# key<TAB>value": the first line
// "# Kalomedrix Signal v1.0", then the rate, the detector's settings, the full-scale level and,
// when the user gave them, the input's volts at full scale and the amplifier's gain), gaps
// ("# gap<TAB>first sample<TAB>samples": not recorded, zeros in the file) and the end ("# end
// <TAB>samples in the file<TAB>samples not recorded"); every other line after the column line is
// one presentation, in the order they were played. Sample numbers count from the file's first
// sample. A gap's zeros keep every later sample on the card's clock.
//
// A run cut off by a crash leaves an index without its end and a FLAC file readable up to the
// last frame written; the presentations listed are those whose window had ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "engine/audio_settings.h"
#include "engine/spike_detector.h"
#include "engine/workspace.h"

namespace kmx::files {

inline constexpr std::string_view SignalIndexHeading = "# Kalomedrix Signal v1.0";
inline constexpr std::string_view SignalColumns =
    "repetition\tpoint\tpoint_text\tstart_sample\tcycle_samples\tlatency_samples\textra_delay_"
    "ms\treplays\tspoiled_from\tspoiled_to";

struct SignalPresentation {
    int Repetition = 1;                 // as the run journal counts them
    std::size_t Point = 1;              // 1-based, in the order of the repetition
    std::string PointText;              // "X;Y" as in MessList
    engine::PresentationFrames Frames;  // in samples of the file
    int Replays = 0;                    // how often it was played again after an xrun
    // The samples the spoiled presentations before the clean one took, [from, to); 0, 0: none.
    std::uint64_t SpoiledFrom = 0, SpoiledTo = 0;

    friend bool operator==(const SignalPresentation&, const SignalPresentation&) = default;
};

struct SignalGap {
    std::uint64_t Sample = 0;
    std::uint64_t Samples = 0;
    friend bool operator==(const SignalGap&, const SignalGap&) = default;
};

struct SignalIndex {
    double SampleRate = 0.0;
    double SpikeThreshold = 0.5;
    double DeadTimeMs = 1.0;
    double FullScaleDb = 120.0;
    std::optional<double> VoltsAtFullScale;  // the input's volts for a full-scale sample
    std::optional<double> AmplifierGain;     // the amplifier's gain in front of it
    // When the data beside the signal were counted again from it ("kmx recount", "Alle neu
    // zählen"): the detector that gave their spikes. Nothing: the run's own above.
    std::optional<double> CountedThreshold;
    std::optional<double> CountedDeadTimeMs;
    std::vector<SignalPresentation> Presentations;
    std::vector<SignalGap> Gaps;
    // Written when the recording ended in order.
    std::optional<std::uint64_t> EndSamples;
    std::uint64_t LostSamples = 0;  // the gaps' total, from the end line
};

// The detector that gave the spikes of the data beside a signal.
struct SpikeDetection {
    double Threshold = 0.5;
    double DeadTimeMs = 1.0;
};
// The run's own detector, or the one the data were counted again with.
SpikeDetection DataDetection(const SignalIndex& index);

// The header a run through the audio interface begins its index with: the detector's settings,
// the full-scale level, and the input's volts and the gain when the user gave them (the rate is
// the server's, filled in when the recording starts).
SignalIndex SignalHeaderFor(const engine::AudioSettings& settings);

// The header lines and the column line, each ending in LF.
std::string SignalIndexHeader(const SignalIndex& index);
std::string SignalPresentationLine(const SignalPresentation& p);
std::string SignalGapLine(const SignalGap& gap);
std::string SignalEndLine(std::uint64_t samples, std::uint64_t lostSamples);

// The index from its text. Only whole lines (ending in LF) count: a line torn by a crash is left
// out. Nothing when the heading or the rate is missing.
std::optional<SignalIndex> ReadSignalIndex(std::string_view text);

// Where the signal of a data file or a run journal lies: the stem (without ".journal", then
// without the extension) with ".flac": "Daten.KMX" and "Daten.KMX.journal" give "Daten.flac",
// "kalomedrix-messung.journal" gives "kalomedrix-messung.flac".
std::string SignalPathFor(const std::string& dataOrJournalPath);
// The index beside a signal file: "Daten.flac" gives "Daten.presentations.tsv".
std::string SignalIndexPathFor(const std::string& signalPath);

// Where each presentation of the index lies in the data's lists: the i-th presentation of a
// point text is entry i of that point (repetition i of a run over a plan, the i-th presentation
// of an adaptive run's point). A presentation the lists do not have makes the signal another
// run's: the mismatch, named ("Das Signal passt nicht zu den Daten: ...").
struct SignalPlace {
    int Repetition = 1;
    std::size_t K = 0;  // 0-based, in MessList
};
struct SignalPlacement {
    std::vector<SignalPlace> Places;  // one per presentation of the index
    std::optional<Text> Mismatch;
};
SignalPlacement PlaceSignalPresentations(const engine::Workspace& ws, const SignalIndex& index);
// "Das Signal passt nicht zu den Daten: <what>".
Text SignalMismatch(Text what);
// The signal file against its index: another rate, or another length than its end line says.
std::optional<Text> SignalFileMismatch(const SignalIndex& index, double fileRate,
                                       std::uint64_t samples);

// How a recording went, and what the user is told of it at the run's end.
struct RecordingOutcome {
    bool Recorded = false;  // a recording was made (whole or in part)
    int OpenError = 0;      // the files could not be made: the system's reason
    double SampleRate = 0.0;
    std::uint64_t Samples = 0;      // in the file, gaps included
    std::uint64_t LostSamples = 0;  // not recorded (gaps)
    bool Failed = false;            // a write failed: the recording stopped there
    int SystemError = 0;            // its reason
    std::uint64_t FailedAtSample = 0;
};

// The lines the run's end shows: nothing for a whole recording; the milliseconds not recorded
// ("Signal: n ms nicht aufgezeichnet"); a recording that stopped or never began, and why.
std::vector<Text> RecordingMessages(const RecordingOutcome& outcome, const std::string& signalPath);

// The samples one millisecond-long stretch of signal holds, for the user's texts.
inline double SamplesToMs(std::uint64_t samples, double rate) {
    return rate > 0.0 ? static_cast<double>(samples) * 1000.0 / rate : 0.0;
}

}  // namespace kmx::files
