// The main window's commands: each control bound to a function of core over the workspace and the
// seams, and what changed shown again. The controls themselves are built in main_window.cpp.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "analysis/adaptive_run.h"
#include "app/language_choice.h"
#include "app/point_signal_view.h"
#include "display/picture_commands.h"
#include "display/timing_form.h"
#include "engine/hardware_form.h"
#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "files/csv_export.h"
#include "files/line_source.h"
#include "files/nwb_export.h"
#include "files/run_journal.h"
#include "files/signal_index.h"
#include "gui/audio_settings_dialog.h"
#include "gui/audio_settings_store.h"
#include "gui/calibration_dialog.h"
#include "gui/command_file_control.h"
#include "gui/main_window.h"
#include "gui/nwb_dialog.h"
#include "gui/nwb_form_store.h"
#include "gui/param_dialog.h"
#include "gui/plot_picture_output.h"
#include "gui/speaker_calibration_dialog.h"
#include "gui/speaker_settings_store.h"
#include "gui/translation.h"
#include "gui/window_run_host.h"
#include "params/generators.h"
#include "platform/jack/jack_sweep_device.h"

namespace kmx::gui {

namespace {

// The one local .KMX file of a drop, or nothing.
QString DroppedParameterFile(const QMimeData* data) {
    if (data == nullptr || data->urls().size() != 1) return {};
    const QString path = data->urls().front().toLocalFile();
    return app::IsParameterFileName(path.toStdString()) ? path : QString();
}

// What a generator runs of the window: "Parameter", and "Achsenbezeich." with its repaint.
params::GeneratorCommands WindowCommands(MainWindow* w, engine::Workspace& ws, Prompts& ask) {
    return {[w] { w->Button1Click(); },
            [w, &ws, &ask] {
                params::EditAxisCaptions(ws, ask);
                w->PaintBox->update();
            }};
}

}  // namespace

void MainWindow::BindCommands() {
    auto on = [this](const char* name, auto handler) {
        QAction* action = findChild<QAction*>(QString::fromUtf8(name));
        connect(action, &QAction::triggered, this, handler);
    };
    on("Neu1", [this] { ResetToDefaults(); });
    on("ToolButton1", [this] { ResetToDefaults(); });
    on("Laden1", [this] { ToolButton4Click(); });
    on("ToolButton4", [this] { ToolButton4Click(); });
    on("Speichern1", [this] { Speichern1Click(); });
    on("ToolButton3", [this] { Speichern1Click(); });
    on("Beenden1", [this] { close(); });
    on("MatlabASCII1", [this] { app::MatlabASCII1Click(Ws, *Ask, *Dialogs, FileOps); });
    on("ReinesASCII1", [this] { app::ReinesASCII1Click(Ws, *Ask, *Dialogs, FileOps); });
    on("Spike2Import1", [this] { app::Spike2Import1Click(Ws, *Ask, *Dialogs, FileOps); });
    on("CsvTabelle1", [this] { files::CsvTabelleClick(Ws, *Ask, *Dialogs, FileOps); });
    on("NwbExport1", [this] {
        if (!NwbHost) NwbHost = new NwbDialog(this);
        if (!NwbFieldsLoaded) {
            LoadNwbForm(NwbFields);
            NwbFieldsLoaded = true;
        }
        const files::NwbForm before = NwbFields;
        // The data's recorded signal goes into acquisition, as `kmx export nwb` puts it there.
        files::NwbOptions::Signal signal;
        const bool recorded = !State.SignalFileName.empty() && Signals.Exists(State.SignalFileName);
        if (int error = 0;
            recorded && !files::ReadRecordedSignal(Signals, State.SignalFileName, signal, error)) {
            Ask->Message(
                CautionCaption,
                Text(KMX_TR("MainWindow", "Das Signal %1 kann nicht gelesen werden (%2)."))
                    .Arg(State.SignalFileName)
                    .Arg(error != 0 ? Text(files::ErrorText(error))
                                    : Text(KMX_TR("MainWindow", "kein Signal dieses Programms"))));
            return;
        }
        // Data not saved since a run of this session: no file's time, but the device is known.
        files::NwbExportClick(Ws, State.Unsaved ? std::string() : State.DataFileName,
                              State.Unsaved ? std::optional(Ws.HardwareChoice) : std::nullopt,
                              NwbFields, *Ask, *Dialogs, FileOps, NwbWriter, *NwbHost,
                              recorded ? &signal : nullptr);
        // What the form was given is remembered, as the experimenter and lab are.
        if (!(NwbFields.Subject == before.Subject &&
              NwbFields.Experimenter == before.Experimenter && NwbFields.Lab == before.Lab &&
              NwbFields.Institution == before.Institution))
            SaveNwbForm(NwbFields);
    });
    on("Copy1", [this] {
        PlotPictureOutput output(Ws, *PaintBox, FileOps, *Ask);
        display::CopyPicture(*Ask, output);
    });
    on("SaveasBitmap1", [this] {
        PlotPictureOutput output(Ws, *PaintBox, FileOps, *Ask);
        display::SaveasBitmap1Click(*Ask, *Dialogs, output);
    });
    connect(findChild<QAction*>(QStringLiteral("TuningAnzeigen1")), &QAction::toggled, this,
            [this](bool shown) {
                Ws.TuningOverlay = shown;
                PaintBox->update();
            });
    on("DatenEingeben1", [this] {
        if (EichForm == nullptr) EichForm = new CalibrationDialog(this, *Ask);
        EichForm->EditCalibration(Ws.Calibration);
    });
    on("KurveAnzeigen1",
       [this] { app::KurveAnzeigen1Click(Ws.Calibration, *Ask, *Dialogs, FileOps); });
    on("EichdatenLaden1", [this] { app::EichdatenLaden1Click(Ws.Calibration, *Ask, *Dialogs); });
    on("LautsprecherEinmessen1", [this] {
        if (SpeakerDlg == nullptr) {
            SpeakerDlg = new SpeakerCalibrationDialog(
                this, *Ask,
                [](const engine::AudioSettings& settings,
                   Text& why) -> std::unique_ptr<calibration::SweepDevice> {
                    auto device = std::make_unique<platform::JackSweepDevice>(settings);
                    if (!device->Start(why)) return nullptr;
                    return device;
                });
            SpeakerDlg->SaveTable = [this](const engine::CalibrationTable& table) {
                app::KurveAnzeigen1Click(table, *Ask, *Dialogs, FileOps);
            };
        }
        const platform::JackCaptureView view = platform::LookAtJackCaptures();
        SpeakerDlg->Prepare(AudioChoice, {view.Ports, view.Physical, view.SampleRate},
                            LoadSpeakerSettings(), Ws.Calibration);
        SpeakerDlg->Edit(Ws.Calibration);
        SaveSpeakerSettings(SpeakerDlg->Choices());
    });
    on("AchsenSonderfunktion1", [this] {
        if (app::AchsenSonderfunktion1Click(Ws, *Ask)) PaintBox->update();
    });
    on("Info1", [this] { app::Info1Click(*Ask); });
    on("Sprache1", [this] { SpracheClick(); });

    for (QToolButton* button : {DisBalk, DisCol, DisTab})
        connect(button, &QToolButton::clicked, this, &MainWindow::DisColClick);
    connect(StartenBut, &QPushButton::clicked, this, &MainWindow::StartenButClick);
    // "Starten" as if clicked: nothing happens while the button is disabled.
    auto* start = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(start, &QShortcut::activated, StartenBut, &QPushButton::click);
    connect(WiederholEdit, &QLineEdit::textChanged, this, &MainWindow::WiederholEditChange);
    connect(Button3, &QPushButton::clicked, this, &MainWindow::Button3Click);
    using Handler = void (MainWindow::*)();
    for (const auto& [name, handler] :
         {std::pair<const char*, Handler>{"Button1", &MainWindow::Button1Click},
          {"PGEinMess", &MainWindow::PGEinMessClick},
          {"PG2SinkPha", &MainWindow::PG2SinkPhaClick},
          {"PG2SinkAmp", &MainWindow::PG2SinkAmpClick}})
        connect(findChild<QPushButton*>(QString::fromUtf8(name)), &QPushButton::clicked, this,
                handler);
    connect(findChild<QPushButton*>(QStringLiteral("Button2")), &QPushButton::clicked, this,
            [this] {
                app::Button2Click(Ws, *Ask);
                PaintBox->update();
            });

    connect(OnlineShow, &QCheckBox::toggled, this, [this](bool on) { Ws.OnlineShow = on; });
    connect(CalibUse, &QCheckBox::toggled, this, [this](bool on) { Ws.CalibUse = on; });
    connect(ZufallBox, &QCheckBox::toggled, this, [this](bool on) { Ws.ZufallBox = on; });
    // Each box's handler follows its state, however it changes (a click, the keyboard, assistive
    // technology, a file or the program itself), so the workspace always holds what the box shows.
    connect(LogStimulusBox, &QCheckBox::toggled, this, [this](bool on) {
        Ws.LogStimulusBox = on;
        if (!Syncing) UpdateDurationEstimate();  // LogStimulusBoxClick
    });
    connect(DateiBox, &QCheckBox::toggled, this, [this](bool on) { Ws.DateiBox = on; });
    connect(KomEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Ws.Comment = text.toStdString(); });
}

