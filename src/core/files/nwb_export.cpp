/*
 * Turns a workspace into NWB content and writes it. NwbSessionFor settles the session start and
 * id. ExportNwb checks the options, asks before overwriting, builds the content with
 * NwbFileContent, has the HierarchicalWriter make the bytes and hands them to SafeWriteFile.
 * NwbFileContent lays out the presentation timeline first, because trials and units are both
 * placed on it, then adds the parts through one Builder. ReadRecordedSignal loads a signal file
 * into the integer samples NwbOptions::Signal holds.
 */
#include "files/nwb_export.h"

#include <cmath>
#include <filesystem>

#include "files/nwb_builder.h"
#include "files/nwb_frame.h"
#include "files/nwb_presentations.h"
#include "files/nwb_signal.h"
#include "files/nwb_stimulus_tables.h"
#include "files/nwb_trials.h"
#include "files/nwb_units.h"

namespace kmx::files {

std::optional<HierarchicalData> NwbFileContent(const engine::Workspace& ws,
                                               const NwbOptions& options, const NwbSession& session,
                                               const UuidSource& uuids) {
    const NwbOptions::Signal* signal = options.RecordedSignal;
    // With a recorded signal the layout takes its index and sample count; without one, only the
    // workspace.
    const auto timeline = signal != nullptr
                              ? nwb::LayOutPresentations(ws, &signal->Index, signal->Samples.size())
                              : nwb::LayOutPresentations(ws);
    // No layout gives no content, which ExportNwb reports as too large.
    if (!timeline) return std::nullopt;
    nwb::Builder b(uuids);
    nwb::AddFrame(b, ws, options, session, *timeline);
    if (signal != nullptr) nwb::AddRecordedSignal(b, *signal);
    // Worked out once, so trials and stimulus tables agree on whether the calibration is in the
    // file.
    const bool calibrated = nwb::CalibrationInFile(ws, options);
    nwb::AddTrials(b, ws, *timeline, calibrated);
    nwb::AddUnits(b, *timeline);
    nwb::AddStimulusTables(b, ws, calibrated);
    nwb::AddSchemaCache(b);
    return std::move(b.Data);
}

std::optional<NwbSession> NwbSessionFor(const NwbOptions& options, const std::string& sourceFile,
                                        std::chrono::system_clock::time_point now) {
    NwbSession session;
    session.SourceName = sourceFile;
    // Example: "/data/run7.par" gives "run7"; an empty source gives an empty id, which ExportNwb
    // later takes from the NWB file's name.
    session.SessionId = std::filesystem::path(sourceFile).stem().string();
    session.CreateDate = IsoDateTime(now);
    // A given start wins over the file time, and text that cannot be normalised gives nothing.
    if (options.SessionStart) {
        const auto start = NormalizedIsoDateTime(*options.SessionStart);
        if (!start) return std::nullopt;
        session.SessionStart = *start;
        session.StartOrigin = NwbSession::Origin::Given;
        return session;
    }
    std::error_code error;
    // The error_code overload does not throw; an unreadable time falls through to the export time
    // below.
    const auto modified = sourceFile.empty() ? std::filesystem::file_time_type{}
                                             : std::filesystem::last_write_time(sourceFile, error);
    if (!sourceFile.empty() && !error) {
        // file_clock converted to system_clock, then cast to the duration IsoDateTime takes.
        session.SessionStart =
            IsoDateTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                std::chrono::file_clock::to_sys(modified)));
        session.StartOrigin = NwbSession::Origin::FileTime;
    } else {
        // No usable file time: the start equals the creation date.
        session.SessionStart = session.CreateDate;
        session.StartOrigin = NwbSession::Origin::ExportTime;
    }
    return session;
}

Text NwbSessionStartMessage(const std::string& text) {
    return Text(KMX_TR("files",
                       "Der Sitzungsbeginn %1 ist kein Zeitpunkt nach ISO 8601 mit Zeitzone, wie "
                       "2024-03-01T09:30:00+01:00!"))
        .Arg(text);
}

