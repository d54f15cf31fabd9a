#pragma once
// The commands of the main window as plain functions over the workspace and the seams: each
// menu item and button of the window calls exactly one of them and then refreshes what it shows.
// The questions, the file dialogs and the order of both live here, so every path of a command
// (cancel, overwrite, a malformed entry) is tested without a window.

#include <optional>
#include <string>

#include "common/desktop.h"
#include "common/prompts.h"
#include "display/plot_data.h"
#include "engine/calibration_table.h"
#include "engine/measurement_run.h"
#include "engine/workspace.h"
#include "files/safe_write.h"
#include "files/signal_file.h"

namespace kmx::app {

// What the main window keeps between its commands besides the workspace.
struct MainState {
    // The name "Speichern" proposes: the dialog's last choice, or the name confirmed in its
    // overwrite query.
    std::string ParameterFileName = "Unnamed";
    // Measured data that have not been saved since the last run ended. Set when a run ends or is
    // stopped, cleared by a successful save, a successful load and "Neu"; a failed save keeps it.
    bool Unsaved = false;
    // The parameter file the data in memory were last read from or written to; empty when none.
    // Its modification time is the NWB export's default session start.
    std::string DataFileName;
    // The recorded signal of the data in memory: the one a run recorded beside its journal, the
    // one beside the file they were read from or saved to, or nothing. SignalRecorded: a run (or
    // a recovered one) recorded it, so a save that cannot keep it says so.
    std::string SignalFileName;
    bool SignalRecorded = false;
    // The threshold the data were last counted with again ("Alle neu zählen"); nothing: the
    // run's own, as the signal's index says.
    std::optional<double> CountedThreshold;
};

// The file dialogs of the main window.
FileDialogSpec SaveDialogKMX(const std::string& fileName);
FileDialogSpec OpenDialog1();
FileDialogSpec SaveDialogMTX();
FileDialogSpec SaveDialogTXT();
FileDialogSpec SaveDialogSpik();
FileDialogSpec KalibSave();
FileDialogSpec KalibLoad();

// The program's start before the window is shown: simulation mode on "COM1:", the lists
// emptied, the defaults, "Default.KMX" and "Default.CAL" from the working folder (each with its
// message when missing) and every value of the last sent stimulus unknown (-1.0), so the first
// programming sends everything. The window then shows the state and its duration estimate.
void StartUp(engine::Workspace& ws, Prompts& prompts);

// "Neu": the defaults (the comment, the options other than "Onli. Anzeige", MAnzWieder and the
// hardware choice stay); nothing measured is left to lose.
void ToolButton1Click(engine::Workspace& ws, MainState& state);

// "Laden": the open dialog, then the file. False when the dialog was cancelled; otherwise the
// window updates the controls, the duration label and the plot (also after a message: the
// maxima are recomputed for every file that exists).
bool ToolButton4Click(engine::Workspace& ws, MainState& state, Prompts& prompts, Desktop& desktop);
// The file step of "Laden" on its own: also what a .KMX file dropped on the window does.
void LoadChosenFile(engine::Workspace& ws, MainState& state, Prompts& prompts,
                    const std::string& fileName);
// A name the window takes as a parameter file when it is dropped: it ends in ".KMX" (any case).
bool IsParameterFileName(const std::string& fileName);

// "Speichern": the save dialog (proposing the last name), the overwrite query for an existing
// file, the file. True when the file was written.
// With `signalFiles`, the recorded signal of the data then goes beside the file (SaveSignalBeside).
bool Speichern1Click(const engine::Workspace& ws, MainState& state, Prompts& prompts,
                     Desktop& desktop, files::FileOps& fileOps,
                     files::SignalFiles* signalFiles = nullptr);

// After the data were written to state.DataFileName: their recorded signal beside it, with the
// same stem ("Daten.KMX", "Daten.flac"). An existing signal file there is replaced only after a
// Yes; a save that keeps no signal although the data have one says so (the data file is
// written either way). True when the data's signal is beside the file afterwards.
bool SaveSignalBeside(MainState& state, Prompts& prompts, files::SignalFiles& signalFiles);

// The three exports: the save dialog, the question before an existing file is replaced, the
// plain export's two questions, the file. True when a file was written.
bool MatlabASCII1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                       files::FileOps& fileOps);
bool ReinesASCII1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                       files::FileOps& fileOps);
bool Spike2Import1Click(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                        files::FileOps& fileOps);

// "Eichdaten Speichern": the save dialog, then the file; an existing file is replaced without a
// question. "Eichdaten Laden": the open dialog, then the table from the file.
bool KurveAnzeigen1Click(const engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop,
                         files::FileOps& fileOps);
bool EichdatenLaden1Click(engine::CalibrationTable& table, Prompts& prompts, Desktop& desktop);

// "Achsenbezeich.": both axis captions; Cancel keeps a caption. The window repaints.
void Button2Click(engine::Workspace& ws, Prompts& prompts);

// "Achsen Sonderfunktion": Y offset, Y mirror, logarithmic X axis and its factor. False when
// the first query was cancelled (nothing asked further, nothing changed, no repaint). An entry
// that is not a number keeps the value it was meant to replace; an empty Y offset gives 0.
bool AchsenSonderfunktion1Click(engine::Workspace& ws, Prompts& prompts);

// "Info": the version box.
void Info1Click(Prompts& prompts);

// A run that measured (ended or stopped) leaves data that have not been saved, with the signal
// it recorded (empty: none).
void RunEnded(MainState& state, engine::RunOutcome outcome, const std::string& recordedSignal = {});

// Before the window closes: with unsaved measured data a Yes/No question; true when the window
// may close.
bool MayClose(const MainState& state, Prompts& prompts);

// The plot's accessible name: "Grafik der Messdaten", then the values the plot shows in text,
// each after a comma: "Maximum: n" while anything is drawn, and the tuning figures while the
// overlay is drawn. Brings `data` up to date as a repaint does.
Text PlotAccessibleName(const engine::Workspace& ws, engine::DisplayMode mode,
                        display::PlotData& data);

}  // namespace kmx::app
