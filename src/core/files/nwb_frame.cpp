/*
 * Writes the outer frame of an NWB file through a Builder. It adds the root group typed as
 * NWBFile, with its version and a reference to /specifications, then the session's identifier,
 * description, start time and creation date. It also adds the empty standard groups, and general/
 * with notes, people, one device and the subject. AddFrame builds the free-text notes from the
 * session, the laid-out timeline and the options. AddSchemaCache separately stores the cached
 * schema JSON under /specifications, the path the root's .specloc reference names. Text from the
 * workspace and options is converted from eight-bit text to UTF-8 before it is stored.
 */
#include "files/nwb_frame.h"

#include <filesystem>

#include "files/nwb_schema_cache.h"
#include "files/nwb_stimulus_tables.h"

namespace kmx::files::nwb {

namespace {

// Stored as the root group's nwb_version attribute.
constexpr const char* NwbVersion = "2.7.0";

// Drops the directories so the notes name the parameter file alone: "/data/run/a.par" gives
// "a.par", and an empty path gives an empty string.
std::string FileNameOnly(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

bool CalibrationInFile(const engine::Workspace& ws, const NwbOptions& options) {
    // All three must hold: the measurement used a calibration, the caller says the table is known,
    // and the table has at least one entry. A known but empty table counts as not in the file.
    return ws.CalibUse && options.CalibrationKnown && ws.Calibration.CalibCount > 0;
}

namespace {

// A subject's text as the file stores it, in UTF-8.
void AddSubjectText(Builder& b, const char* name, const std::string& text) {
    // Empty text adds no dataset, so fields the user left blank leave nothing behind.
    if (!text.empty()) b.AddText(std::string("/general/subject/") + name, EightBitTextToUtf8(text));
}

void AddSubject(Builder& b, const NwbSubject& subject, const std::string& sessionStart) {
    // An empty subject adds no Subject group at all, rather than a group with no fields.
    if (subject.Empty()) return;
    b.AddGroup("/general/subject", b.Typed("core", "Subject"));
    AddSubjectText(b, "subject_id", TrimmedText(subject.SubjectId));
    AddSubjectText(b, "species", TrimmedText(subject.Species));
    AddSubjectText(b, "sex", UpperCaseText(subject.Sex));
    const std::string age = UpperCaseText(subject.Age);
    if (!age.empty()) {
        const std::string reference = TrimmedText(subject.AgeReference);
        b.AddText("/general/subject/age", age);
        // The attribute is attached to the dataset AddText just appended, so nothing may be added
        // between these two calls. A blank reference is stored as "birth".
        b.Data.Datasets.back().Attributes.push_back(
            {"reference", reference.empty() ? std::string("birth") : reference});
    }
    // A date alone is taken as midnight in the zone of the session start.
    const std::string zone = sessionStart.size() >= 6 ? sessionStart.substr(sessionStart.size() - 6)
                                                      : std::string("+00:00");
    // The zone is the last six characters of the session start, such as "+02:00" at the end of an
    // ISO 8601 time. A start shorter than six characters falls back to "+00:00". A date of birth
    // the normalizer returns nothing for is left out.
    if (const auto birth = NormalizedDateOfBirth(TrimmedText(subject.DateOfBirth), zone))
        b.AddText("/general/subject/date_of_birth", *birth);
    AddSubjectText(b, "description", TrimmedText(subject.Description));
    AddSubjectText(b, "strain", TrimmedText(subject.Strain));
    AddSubjectText(b, "genotype", TrimmedText(subject.Genotype));
    AddSubjectText(b, "weight", TrimmedText(subject.Weight));
}

// Builds the notes in a fixed order: the source file, how the trials are timed, how the start time
// was chosen, calibration, empty data, damage counts, and what the DANDI archive would still need.
// Each part opens with a space or a period so the parts join into running prose.
std::string Notes(const engine::Workspace& ws, const NwbOptions& options, const NwbSession& session,
                  const Timeline& timeline) {
    std::string notes = "Exported by Kalomedrix";
    if (!session.SourceName.empty()) notes += " from " + FileNameOnly(session.SourceName);
    // Exactly one of the two timing sentences is written, chosen by whether the timeline placed
    // the trials on the card's clock.
    if (timeline.OnCardClock)
        notes +=
            ". A run through the audio interface: the trials lie at their real times at the "
            "card, in seconds from the first sample of the recorded signal "
            "(acquisition/spike_input).";
    else
        notes +=
            ". The parameter file holds no wall-clock times: the trials lie end to end from 0 "
            "s, one stimulus cycle each, in the order the file lists them.";
    // Only the two fallback origins add a sentence. A start time taken from anywhere else is not
    // explained.
    if (session.StartOrigin == NwbSession::Origin::FileTime)
        notes +=
            " The session start time defaulted to the modification time of the parameter "
            "file " +
            FileNameOnly(session.SourceName) + ", which holds no time of the measurement itself.";
    else if (session.StartOrigin == NwbSession::Origin::ExportTime)
        notes +=
            " The session start time defaulted to the time of this export: no parameter "
            "file's modification time was at hand.";
    // Written only when a calibration was used but CalibrationInFile is false: the table was not
    // given, or it is empty.
    if (ws.CalibUse && !CalibrationInFile(ws, options))
        notes +=
            " The measurement applied a calibration table (\"Kal. benutzen\"), which the "
            "export was not given; the levels are those set, the table's corrections unknown.";
    if (timeline.Presentations.empty()) notes += " The parameter file holds no measured data.";
    // Singular or plural follows the pair count alone. With DroppedPairs 1 and DroppedSpikes 3 the
    // sentence reads "1 response entry ... with 3 spike(s), was left out".
    if (timeline.DroppedPairs > 0) {
        const bool one = timeline.DroppedPairs == 1;
        notes += " The parameter file is damaged: " + std::to_string(timeline.DroppedPairs) +
                 (one ? " response entry" : " response entries") +
                 " at a negative time or at no time, with " +
                 std::to_string(timeline.DroppedSpikes) + " spike(s), " + (one ? "was" : "were") +
                 " left out, as no spike lies before its presentation.";
    }
    if (timeline.ReorderedResponses > 0)
        notes += " The parameter file is damaged: the spikes of " +
                 std::to_string(timeline.ReorderedResponses) +
                 " response(s) were not in the order of their times and were put in order.";
    const auto missing = DandiMissing(options.Subject);
    if (!missing.empty()) {
        std::string names;
        // Any name other than the three checked maps to "age or date_of_birth". Missing subject_id
        // and age thus read "subject_id, age or date_of_birth".
        for (std::size_t i = 0; i < missing.size(); ++i)
            names += (i == 0 ? "" : ", ") +
                     std::string(missing[i] == NwbSubjectIdName ? "subject_id"
                                 : missing[i] == NwbSexName     ? "sex"
                                 : missing[i] == NwbSpeciesName ? "species"
                                                                : "age or "
                                                                  "date_of_birth");
        notes += " Not ready for the DANDI archive, which requires the subject's " + names + ".";
    }
    return notes;
}

}  // namespace

// Each parent group is added before its children: the root first, /general before its entries,
// /general/devices before the device. The subject comes last and takes its time zone from the
// session start.
void AddFrame(Builder& b, const engine::Workspace& ws, const NwbOptions& options,
              const NwbSession& session, const Timeline& timeline) {
    b.AddGroup("/", b.Typed("core", "NWBFile",
                            {{"nwb_version", std::string(NwbVersion)},
                             {".specloc", ObjectReference{"/specifications"}}}));
    // file_create_date is written as a list of texts, here holding the one date of this export.
    b.AddTexts("/file_create_date", {session.CreateDate});
    b.AddText("/identifier", b.NewId());
    const std::string comment = EightBitTextToUtf8(ws.Comment);
    const std::string sweep = SweepSentence(ws);
    // An empty workspace comment falls back to the sweep sentence, which always holds text, so
    // session_description is never empty.
    b.AddText("/session_description", comment.empty() ? sweep : comment);
    b.AddText("/session_start_time", session.SessionStart);
    // Timestamps are referenced to the session start itself, so every trial and spike time in
    // seconds counts from that moment.
    b.AddText("/timestamps_reference_time", session.SessionStart);
    // The standard groups are created even when this export puts nothing in them.
    for (const char* g : {"/acquisition", "/analysis", "/processing", "/stimulus",
                          "/stimulus/presentation", "/stimulus/templates", "/general"})
        b.AddGroup(g);

    if (!session.SessionId.empty())
        b.AddText("/general/session_id", EightBitTextToUtf8(session.SessionId));
    b.AddText("/general/experiment_description", sweep);
    b.AddTexts("/general/keywords", Keywords(ws));
    // The stimulus words mention the calibration table only when it is in the file.
    b.AddText("/general/stimulus", StimulusWords(ws, CalibrationInFile(ws, options)));
    b.AddText("/general/notes", Notes(ws, options, session, timeline));
    if (!options.Experimenter.empty())
        b.AddTexts("/general/experimenter", {EightBitTextToUtf8(options.Experimenter)});
    if (!options.Lab.empty()) b.AddText("/general/lab", EightBitTextToUtf8(options.Lab));
    if (!options.Institution.empty())
        b.AddText("/general/institution", EightBitTextToUtf8(options.Institution));
    b.AddGroup("/general/devices");
    // There are three device cases: the program's simulation; a run that recorded a signal through
    // the audio interface; otherwise the serial-line device. The serial-line device gets an added
    // caveat when MeasuredWith is zero, meaning the parameter file did not say which source was
    // used.
    if (options.MeasuredWith == engine::SimulationMode)
        b.AddGroup("/general/devices/Simulation",
                   b.Typed("core", "Device",
                           {{"description", std::string("The program's simulation of the device: "
                                                        "made-up responses, no animal.")}}));
    else if (options.RecordedSignal != nullptr)
        // Only a run through the audio interface records a signal.
        b.AddGroup("/general/devices/Kalomedrix V1.0",
                   b.Typed("core", "Device",
                           {{"description",
                             std::string("Two-tone stimulus generator and spike counter, here the "
                                         "Kalomedrix software's device in software on an audio "
                                         "interface (JACK), which also recorded the electrode's "
                                         "signal (device \"Audio interface\").")}}));
    else
        b.AddGroup(
            "/general/devices/Kalomedrix V1.0",
            b.Typed("core", "Device",
                    {{"description",
                      std::string("Two-tone stimulus generator and spike counter on a serial line, "
                                  "driven by the Kalomedrix software.") +
                          (options.MeasuredWith ? ""
                                                : " The parameter file does not record whether "
                                                  "the data came from this device or from the "
                                                  "program's simulation (\"Simulation\").")}}));
    AddSubject(b, options.Subject, session.SessionStart);
}

// Each cached path, such as "core/2.7.0/nwb.base", becomes a dataset under /specifications.
void AddSchemaCache(Builder& b) {
    b.AddGroup("/specifications");
    for (const auto& cached : CachedSchemaTexts()) {
        const std::string path = "/specifications/" + std::string(cached.Path);
        // AddGroups creates the whole chain of groups up to the last slash, here
        // /specifications/core/2.7.0, before the JSON text is stored under it.
        b.AddGroups(path.substr(0, path.rfind('/')));
        b.AddText(path, std::string(cached.Json));
    }
}

}  // namespace kmx::files::nwb