void MainWindow::StartUp() {
    app::StartUp(Ws, *Ask);
    Label24->setText(QStringLiteral("5 min."));
    ShowLoadedState();
}

void StartAndShow(MainWindow& window) {
    window.StartUp();
    window.show();
}

void MainWindow::SyncControlsFromWorkspace() {
    Syncing = true;
    WiederholEdit->setText(QString::fromStdString(Ws.WiederholText));
    OnlineShow->setChecked(Ws.OnlineShow);
    CalibUse->setChecked(Ws.CalibUse);
    ZufallBox->setChecked(Ws.ZufallBox);
    LogStimulusBox->setChecked(Ws.LogStimulusBox);
    DateiBox->setChecked(Ws.DateiBox);
    KomEdit->setText(QString::fromStdString(Ws.Comment));
    // A file may leave all three mode buttons up; an exclusive group cannot show that, so the
    // group lets go while the buttons are set.
    for (QToolButton* button : {DisBalk, DisCol, DisTab}) button->setAutoExclusive(false);
    DisBalk->setChecked(Ws.Display == engine::DisplayMode::Bars);
    DisCol->setChecked(Ws.Display == engine::DisplayMode::Colours);
    DisTab->setChecked(Ws.Display == engine::DisplayMode::Table);
    for (QToolButton* button : {DisBalk, DisCol, DisTab}) button->setAutoExclusive(true);
    Syncing = false;
}

