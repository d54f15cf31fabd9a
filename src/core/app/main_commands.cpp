/*
 * Carries out the main window's commands. Most handlers take a file name from a dialog built by
 * the spec functions here and then load, save or export through the file and calibration code; a
 * cancelled dialog ends the handler with false and touches nothing. MainState records whether the
 * measured data are saved and which files belong to them: loading and saving clear Unsaved,
 * RunEnded sets it, and MayClose asks about it. A saved parameter file gets its recorded signal
 * copied beside it, and the copy's target is derived from DataFileName, so that name is set first.
 */
#include "app/main_commands.h"

#include <cctype>
#include <string_view>

#include "analysis/tuning_analysis.h"
#include "calibration/calibration_file.h"
#include "common/number_text.h"
#include "display/response_plot.h"
#include "files/exports.h"
#include "files/line_source.h"
#include "files/parameter_file.h"
#include "kmx_version.h"
#include "params/generators.h"

namespace kmx::app {

namespace {

// Shared by KalibSave and KalibLoad; each filter holds pairs of a description and a pattern,
// separated by '|'.
constexpr TextSource CalibFilter =
    KMX_TR("app", "Kalomedrix Kalibrierung (*.cal)|*.cal|Alle Dateien (*.*)|*.*");
constexpr TextSource AxisCaption = KMX_TR("app", "Achsen Sonderfunktion");

// Strips blanks at both ends, so " -12 " becomes "-12" and an entry of only blanks becomes empty.
// The cast to unsigned char keeps std::isspace defined for characters above 127.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The Y offset as typed: a whole number with an optional sign; blanks around it are allowed and
// an empty entry is 0. Anything else keeps the offset the plot has now: a typing slip must not
// move every label of the Y axis.
std::int32_t YOffsetEntry(const std::string& entry, std::int32_t current) {
    const std::string_view text = Trimmed(entry);
    // This includes an entry of only blanks, which trims to empty.
    if (text.empty()) return 0;
    return ParseInt32(text).value_or(current);
}

// The question with the state it changes; a carriage return alone (character 13) separates them.
Text WithCurrentState(TextSource question, bool on) {
    // %1 takes the question and %2 the current Ja/Nein.
    return Text(KMX_TR("app", "%1\rAktuell: %2"))
        .Arg(question)
        .Arg(on ? KMX_TR("app", "Ja") : KMX_TR("app", "Nein"));
}

}  // namespace

// Proposes the name the last save returned, since Speichern1Click passes state.ParameterFileName.
FileDialogSpec SaveDialogKMX(const std::string& fileName) {
    return {KMX_TR("app", "Parameter Speichern"), fileName, "KMX",
            KMX_TR("app", "Kalomedrix Dateien (*.KMX)|*.KMX|Alle Dateien (*.*)|*.*"), "."};
}

FileDialogSpec OpenDialog1() {
    return {KMX_TR("app", "Parameter laden"), "unnamed", "kmx",
            KMX_TR("app", "Kalomedrix Dateien|*.kmx|Alle Dateien|*.*"), "."};
}

FileDialogSpec SaveDialogMTX() {
    return {KMX_TR("app", "Export als Matlabdatei"), "Daten", "mtx",
            KMX_TR("app", "Matlab ASCII (*.MTX)|*.mtx|Alle Dateien (*.*)|*.*"), "."};
}

FileDialogSpec SaveDialogTXT() {
    return {KMX_TR("app", "Export als reine ASCII Datei"), "Daten", ".txt",
            KMX_TR("app", "Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*"), "."};
}

FileDialogSpec SaveDialogSpik() {
    return {KMX_TR("app", "Spike 2 Export"), "Spike2", "SPK",
            KMX_TR("app", "Spike 2 Import (*.SPK)|*.spk|Alle Dateien (*.*)|*.*"), "."};
}

FileDialogSpec KalibSave() {
    return {KMX_TR("app", "Kalibrierung speichern"), "", ".CAL", CalibFilter, "."};
}

FileDialogSpec KalibLoad() {
    return {KMX_TR("app", "Kalibrierung Laden"), "", ".Cal", CalibFilter, "."};
}

// Defaults are set first, and Default.KMX and Default.CAL are then loaded over them; their
// outcomes are not checked. SentParams is set to unknown last, after loading, so that nothing
// loaded counts as already sent.
void StartUp(engine::Workspace& ws, Prompts& prompts) {
    ws.ComPort = "COM1:";
    ws.HardwareChoice = engine::SimulationMode;
    ws.MessList.clear();
    for (auto& list : ws.ErgList) list.clear();
    engine::ResetToDefaults(ws);
    files::LoadParameterFile(ws, "Default.KMX", prompts);
    calibration::LoadCalibration(ws.Calibration, "Default.CAL", prompts);
    ws.SentParams = engine::UnknownParams();
}

// A fresh set of defaults counts as saved, with no data file, signal or recount belonging to it.
// ParameterFileName is kept, so the next save still proposes it.
void ToolButton1Click(engine::Workspace& ws, MainState& state) {
    engine::ResetToDefaults(ws);
    state.Unsaved = false;
    state.DataFileName.clear();
    state.SignalFileName.clear();
    state.SignalRecorded = false;
    state.CountedThreshold.reset();
}

// Returns false only for a cancelled dialog; a refused file still returns true, because
// LoadChosenFile decides what changes.
bool ToolButton4Click(engine::Workspace& ws, MainState& state, Prompts& prompts, Desktop& desktop) {
    const auto fileName = desktop.OpenFileName(OpenDialog1());
    if (!fileName) return false;
    LoadChosenFile(ws, state, prompts, *fileName);
    return true;
}

void LoadChosenFile(engine::Workspace& ws, MainState& state, Prompts& prompts,
                    const std::string& fileName) {
    // Only a whole file replaces what is in memory; after a refused or broken file the measured
    // data are still the ones not yet saved.
    if (files::LoadParameterFile(ws, fileName, prompts) == files::LoadOutcome::Loaded) {
        state.Unsaved = false;
        state.DataFileName = fileName;
        // A signal beside the file is the data's own (a recount checks that it fits).
        state.SignalFileName = files::SignalPathFor(fileName);
        state.SignalRecorded = false;
        state.CountedThreshold.reset();
    }
}

// Compares the last four characters without regard to case: "a.kmx" gives ".KMX" and true, while
// "kmx" is too short and gives false.
bool IsParameterFileName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ext = fileName.substr(fileName.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".KMX";
}

// ParameterFileName takes the outcome's name even when nothing was written, so the next dialog
// proposes it. The return reports the parameter file only: a signal that could not be kept does
// not make it false.
bool Speichern1Click(const engine::Workspace& ws, MainState& state, Prompts& prompts,
                     Desktop& desktop, files::FileOps& fileOps, files::SignalFiles* signalFiles) {
    const auto fileName = desktop.SaveFileName(SaveDialogKMX(state.ParameterFileName));
    if (!fileName) return false;
    const files::SaveOutcome outcome = files::SaveParameterFile(ws, *fileName, prompts, fileOps);
    state.ParameterFileName = outcome.FileName;
    if (outcome.Written) {
        state.Unsaved = false;
        // This must come before SaveSignalBeside, which derives the signal's target from
        // DataFileName.
        state.DataFileName = outcome.FileName;
        if (signalFiles != nullptr) SaveSignalBeside(state, prompts, *signalFiles);
    }
    return outcome.Written;
}

// Returns true when the data's signal lies beside the data file afterwards, and false when the
// data are kept without one. Each way of losing a recorded signal is reported through
// withoutSignal.
bool SaveSignalBeside(MainState& state, Prompts& prompts, files::SignalFiles& signalFiles) {
    const std::string target = files::SignalPathFor(state.DataFileName);
    const std::string source = state.SignalFileName;
    const auto withoutSignal = [&](Text why) {
        prompts.Message(CautionCaption, KMX_TR("app",
                                               "Die Daten wurden ohne ihr aufgezeichnetes Signal "
                                               "gespeichert: %1")
                                            .Arg(std::move(why)));
        return false;
    };
    if (source.empty() || !signalFiles.Exists(source)) {
        // Data read from a file without a signal beside it have none to keep.
        if (!state.SignalRecorded || source.empty()) {
            state.SignalFileName = target;
            state.SignalRecorded = false;
            return false;
        }
        // A signal recorded in this run whose file has vanished is reported.
        return withoutSignal(KMX_TR("app", "%1 gibt es nicht mehr.").Arg(source));
    }
    // Data counted again keep that detector in the index beside them.
    std::optional<files::SpikeDetection> counted;
    // The recount's threshold goes with the dead time from the source's index; when the index
    // cannot be read, 1.0 is used, and the read error is not reported.
    if (state.CountedThreshold) {
        int error = 0;
        const auto index = signalFiles.ReadIndex(source, error);
        counted = files::SpikeDetection{*state.CountedThreshold,
                                        index ? files::DataDetection(*index).DeadTimeMs : 1.0};
    }
    const bool same = signalFiles.Same(source, target);
    // Here the signal already lies at its target. With a recount, Copy still runs on the same
    // path, so the index takes the new detector.
    if (same && !counted) return true;
    // An existing file other than the source is replaced only after a yes; a no leaves it as it
    // was and the data are kept without a signal.
    if (!same && signalFiles.Exists(target) &&
        !prompts.YesNo(KMX_TR("app", "Signal"),
                       KMX_TR("app", "Die Signaldatei %1 gibt es schon. Ersetzen?").Arg(target)))
        return withoutSignal(KMX_TR("app", "%1 blieb unverändert.").Arg(target));
    int error = 0;
    if (!signalFiles.Copy(source, target, error, counted))
        return withoutSignal(KMX_TR("app", "%1 konnte nicht geschrieben werden (%2).")
                                 .Arg(target)
                                 .Arg(error != 0
                                          ? Text(files::ErrorText(error))
                                          : Text(KMX_TR("app", "kein Signal dieses Programms"))));
    // SignalRecorded keeps its value; only the signal's path follows the data file.
    state.SignalFileName = target;
    return true;
}

bool MatlabASCII1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                       files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(SaveDialogMTX());
    // Short-circuit evaluation means a cancelled dialog never calls the export, and the result is
    // true only when the export reports success.
    return fileName && files::ExportMatlab(ws, *fileName, prompts, fileOps);
}

