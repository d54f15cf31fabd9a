#pragma once
// The NWB export: the measured data of a parameter file as a Neurodata Without Borders 2.7.0 file
// (HDF5), which archives such as DANDI take and current analysis tools read without knowing this
// program. Core decides what the file holds (NwbFileContent, plain values); the HDF5 library
// behind the HierarchicalWriter seam makes the bytes, and SafeWriteFile puts them in place.
//
// What the file holds, with NWB core types only (each part built in a file of its own:
// nwb_frame, nwb_presentations, nwb_trials, nwb_units, nwb_stimulus_tables):
// - the session: a new UUID as identifier, the comment as session_description (or a sentence
//   naming the sweep), the sweep in words as experiment_description and general/stimulus, the
//   data file's name as session_id, keywords, the session start (by default the parameter
//   file's modification time, said so in general/notes), the device, the subject and people when
//   given;
// - intervals/trials (TimeIntervals): one row per presentation (point x repetition) in the order
//   the file lists them (repetition by repetition, points in the point list's order), laid end to
//   end from 0 s, one stimulus cycle each (the parameter file holds no wall-clock times); columns
//   for the repetition, the point, both tones' seven parameters (frequency in Hz, level in dB SPL
//   as set, times in seconds), the counted phases, the spike count and whether the presentation
//   failed;
// - units (Units, one unit): every spike once on the same timeline, ascending and inside its
//   presentation; the n spikes of one millisecond slot are spread evenly inside it
//   (t + k/(n+1) ms), as the Spike 2 export does; obs_intervals cover the presentations that did
//   not fail;
// - analysis/sweep and, when the file uses one, analysis/calibration (DynamicTables): how the
//   stimulus points were made;
// - the NWB core 2.7.0 and hdmf-common 1.8.0 schema cached under /specifications.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/desktop.h"
#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/exports.h"
#include "files/hierarchical_data.h"
#include "files/nwb_subject.h"
#include "files/safe_write.h"
#include "files/signal_file.h"
#include "files/signal_index.h"

namespace kmx::files {

// What the user adds to the file (the options of `kmx export nwb` and the export's form).
struct NwbOptions {
    // The session start as the user wrote it (ISO 8601 with a time zone); nothing: the default.
    std::optional<std::string> SessionStart;
    NwbSubject Subject;
    std::string Experimenter;
    std::string Lab;
    std::string Institution;
    // The calibration table the file was measured with, as far as the caller knows it: true when
    // ws.Calibration is the table ("Kal. benutzen" applied it), false when the caller has none.
    bool CalibrationKnown = true;
    // Which device measured the data, when the caller knows it (the window after a run of its
    // own): engine::HardwareDevice or engine::SimulationMode. A parameter file does not say.
    std::optional<std::int32_t> MeasuredWith;
    // Refuse to write while a field the DANDI archive requires is missing (kmx export nwb
    // --dandi); otherwise such a file is written with a note that it is not ready for DANDI.
    bool Dandi = false;
    // The signal a run through the audio interface recorded, when there is one: it goes into
    // acquisition (in volts at the electrode when the index gives the input's volts at full scale
    // and the amplifier's gain, else in full-scale units), and the trials and spikes lie at their
    // real times at the card, from the signal's first sample.
    struct Signal {
        SignalIndex Index;
        double FileRate = 0.0;              // the signal file's own
        std::vector<std::int32_t> Samples;  // 24-bit, full scale 2^23
    };
    const Signal* RecordedSignal = nullptr;
};

// What the export decides about the session before it builds the file.
struct NwbSession {
    std::string SessionStart;  // ISO 8601 with a time zone
    // Where the start came from, for the notes: the user, the source file's modification time,
    // or (no file known) the time of the export.
    enum class Origin { Given, FileTime, ExportTime } StartOrigin = Origin::Given;
    std::string SourceName;  // the parameter file's name, or empty
    // session_id: the data file's name without its extension (the NWB file's when the data
    // were never saved).
    std::string SessionId;
    std::string CreateDate;  // ISO 8601, the time of the export
};

// New identifiers (UUID version 4 texts) for the file and each typed object in it.
using UuidSource = std::function<std::string()>;

// A random UUID version 4 from std::random_device: the workspace's random source repeats the same
// numbers after every program start (so that a shuffled plan can be repeated), which would give
// the same identifiers to different files.
std::string RandomUuid4();

// A point in time as ISO 8601 in UTC with whole seconds: "2024-03-01T09:00:00+00:00".
std::string IsoDateTime(std::chrono::system_clock::time_point time);

// A date and time the user wrote, in the form an NWB file stores: "YYYY-MM-DDThh:mm:ss" with
// optional fraction, then the zone as "+hh:mm" or "-hh:mm". Takes a blank for the "T", minutes
// without seconds, "Z" and "+hhmm"/"+hh" zones. Nothing when the text is no such time or has no
// time zone.
std::optional<std::string> NormalizedIsoDateTime(std::string_view text);

// A text of the parameter file as UTF-8: the bytes stand as they were read; text the program wrote
// is UTF-8 already and stays, any other bytes are the Windows code page 1252 the file's 8-bit
// text was written in by the original program.
std::string EightBitTextToUtf8(std::string_view bytes);

// The file's content; nothing when it would exceed MaxExportBytes (a damaged file claiming
// billions of spikes).
std::optional<HierarchicalData> NwbFileContent(const engine::Workspace& ws,
                                               const NwbOptions& options, const NwbSession& session,
                                               const UuidSource& uuids);

// The session for an export now: the given start (normalised), else the modification time of
// sourceFile, else `now`. Nothing when the given start is no ISO 8601 time with a zone.
std::optional<NwbSession> NwbSessionFor(const NwbOptions& options, const std::string& sourceFile,
                                        std::chrono::system_clock::time_point now);

// The message for a session start that is not a time with a zone (caption "Achtung").
Text NwbSessionStartMessage(const std::string& text);

// The save dialog of "NWB".
FileDialogSpec NwbExportDialog();

// The recorded signal at signalPath with its index, as the export takes it (24-bit integers).
// False with the reason in error (0: no signal of this program).
bool ReadRecordedSignal(SignalFiles& signalFiles, const std::string& signalPath,
                        NwbOptions::Signal& signal, int& error);

// Writes the NWB file through SafeWriteFile. sourceFile is the parameter file the data came from
// (its modification time is the default session start), empty when there is none. With
// Overwrite::Ask an existing file is replaced only after "Achtung, Datei vorhanden,
// überschreiben?" (caption "Export") was answered Yes. True when the file was written.
bool ExportNwb(const engine::Workspace& ws, const std::string& sourceFile,
               const std::string& fileName, const NwbOptions& options, Prompts& prompts,
               FileOps& fileOps, HierarchicalWriter& writer, Overwrite overwrite = Overwrite::Ask,
               const UuidSource& uuids = RandomUuid4);

}  // namespace kmx::files