void MainWindow::ResetToDefaults() {
    app::ToolButton1Click(Ws, State);
    Label24->setText(QStringLiteral("5 min."));
    SyncControlsFromWorkspace();
    UpdateDurationEstimate();
    PaintBox->update();
}

void MainWindow::StartenButClick() {
    if (!CommandsIdle()) return;
    RunMeasurement();
}

// The run of "Starten" and of "STARTMESSUNG". Its waits serve the event loop: the window's
// controls are disabled meanwhile, and the guard refuses what arrives otherwise.
void MainWindow::AdaptivButClick() {
    if (!CommandsIdle()) return;
    RunMeasurement(true);
}

void MainWindow::RunMeasurement(bool adaptive) {
    if (Busy.RunUnderWay) return;
    control::ActivityScope underWay(Busy.RunUnderWay);
    const std::vector<QWidget*> controls = {menuBar(), centralWidget()};
    for (QWidget* widget : controls) widget->setEnabled(false);
    const QList<QToolBar*> bars = findChildren<QToolBar*>();
    for (QToolBar* bar : bars) bar->setEnabled(false);
    // The menu commands' shortcuts reach their actions even with the menu bar disabled.
    QList<QAction*> actions;
    for (QAction* action : findChildren<QAction*>())
        if (action->isEnabled()) actions << action;
    for (QAction* action : actions) action->setEnabled(false);

    WindowRunHost host(this, Ws, StatusPanel0, StatusPanel1, Label24, PaintBox);
    // The run's waits read the port themselves; the receiver must not take bytes meanwhile.
    const bool watching = Receiver.Watching();
    Receiver.Unwatch();
    Link.SetIdleHook([&host] { host.Pump(); });
    const std::string journalPath(files::RunJournalName);
    files::RunJournal journal(journalPath, FileOps, *Ask, Clock);
    // Through the audio interface the input is recorded beside the journal while the run goes
    // on, as `kmx run` records it; "Speichern" puts it beside the data file.
    const std::string signalPath = files::SignalPathFor(journalPath);
    hardware::SignalRunRecorder signal = platform::SignalRecording(Port, signalPath);
    engine::RunRecorders recorders({&journal, &signal});
    engine::RunContext run{Ws, host, *Ask, Link, &recorders};
    const int replayedBefore = Port.IsAudio() ? Port.Replayed() : 0;
    const engine::RunOutcome outcome =
        adaptive ? analysis::AdaptiveTuningRun(run) : engine::StartenButClick(run);
    app::RunEnded(State, outcome, signal.Result().Recorded ? signalPath : std::string());
    if (Port.IsAudio() && Port.Replayed() > replayedBefore)
        Ask->Message(Text(KMX_TR("StopBox", "Messung")),
                     Text(engine::ReplayedPointsMessage)
                         .Arg(std::to_string(Port.Replayed() - replayedBefore)));
    for (const Text& line : files::RecordingMessages(signal.Result(), signalPath))
        Ask->Message(Text(KMX_TR("StopBox", "Messung")), line);
    Link.SetIdleHook({});
    if (watching) Receiver.Watch();

    for (QAction* action : actions) action->setEnabled(true);
    for (QToolBar* bar : bars) bar->setEnabled(true);
    for (QWidget* widget : controls) widget->setEnabled(true);
}

