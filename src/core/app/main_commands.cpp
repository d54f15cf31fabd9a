#include "app/main_commands.h"

#include <cctype>
#include <string_view>

#include "calibration/calibration_file.h"
#include "common/number_text.h"
#include "files/exports.h"
#include "files/parameter_file.h"
#include "kmx_version.h"
#include "params/generators.h"

namespace kmx::app {

namespace {

constexpr const char* CalibFilter = "Kalomedrix Kalibrierung (*.cal)|*.cal|Alle Dateien (*.*)|*.*";
constexpr const char* AxisCaption = "Achsen Sonderfunktion";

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
    if (text.empty()) return 0;
    return ParseInt32(text).value_or(current);
}

std::string CurrentlyText(bool on) {
    // The carriage return alone (character 13) separates question and state.
    return std::string("\rAktuell: ") + (on ? "Ja" : "Nein");
}

}  // namespace

FileDialogSpec SaveDialogKMX(const std::string& fileName) {
    return {"Parameter Speichern", fileName, "KMX",
            "Kalomedrix Dateien (*.KMX)|*.KMX|Alle Dateien (*.*)|*.*", "."};
}

FileDialogSpec OpenDialog1() {
    return {"Parameter laden", "unnamed", "kmx", "Kalomedrix Dateien|*.kmx|Alle Dateien|*.*", "."};
}

FileDialogSpec SaveDialogMTX() {
    return {"Export als Matlabdatei", "Daten", "mtx",
            "Matlab ASCII (*.MTX)|*.mtx|Alle Dateien (*.*)|*.*", "."};
}

FileDialogSpec SaveDialogTXT() {
    return {"Export als reine ASCII Datei", "Daten", ".txt",
            "Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*", "."};
}

FileDialogSpec SaveDialogSpik() {
    return {"Spike 2 Export", "Spike2", "SPK",
            "Spike 2 Import (*.SPK)|*.spk|Alle Dateien (*.*)|*.*", "."};
}

FileDialogSpec KalibSave() {
    return {"Kalibrierung speichern", "", ".CAL", CalibFilter, "."};
}

FileDialogSpec KalibLoad() {
    return {"Kalibrierung Laden", "", ".Cal", CalibFilter, "."};
}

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

void ToolButton1Click(engine::Workspace& ws, MainState& state) {
    engine::ResetToDefaults(ws);
    state.Unsaved = false;
}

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
    if (files::LoadParameterFile(ws, fileName, prompts) == files::LoadOutcome::Loaded)
        state.Unsaved = false;
}

bool IsParameterFileName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ext = fileName.substr(fileName.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".KMX";
}

bool Speichern1Click(const engine::Workspace& ws, MainState& state, Prompts& prompts,
                     Desktop& desktop, files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(SaveDialogKMX(state.ParameterFileName));
    if (!fileName) return false;
    const files::SaveOutcome outcome = files::SaveParameterFile(ws, *fileName, prompts, fileOps);
    state.ParameterFileName = outcome.FileName;
    if (outcome.Written) state.Unsaved = false;
    return outcome.Written;
}

bool MatlabASCII1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                       files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(SaveDialogMTX());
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

bool KurveAnzeigen1Click(const engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop,
                         files::FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(KalibSave());
    return fileName && calibration::SaveCalibration(table, *fileName, prompts, fileOps);
}

bool EichdatenLaden1Click(engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop) {
    const auto fileName = desktop.OpenFileName(KalibLoad());
    return fileName && calibration::LoadCalibration(table, *fileName, prompts) ==
                           calibration::LoadOutcome::Loaded;
}

void Button2Click(engine::Workspace& ws, Prompts& prompts) {
    params::EditAxisCaptions(ws, prompts);
}

bool AchsenSonderfunktion1Click(engine::Workspace& ws, Prompts& prompts) {
    const auto delta = prompts.Input(AxisCaption, "Neues Y-Achse Delta (in 0.001)",
                                     std::to_string(ws.YAchsenDelta));
    if (!delta) return false;
    ws.YAchsenDelta = YOffsetEntry(*delta, ws.YAchsenDelta);
    ws.YAchsenSpiegel =
        prompts.YesNo(AxisCaption, "Y-Achse umdrehen?" + CurrentlyText(ws.YAchsenSpiegel));
    ws.xAchse = prompts.YesNo(AxisCaption, "X-Achse logarithmic?" + CurrentlyText(ws.xAchse));
    if (ws.xAchse) {
        if (const auto factor = prompts.Input(AxisCaption, "Logarithmische Skalierung (Def: 10)",
                                              FormatFixed(ws.LogSkal, 2)))
            ws.LogSkal = ParseDotDouble(*factor).value_or(ws.LogSkal);
    }
    return true;
}

void Info1Click(Prompts& prompts) {
    // The program's own version line as it has always read, the package's below it.
    prompts.Message("Versionsinformation",
                    std::string("Kalomedrix Software V1.1d\nPaket ") + PackageVersion);
}

void RunEnded(MainState& state, engine::RunOutcome outcome) {
    if (outcome != engine::RunOutcome::Refused) state.Unsaved = true;
}

bool MayClose(const MainState& state, Prompts& prompts) {
    return !state.Unsaved ||
           prompts.YesNo("Beenden",
                         "Die Messdaten der letzten Messung sind noch nicht gespeichert.\r"
                         "Programm trotzdem beenden?");
}

}  // namespace kmx::app