FileDialogSpec NwbExportDialog() {
    return {KMX_TR("files", "Export als NWB-Datei"), "Daten", "nwb",
            KMX_TR("files", "NWB-Dateien (*.NWB)|*.nwb|Alle Dateien (*.*)|*.*"), "."};
}

bool ExportNwb(const engine::Workspace& ws, const std::string& sourceFile,
               const std::string& fileName, const NwbOptions& options, Prompts& prompts,
               FileOps& fileOps, HierarchicalWriter& writer, Overwrite overwrite,
               const UuidSource& uuids) {
    // NwbSessionFor fails only when a start was given, so dereferencing options.SessionStart below
    // holds.
    auto session = NwbSessionFor(options, sourceFile, std::chrono::system_clock::now());
    if (!session) {
        prompts.Message(CautionCaption, NwbSessionStartMessage(*options.SessionStart));
        return false;
    }
    if (options.RecordedSignal != nullptr) {
        const NwbOptions::Signal& signal = *options.RecordedSignal;
        // The file's rate and length are checked against the index first; the presentations are
        // placed only when those agree, and the first mismatch found is shown.
        std::optional<Text> mismatch =
            SignalFileMismatch(signal.Index, signal.FileRate, signal.Samples.size());
        if (!mismatch) mismatch = PlaceSignalPresentations(ws, signal.Index).Mismatch;
        if (mismatch) {
            prompts.Message(CautionCaption, *mismatch);
            return false;
        }
    }
    if (const auto fault = SubjectFormFault(options.Subject)) {
        prompts.Message(CautionCaption, *fault);
        return false;
    }
    // Missing DANDI fields refuse only with Dandi set; otherwise the file is written regardless.
    if (const auto missing = DandiMissing(options.Subject); options.Dandi && !missing.empty()) {
        prompts.Message(CautionCaption, DandiRefusalMessage(missing));
        return false;
    }
    if (session->SessionId.empty())
        session->SessionId = std::filesystem::path(fileName).stem().string();
    // Asked before building, so a declined overwrite builds nothing.
    if (!ExportConfirmed(fileName, prompts, overwrite)) return false;
    const auto content = NwbFileContent(ws, options, *session, uuids);
    std::string error;
    // The writer is not called when there is no content.
    const auto image = content ? writer.FileImage(*content, error) : std::nullopt;
    // An image larger than MaxExportBytes is not written even though the writer made it.
    if (!content || (image && image->size() > MaxExportBytes)) {
        ReportExportTooLarge(fileName, prompts);
        return false;
    }
    if (!image) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("files", "Kann %1 nicht als NWB-Datei anlegen: %2"))
                            .Arg(fileName)
                            .Arg(error));
        return false;
    }
    return SafeWriteFile(fileName, *image, fileOps, prompts);
}

bool ReadRecordedSignal(SignalFiles& signalFiles, const std::string& signalPath,
                        NwbOptions::Signal& signal, int& error) {
    error = 0;
    auto source = signalFiles.Open(signalPath, error);
    auto index = source ? signalFiles.ReadIndex(signalPath, error) : std::nullopt;
    // On failure error holds the failing step's reason and signal is left unchanged.
    if (!source || !index) return false;
    constexpr double FullScale = 8388608.0;  // 2^23: the 24-bit samples' full scale
    signal.Index = *index;
    signal.FileRate = source->SampleRate();
    signal.Samples.clear();
    std::vector<float> block(1 << 16);
    // Read returning 0 ends the loop.
    for (std::size_t n; (n = source->Read(block.data(), block.size())) > 0;)
        for (std::size_t i = 0; i < n; ++i)
            signal.Samples.push_back(static_cast<std::int32_t>(std::lrint(block[i] * FullScale)));
    return true;
}

}  // namespace kmx::files
