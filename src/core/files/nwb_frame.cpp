#include "files/nwb_frame.h"

#include <filesystem>

#include "files/nwb_schema_cache.h"

namespace kmx::files::nwb {

namespace {

constexpr const char* NwbVersion = "2.7.0";

std::string FileNameOnly(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

bool CalibrationInFile(const engine::Workspace& ws, const NwbOptions& options) {
    return ws.CalibUse && options.CalibrationKnown && ws.Calibration.CalibCount > 0;
}

void AddFrame(Builder& b, const engine::Workspace& ws, const NwbOptions& options,
              const NwbSession& session, const Timeline& timeline) {
    b.AddGroup("/", b.Typed("core", "NWBFile",
                            {{"nwb_version", std::string(NwbVersion)},
                             {".specloc", ObjectReference{"/specifications"}}}));
    b.AddTexts("/file_create_date", {session.CreateDate});
    b.AddText("/identifier", b.NewId());
    const std::string comment = EightBitTextToUtf8(ws.Comment);
    b.AddText("/session_description", comment.empty() ? SweepSentence(ws) : comment);
    b.AddText("/session_start_time", session.SessionStart);
    b.AddText("/timestamps_reference_time", session.SessionStart);
    for (const char* g : {"/acquisition", "/analysis", "/processing", "/stimulus",
                          "/stimulus/presentation", "/stimulus/templates", "/general"})
        b.AddGroup(g);

    // general: notes, people, device, subject.
    std::string notes = "Exported by Kalomedrix";
    if (!session.SourceName.empty()) notes += " from " + FileNameOnly(session.SourceName);
    notes +=
        ". The parameter file holds no wall-clock times: the trials lie end to end from 0 s, "
        "one stimulus cycle each, in the order the file lists them.";
    if (session.StartOrigin == NwbSession::Origin::FileTime)
        notes +=
            " The session start time defaulted to the modification time of the parameter "
            "file " +
            FileNameOnly(session.SourceName) +
            ", which holds no time of the "
            "measurement itself.";
    else if (session.StartOrigin == NwbSession::Origin::ExportTime)
        notes +=
            " The session start time defaulted to the time of this export: no parameter "
            "file's modification time was at hand.";
    if (ws.CalibUse && !CalibrationInFile(ws, options))
        notes +=
            " The measurement applied a calibration table (\"Kal. benutzen\"), which the "
            "export was not given; the levels are those set before its correction.";
    if (timeline.Presentations.empty()) notes += " The parameter file holds no measured data.";
    b.AddText("/general/notes", notes);
    if (!options.Experimenter.empty())
        b.AddTexts("/general/experimenter", {EightBitTextToUtf8(options.Experimenter)});
    if (!options.Lab.empty()) b.AddText("/general/lab", EightBitTextToUtf8(options.Lab));
    if (!options.Institution.empty())
        b.AddText("/general/institution", EightBitTextToUtf8(options.Institution));
    b.AddGroup("/general/devices");
    if (options.MeasuredWith == engine::SimulationMode)
        b.AddGroup("/general/devices/Simulation",
                   b.Typed("core", "Device",
                           {{"description", std::string("The program's simulation of the device: "
                                                        "made-up responses, no animal.")}}));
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
    if (!options.SubjectId.empty() || !options.Species.empty()) {
        b.AddGroup("/general/subject", b.Typed("core", "Subject"));
        if (!options.SubjectId.empty())
            b.AddText("/general/subject/subject_id", EightBitTextToUtf8(options.SubjectId));
        if (!options.Species.empty())
            b.AddText("/general/subject/species", EightBitTextToUtf8(options.Species));
    }
}

void AddSchemaCache(Builder& b) {
    b.AddGroup("/specifications");
    for (const auto& cached : CachedSchemaTexts()) {
        const std::string path = "/specifications/" + std::string(cached.Path);
        b.AddGroups(path.substr(0, path.rfind('/')));
        b.AddText(path, std::string(cached.Json));
    }
}

}  // namespace kmx::files::nwb
