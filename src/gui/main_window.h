#pragma once
#include <QMainWindow>

#include <memory>

#include "app/main_commands.h"
#include "control/activity.h"
#include "device/device_link.h"
#include "engine/workspace.h"
#include "files/nwb_form.h"
#include "gui/hardware_dialog.h"
#include "gui/port_receiver.h"
#include "gui/qt_desktop.h"
#include "gui/qt_prompts.h"
#include "gui/timing_window.h"
#include "platform/flac_signal.h"
#include "platform/hdf5_writer.h"
#include "platform/jack/device_port.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_file_ops.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace kmx::gui {

class AudioSettingsDialog;
class CalibrationDialog;
class SpeakerCalibrationDialog;
class ParamDialog;
class CommandFileControl;

// TMainForm: the program's only top-level window and the owner of the Workspace. Handlers take
// the input, call core and repaint.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // With the message boxes and file dialogs of the caller (tests script them).
    MainWindow(Prompts& prompts, Desktop& desktop, QWidget* parent = nullptr);

    engine::Workspace& GetWorkspace() { return Ws; }
    app::MainState& GetState() { return State; }
    // The settings of the device in software on JACK ("Audio-Schnittstelle"), as saved last.
    const engine::AudioSettings& AudioSettings() const { return AudioChoice; }

    // The program's start before the window is shown: defaults, "Default.KMX", "Default.CAL".
    void StartUp();

    // The form of "Export → NWB"; made on first use when not given (tests hand in a script).
    files::NwbFormHost* NwbHost = nullptr;

    // The controls other parts of the program and the tests address by name.
    QLineEdit* WiederholEdit = nullptr;
    QLabel* Label24 = nullptr;  // duration estimate beside "ca. Dau.: "
    QCheckBox* OnlineShow = nullptr;
    QCheckBox* CalibUse = nullptr;
    QCheckBox* ZufallBox = nullptr;
    QCheckBox* LogStimulusBox = nullptr;
    QCheckBox* DateiBox = nullptr;
    QToolButton* DisBalk = nullptr;
    QToolButton* DisCol = nullptr;
    QToolButton* DisTab = nullptr;
    QLineEdit* KomEdit = nullptr;
    QWidget* Panel2 = nullptr;  // the comment strip below the plot
    QWidget* PaintBox = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QPushButton* StartenBut = nullptr;
    QPushButton* AdaptivBut = nullptr;  // below "Starten": the adaptive tuning run
    QPushButton* Button3 = nullptr;     // "Hardware"
    // The dialogs, created hidden at start-up in this order and shown modally by their commands.
    TimingWindow* Timing = nullptr;
    HardwareDialog* Hardware = nullptr;
    // Opened by the button beside the port box of the hardware dialog (its audio system comes
    // from Hardware->AudioFactory).
    AudioSettingsDialog* AudioDlg = nullptr;

    void ResetToDefaults();
    // "Starten": the whole measurement; returns when it has ended or was stopped. Does nothing
    // while a run or a tick of the command file is under way.
    void StartenButClick();
    // The adaptive tuning run (analysis/adaptive_run.h), as "Starten" runs the plan.
    void AdaptivButClick();
    // True when no run and no tick of the command file is under way: a command of the window may
    // start (every command handler asks this first).
    bool CommandsIdle() const { return Busy.Idle(); }
    // Command-file control ("Dateisteuerung" and its timer).
    CommandFileControl* FileControl = nullptr;
    // The hardware test on the named port, with the receiver hooked on the new descriptor when
    // the hardware answered (the path the hardware dialog takes).
    bool UseHardware(const std::string& portName, Prompts& prompts);
    void UpdateDurationEstimate();
    // "Hardware": the dialog, then the test of the chosen hardware; the receiver follows the port.
    void Button3Click();
    // "…" beside the port box: the settings dialog; the settings are saved when it closes with OK.
    void AudioSettingsClick();
    // A press on the plot opens the timing window for the nearest measured point.
    void PaintBoxMouseDown(const QPoint& pos);
    // "Parameter" and the three generators.
    void Button1Click();
    void PGEinMessClick();
    void PG2SinkPhaClick();
    void PG2SinkAmpClick();
    ParamDialog* ParamDlg = nullptr;
    // After a parameter file was loaded into the workspace: controls, duration label, plot.
    void ShowLoadedState();
    // At start-up: offers the points of an unfinished run from its journal (main_window_journal).
    void OfferRunRecovery(const std::string& journalPath = "kalomedrix-messung.journal");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // With measured data not yet saved, closing asks first.
    void closeEvent(QCloseEvent* event) override;
    // A .KMX file dropped on the window is loaded as "Laden" loads it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // main_window.cpp: the controls and their texts.
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildLeftPanel();
    QWidget* BuildPlotArea();
    void SyncControlsFromWorkspace();
    void SetUpShortcutsAndNames();
    // main_window_commands.cpp: what the controls do.
    void BindCommands();
    void SpracheClick();

    void WiederholEditChange(const QString& text);
    void DisColClick();
    void Panel2Resize();
    void ToolButton4Click();
    void Speichern1Click();
    void PortLineLost();
    void RunMeasurement(bool adaptive = false);

    engine::Workspace Ws;
    app::MainState State;
    QtPrompts Prompter{this};
    QtDesktop DesktopDialogs{this};
    // The seams every command uses: Qt's boxes and dialogs, or the ones given to the window.
    Prompts* Ask = &Prompter;
    Desktop* Dialogs = &DesktopDialogs;
    platform::PosixFileOps FileOps;
    // The recorded signals beside the data files and the run's journal.
    platform::FlacSignalFiles Signals;
    // "Export → NWB": the HDF5 library, the form's texts kept between exports and sessions
    // (nwb_form_store.h), and the form (made on first use unless a test hands one in).
    platform::Hdf5Writer NwbWriter;
    files::NwbForm NwbFields;
    bool NwbFieldsLoaded = false;
    // The device link: the port is closed (simulation) until the hardware test opens it.
    platform::DevicePort Port;  // the serial port, or "JACK": the device in software
    platform::MonotonicClock Clock;
    device::DeviceLink Link{Port, Clock, Ws.Events};
    // Decodes what the hardware sends while no run is under way (hooked after a successful
    // hardware test; a run does its own reading).
    PortReceiver Receiver{Port, Link};
    bool Syncing = false;
    engine::AudioSettings AudioChoice;
    CalibrationDialog* EichForm = nullptr;  // "Eichdaten Eingabe", made on first use
    // "Lautsprecher einmessen", made on first use.
    SpeakerCalibrationDialog* SpeakerDlg = nullptr;
    // A run or a tick of the command file under way: the event loop is served inside both.
    control::Activity Busy;
};

// The program's start as main() runs it: StartUp with its messages first, then the window shown.
void StartAndShow(MainWindow& window);

}  // namespace kmx::gui