bool MainWindow::UseHardware(const std::string& portName, Prompts& prompts) {
    Receiver.Unwatch();
    Ws.HardwareChoice = engine::HardwareDevice;
    Ws.ComPort = portName;
    const bool found = engine::TestHardware(Ws, Port, Link, prompts);
    if (found) Receiver.Watch();
    return found;
}

void MainWindow::UpdateDurationEstimate() {
    Label24->setText(Tr(engine::DurationLabelText(Ws)));
}

void MainWindow::Button1Click() {
    params::EditParameters(Ws, ParamDlg->Model, *ParamDlg, *Ask);
    UpdateDurationEstimate();
    PaintBox->update();
}

// After a generator the label follows the sweep even when a prompt was cancelled.
void MainWindow::PGEinMessClick() {
    params::PGEinMessClick(Ws, *Ask, WindowCommands(this, Ws, *Ask));
    UpdateDurationEstimate();
}

void MainWindow::PG2SinkPhaClick() {
    params::PG2SinkPhaClick(Ws, *Ask, WindowCommands(this, Ws, *Ask));
    UpdateDurationEstimate();
}

void MainWindow::PG2SinkAmpClick() {
    params::PG2SinkAmpClick(Ws, *Ask, WindowCommands(this, Ws, *Ask));
    UpdateDurationEstimate();
}

void MainWindow::WiederholEditChange(const QString& text) {
    Ws.WiederholText = text.toStdString();
    if (!Syncing) UpdateDurationEstimate();
}

void MainWindow::DisColClick() {
    if (DisCol->isChecked())
        Ws.Display = engine::DisplayMode::Colours;
    else if (DisTab->isChecked())
        Ws.Display = engine::DisplayMode::Table;
    else
        Ws.Display = engine::DisplayMode::Bars;
    PaintBox->update();
}

void MainWindow::Button3Click() {
    // The test opens the port anew, and the descriptor changes with every open.
    Receiver.Unwatch();
    engine::Button3Click(Ws, Port, Link, *Ask, *Hardware);
    Receiver.Watch();
}

void MainWindow::AudioSettingsClick() {
    if (!AudioDlg->Edit(AudioChoice, Hardware->Audio(), *Ask)) return;
    SaveAudioSettings(AudioChoice);
    Port.SetAudioSettings(AudioChoice);
}

void MainWindow::PortLineLost() {
    engine::HardwareLineLost(Ws, Port, *Ask);
}

void MainWindow::PaintBoxMouseDown(const QPoint& pos) {
    // A recorded run's signal goes with the point; its recount changes the lists too.
    const auto signalOf = [this](std::size_t k) {
        return app::PointSignalFor(Ws, State, Signals, *Ask, k);
    };
    if (display::PaintBoxMouseDown(Ws, *Timing, pos.x(), pos.y(), PaintBox->width(),
                                   PaintBox->height(), signalOf)) {
        State.Unsaved = true;  // the lists changed since they were last saved
        PaintBox->update();
    }
}

void MainWindow::ToolButton4Click() {
    if (app::ToolButton4Click(Ws, State, *Ask, *Dialogs)) ShowLoadedState();
}

void MainWindow::Speichern1Click() {
    app::Speichern1Click(Ws, State, *Ask, *Dialogs, FileOps, &Signals);
}

void MainWindow::ShowLoadedState() {
    SyncControlsFromWorkspace();
    UpdateDurationEstimate();
    PaintBox->update();
}

// "Sprache / Language": the choice is saved for the next start; the box says so.
void MainWindow::SpracheClick() {
    const QStringList names = {QStringLiteral("Deutsch"), QStringLiteral("English")};
    const Language running = InstalledLanguage();
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, Tr(KMX_TR("MainWindow", "Sprache / Language")),
                              Tr(KMX_TR("MainWindow", "Sprache des Programms:")), names,
                              running == Language::English ? 1 : 0, false, &ok);
    if (!ok) return;
    const Language language = chosen == names[1] ? Language::English : Language::German;
    SaveLanguage(language);
    app::LanguageChosen(*Ask, language, running);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (app::MayClose(State, *Ask))
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedParameterFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedParameterFile(event->mimeData());
    if (path.isEmpty() || !CommandsIdle()) return;
    event->acceptProposedAction();
    app::LoadChosenFile(Ws, State, *Ask, path.toStdString());
    ShowLoadedState();
}

}  // namespace kmx::gui
