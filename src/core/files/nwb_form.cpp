/*
 * Backs the NWB export form. Fill proposes a session start from NwbSessionFor's defaults, the host
 * lets the user edit the form, and Options checks it and turns it into NwbOptions. NwbExportClick
 * runs this after the save dialog and overwrite question, then calls ExportNwb. A start left equal
 * to the proposal is not passed on, so the export works out the default itself and its notes name
 * where it came from.
 */
#include "files/nwb_form.h"

namespace kmx::files {

void NwbForm::Fill(const NwbSession& defaults) {
    ProposedStart = defaults.SessionStart;
    ProposedOrigin = defaults.StartOrigin;
    // Only the start is reset; the other fields keep the last export's values.
    SessionStart = ProposedStart;
}

TextSource NwbForm::StartHint() const {
    return ProposedOrigin == NwbSession::Origin::FileTime ? NwbFileTimeHint : NwbExportTimeHint;
}

std::vector<TextSource> NwbForm::DandiMissing() const {
    return files::DandiMissing(Subject);
}

Text NwbForm::DandiHint() const {
    const auto missing = DandiMissing();
    if (missing.empty()) return Text(KMX_TR("files", "Bereit für das DANDI-Archiv."));
    return Text(KMX_TR("files",
                       "Für das DANDI-Archiv fehlt noch: %1. DANDI verlangt vom Versuchstier ID, "
                       "Geschlecht, Alter oder Geburtsdatum und Spezies; ohne sie sagt die Datei "
                       "in ihren Notizen, dass sie nicht bereit ist."))
        .Arg(NamesList(missing));
}

std::optional<NwbOptions> NwbForm::Options(Prompts& prompts) const {
    NwbOptions options;
    // An edited start is checked here but passed on as written; ExportNwb normalises it.
    if (SessionStart != ProposedStart) {
        if (!NormalizedIsoDateTime(SessionStart)) {
            prompts.Message(CautionCaption, NwbSessionStartMessage(SessionStart));
            return std::nullopt;
        }
        options.SessionStart = SessionStart;
    }
    if (const auto fault = SubjectFormFault(Subject)) {
        prompts.Message(CautionCaption, *fault);
        return std::nullopt;
    }
    options.Subject = Subject;
    options.Experimenter = Experimenter;
    options.Lab = Lab;
    options.Institution = Institution;
    return options;
}

bool NwbExportClick(const engine::Workspace& ws, const std::string& sourceFile,
                    std::optional<std::int32_t> measuredWith, NwbForm& form, Prompts& prompts,
                    Desktop& desktop, FileOps& fileOps, HierarchicalWriter& writer,
                    NwbFormHost& host, const NwbOptions::Signal* recordedSignal) {
    const auto fileName = desktop.SaveFileName(NwbExportDialog());
    if (!fileName) return false;
    if (desktop.FileExists(*fileName) &&
        !prompts.YesNo(KMX_TR("files", "Export"),
                       KMX_TR("files", "Achtung, Datei vorhanden, überschreiben?")))
        return false;
    // Empty options give no start, so NwbSessionFor cannot fail and the dereference holds.
    form.Fill(*NwbSessionFor({}, sourceFile, std::chrono::system_clock::now()));
    std::optional<NwbOptions> options;
    // A refused form shows its message and is opened again until it is valid or cancelled.
    while (!options) {
        if (!host.Edit(form)) return false;
        options = form.Options(prompts);
    }
    // The window's table is the one its runs applied.
    options->CalibrationKnown = true;
    options->MeasuredWith = measuredWith;
    options->RecordedSignal = recordedSignal;
    // Always, since the overwrite question was already asked above.
    return ExportNwb(ws, sourceFile, *fileName, *options, prompts, fileOps, writer,
                     Overwrite::Always);
}

}  // namespace kmx::files