bool ReinesASCII1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                       files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(SaveDialogTXT());
    return fileName && files::ExportPlain(ws, *fileName, prompts, fileOps);
}

bool Spike2Import1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                        files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(SaveDialogSpik());
    return fileName && files::ExportSpike2(ws, *fileName, prompts, fileOps);
}

// Writes the calibration table to the file chosen in the KalibSave dialog.
bool KurveAnzeigen1Click(const engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop,
                         files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(KalibSave());
    return fileName && calibration::SaveCalibration(table, *fileName, prompts, fileOps);
}

bool EichdatenLaden1Click(engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop) {
    const auto fileName = desktop.OpenFileName(KalibLoad());
    // Any outcome other than Loaded returns false.
    return fileName && calibration::LoadCalibration(table, *fileName, prompts) ==
                           calibration::LoadOutcome::Loaded;
}

void Button2Click(engine::Workspace& ws, Prompts& prompts) {
    params::EditAxisCaptions(ws, prompts);
}

bool AchsenSonderfunktion1Click(engine::Workspace& ws, Prompts& prompts) {
    // Cancelling this first entry returns false with every axis setting unchanged. Once it is
    // given, both yes/no answers always overwrite their flags, and true is returned.
    const auto delta = prompts.Input(AxisCaption, KMX_TR("app", "Neues Y-Achse Delta (in 0.001)"),
                                     std::to_string(ws.YAchsenDelta));
    if (!delta) return false;
    ws.YAchsenDelta = YOffsetEntry(*delta, ws.YAchsenDelta);
    ws.YAchsenSpiegel = prompts.YesNo(
        AxisCaption, WithCurrentState(KMX_TR("app", "Y-Achse umdrehen?"), ws.YAchsenSpiegel));
    ws.xAchse = prompts.YesNo(AxisCaption,
                              WithCurrentState(KMX_TR("app", "X-Achse logarithmic?"), ws.xAchse));
    if (ws.xAchse) {
        // The factor is asked for only while the X axis is logarithmic and is offered with two
        // decimals (10 shows as "10.00"). A cancelled or unparsable entry keeps LogSkal.
        if (const auto factor =
                prompts.Input(AxisCaption, KMX_TR("app", "Logarithmische Skalierung (Def: 10)"),
                              FormatFixed(ws.LogSkal, 2)))
            ws.LogSkal = ParseDotDouble(*factor).value_or(ws.LogSkal);
    }
    return true;
}

void Info1Click(Prompts& prompts) {
    // The program's own version line as it has always read, the package's below it.
    prompts.Message(KMX_TR("app", "Versionsinformation"),
                    Text(KMX_TR("app", "Kalomedrix Software V1.1d\nPaket %1")).Arg(PackageVersion));
}

// Only a refused run leaves the state alone. Every other outcome makes the data unsaved, ties them
// to the signal just recorded (an empty name means none), and drops the recount's threshold, since
// the counts are new.
void RunEnded(MainState& state, engine::RunOutcome outcome, const std::string& recordedSignal) {
    if (outcome == engine::RunOutcome::Refused) return;
    state.Unsaved = true;
    state.SignalFileName = recordedSignal;
    state.SignalRecorded = !recordedSignal.empty();
    state.CountedThreshold.reset();
}

bool MayClose(const MainState& state, Prompts& prompts) {
    // Asks only while data are unsaved; a no keeps the program open.
    return !state.Unsaved ||
           prompts.YesNo(KMX_TR("app", "Beenden"),
                         KMX_TR("app",
                                "Die Messdaten der letzten Messung sind noch nicht gespeichert.\r"
                                "Programm trotzdem beenden?"));
}

// Builds the plot's accessible name in up to three parts: the caption alone when nothing is drawn,
// then the largest spike count, then the tuning summary while the overlay shows.
Text PlotAccessibleName(const engine::Workspace& ws, engine::DisplayMode mode,
                        display::PlotData& data) {
    const TextSource plot = KMX_TR("app", "Grafik der Messdaten");
    if (!display::PlotDrawn(ws, mode)) return plot;
    Text name = KMX_TR("app", "%1, Maximum: %2").Arg(plot).Arg(std::to_string(ws.MaxSpikeCount));
    if (ws.TuningOverlay) {
        // Refreshed from the workspace first, so the summary describes the data shown now and not
        // an earlier state.
        data.Update(ws);
        name = Text(KMX_TR("app", "%1, %2"))
                   .Arg(std::move(name))
                   .Arg(analysis::SummaryLine(analysis::AnalyseTuning(ws, data)));
    }
    return name;
}

}  // namespace kmx::app
