#include "gui/main_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/tuning_overlay.h"
#include "display/picture_commands.h"
#include "display/response_plot.h"
#include "display/timing_form.h"
#include "engine/hardware_form.h"
#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "files/csv_export.h"
#include "files/run_journal.h"
#include "gui/calibration_dialog.h"
#include "gui/command_file_control.h"
#include "gui/param_dialog.h"
#include "gui/picture.h"
#include "gui/plot_picture_output.h"
#include "gui/qt_canvas.h"
#include "gui/qt_desktop.h"
#include "gui/window_run_host.h"
#include "params/generators.h"

namespace kmx::gui {

namespace {

constexpr int kLeftPanelWidth = 139;
constexpr int kCommentRightGap = 5;

// The white drawing area with a cross cursor; the response plot is drawn into it.
class PlotBox : public QWidget {
public:
    PlotBox(QWidget* parent, const engine::Workspace& ws) : QWidget(parent), Ws(ws) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setCursor(Qt::CrossCursor);
    }

protected:
    // PaintBoxPaint: the whole plot on a white background, with the paint box font reset for
    // every paint. At one device pixel per pixel it is drawn into an image first, where the
    // canvas writes texts straight into the pixels, and the image is shown at once.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (devicePixelRatioF() != 1.0) {
            QtCanvas canvas(painter, PaintBoxFont());
            display::DrawPlot(Ws, Ws.Display, canvas, width(), height(), &Data,
                              analysis::TuningPlotOverlay);
            return;
        }
        if (Buffer.size() != size()) Buffer = QImage(size(), QImage::Format_RGB32);
        Buffer.fill(Qt::white);
        {
            QPainter image(&Buffer);
            QtCanvas canvas(image, PaintBoxFont());
            display::DrawPlot(Ws, Ws.Display, canvas, width(), height(), &Data,
                              analysis::TuningPlotOverlay);
        }
        painter.drawImage(0, 0, Buffer);
    }

private:
    const engine::Workspace& Ws;
    display::PlotData Data;  // the lists as read at the last paint
    QImage Buffer;           // the last paint
};

// The one local .KMX file of a drop, or nothing.
QString DroppedParameterFile(const QMimeData* data) {
    if (data == nullptr || data->urls().size() != 1) return {};
    const QString path = data->urls().front().toLocalFile();
    return app::IsParameterFileName(path.toStdString()) ? path : QString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Kalomedrix Software Package"));
    resize(700, 656);
    setMinimumSize(700, 542);

    BuildMenus();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(BuildLeftPanel());
    row->addWidget(BuildPlotArea(), 1);
    setCentralWidget(central);

    StatusPanel0 = new QLabel(QStringLiteral("Messung: -"), this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(450);
    StatusPanel1 = new QLabel(QStringLiteral("Status: Bereit"), this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);
    FileControl = new CommandFileControl(
        DateiBox, StatusPanel1, Ws, Prompter, Busy, [this] { RunMeasurement(); },
        [this] { ShowLoadedState(); }, this);

    SetUpShortcutsAndNames();
    setAcceptDrops(true);
    ResetToDefaults();

    // The other windows, created hidden in this order.
    Timing = new TimingWindow(this);
    ParamDlg = new ParamDialog(this);
    Hardware = new HardwareDialog(this);
    connect(&Receiver, &PortReceiver::LineLost, this, &MainWindow::PortLineLost,
            Qt::QueuedConnection);
}

MainWindow::MainWindow(Prompts& prompts, Desktop& desktop, QWidget* parent) : MainWindow(parent) {
    Ask = &prompts;
    Dialogs = &desktop;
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

void MainWindow::BuildMenus() {
    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    QAction* neu = datei->addAction(QStringLiteral("&Neu"));
    neu->setObjectName(QStringLiteral("Neu1"));
    connect(neu, &QAction::triggered, this, &MainWindow::ResetToDefaults);
    QAction* laden = datei->addAction(QStringLiteral("&Laden"));
    laden->setObjectName(QStringLiteral("Laden1"));
    connect(laden, &QAction::triggered, this, &MainWindow::ToolButton4Click);
    QAction* speichern = datei->addAction(QStringLiteral("&Speichern"));
    speichern->setObjectName(QStringLiteral("Speichern1"));
    connect(speichern, &QAction::triggered, this, &MainWindow::Speichern1Click);
    QAction* beenden = datei->addAction(QStringLiteral("&Beenden"));
    beenden->setObjectName(QStringLiteral("Beenden1"));
    connect(beenden, &QAction::triggered, this, &QWidget::close);

    // Each command: one function of core over the workspace and the seams, then what changed is
    // shown again.
    auto add = [](QMenu* menu, const QString& caption, const QString& name) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    QMenu* exportMenu = menuBar()->addMenu(QStringLiteral("&Export"));
    connect(add(exportMenu, QStringLiteral("&Matlab ASCII"), QStringLiteral("MatlabASCII1")),
            &QAction::triggered, this,
            [this] { app::MatlabASCII1Click(Ws, *Ask, *Dialogs, FileOps); });
    connect(add(exportMenu, QStringLiteral("&Reines ASCII"), QStringLiteral("ReinesASCII1")),
            &QAction::triggered, this,
            [this] { app::ReinesASCII1Click(Ws, *Ask, *Dialogs, FileOps); });
    connect(add(exportMenu, QStringLiteral("&Spike 2 Import"), QStringLiteral("Spike2Import1")),
            &QAction::triggered, this,
            [this] { app::Spike2Import1Click(Ws, *Ask, *Dialogs, FileOps); });
    connect(add(exportMenu, QStringLiteral("CSV-Tabelle"), QStringLiteral("CsvTabelle1")),
            &QAction::triggered, this,
            [this] { files::CsvTabelleClick(Ws, *Ask, *Dialogs, FileOps); });

    QMenu* bild = menuBar()->addMenu(QStringLiteral("&Bild"));
    connect(add(bild, QStringLiteral("&Kopiere nach ClipBoard"), QStringLiteral("Copy1")),
            &QAction::triggered, this, [this] {
                PlotPictureOutput output(Ws, *PaintBox, FileOps, *Ask);
                display::CopyPicture(*Ask, output);
            });
    connect(add(bild, QStringLiteral("Speichern als Bitmap"), QStringLiteral("SaveasBitmap1")),
            &QAction::triggered, this, [this] {
                PlotPictureOutput output(Ws, *PaintBox, FileOps, *Ask);
                display::SaveasBitmap1Click(*Ask, *Dialogs, output);
            });
    QAction* tuning =
        add(bild, QStringLiteral("&Tuningkurve anzeigen"), QStringLiteral("TuningAnzeigen1"));
    tuning->setCheckable(true);
    connect(tuning, &QAction::toggled, this, [this](bool on) {
        Ws.TuningOverlay = on;
        PaintBox->update();
    });

    QMenu* kal = menuBar()->addMenu(QStringLiteral("Kalibrierung"));
    connect(add(kal, QStringLiteral("Dateneingabe"), QStringLiteral("DatenEingeben1")),
            &QAction::triggered, this, [this] {
                if (EichForm == nullptr) EichForm = new CalibrationDialog(this, *Ask);
                EichForm->EditCalibration(Ws.Calibration);
            });
    connect(add(kal, QStringLiteral("Eichdaten Speichern"), QStringLiteral("KurveAnzeigen1")),
            &QAction::triggered, this,
            [this] { app::KurveAnzeigen1Click(Ws.Calibration, *Ask, *Dialogs, FileOps); });
    connect(add(kal, QStringLiteral("Eichdaten Laden"), QStringLiteral("EichdatenLaden1")),
            &QAction::triggered, this,
            [this] { app::EichdatenLaden1Click(Ws.Calibration, *Ask, *Dialogs); });
    connect(
        add(kal, QStringLiteral("Achsen Sonderfunktion"), QStringLiteral("AchsenSonderfunktion1")),
        &QAction::triggered, this, [this] {
            if (app::AchsenSonderfunktion1Click(Ws, *Ask)) PaintBox->update();
        });

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    QAction* info = hilfe->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("Info1"));
    connect(info, &QAction::triggered, this, [this] { app::Info1Click(*Ask); });
}

void MainWindow::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Werkzeuge"));
    bar->setMovable(false);
    bar->addSeparator();
    QAction* neu =
        bar->addAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Neu"));
    neu->setObjectName(QStringLiteral("ToolButton1"));
    connect(neu, &QAction::triggered, this, &MainWindow::ResetToDefaults);
    QAction* laden =
        bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Laden"));
    laden->setObjectName(QStringLiteral("ToolButton4"));
    connect(laden, &QAction::triggered, this, &MainWindow::ToolButton4Click);
    QAction* speichern = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                        QStringLiteral("Speichern"));
    speichern->setObjectName(QStringLiteral("ToolButton3"));
    connect(speichern, &QAction::triggered, this, &MainWindow::Speichern1Click);
    for (QAction* action : {neu, laden, speichern})
        bar->widgetForAction(action)->setAccessibleName(action->text());
    bar->addSeparator();

    auto makeModeButton = [&](const QString& name, const QString& text) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
        button->setAccessibleName(QStringLiteral("Anzeige ") + text);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        bar->addWidget(button);
        connect(button, &QToolButton::clicked, this, &MainWindow::DisColClick);
        return button;
    };
    DisBalk = makeModeButton(QStringLiteral("DisBalk"), QStringLiteral("Balken"));
    DisCol = makeModeButton(QStringLiteral("DisCol"), QStringLiteral("Farben"));
    DisTab = makeModeButton(QStringLiteral("DisTab"), QStringLiteral("Tabelle"));
}

QWidget* MainWindow::BuildLeftPanel() {
    auto* panel = new QWidget(this);
    panel->setFixedWidth(kLeftPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);

    auto* messung = new QGroupBox(QStringLiteral("Messung"), panel);
    auto* grid = new QGridLayout(messung);
    auto* wiederholLabel = new QLabel(QStringLiteral("&Wiederhol.:"), messung);
    grid->addWidget(wiederholLabel, 0, 0);
    WiederholEdit = new QLineEdit(messung);
    WiederholEdit->setObjectName(QStringLiteral("WiederholEdit"));
    WiederholEdit->setAccessibleName(QStringLiteral("Wiederholungen"));
    wiederholLabel->setBuddy(WiederholEdit);
    grid->addWidget(WiederholEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ca. Dau.: "), messung), 1, 0);
    Label24 = new QLabel(QStringLiteral("5 min."), messung);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label24->setAccessibleName(QStringLiteral("ca. Dauer der Messung"));
    grid->addWidget(Label24, 1, 1);
    StartenBut = new QPushButton(QStringLiteral("Starten"), messung);
    StartenBut->setObjectName(QStringLiteral("StartenBut"));
    connect(StartenBut, &QPushButton::clicked, this, &MainWindow::StartenButClick);
    grid->addWidget(StartenBut, 2, 0, 1, 2);
    column->addWidget(messung);
    connect(WiederholEdit, &QLineEdit::textChanged, this, &MainWindow::WiederholEditChange);

    auto* generator = new QGroupBox(QStringLiteral("Param. Generator"), panel);
    auto* genColumn = new QVBoxLayout(generator);
    for (const auto& [name, caption] :
         {std::pair{"PGEinMess", "Einfache Mess."}, std::pair{"PG2SinkPha", "2 Sin kon. Phase"},
          std::pair{"PG2SinkAmp", "2 Sin kon. Ampl."}}) {
        auto* button = new QPushButton(QString::fromUtf8(caption), generator);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(button->text());
        button->setEnabled(false);
        genColumn->addWidget(button);
    }
    column->addWidget(generator);

    for (const auto& [name, caption] :
         {std::pair{"Button2", "Achsenbezeich."}, std::pair{"Button1", "Parameter"},
          std::pair{"Button3", "Hardware"}}) {
        auto* button = new QPushButton(QString::fromUtf8(caption), panel);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(button->text());
        button->setEnabled(false);
        column->addWidget(button);
    }
    Button3 = panel->findChild<QPushButton*>(QStringLiteral("Button3"));
    Button3->setEnabled(true);
    connect(Button3, &QPushButton::clicked, this, &MainWindow::Button3Click);
    auto* button2 = panel->findChild<QPushButton*>(QStringLiteral("Button2"));
    button2->setEnabled(true);
    connect(button2, &QPushButton::clicked, this, [this] {
        app::Button2Click(Ws, *Ask);
        PaintBox->update();
    });

    auto* optionen = new QGroupBox(QStringLiteral("Optionen"), panel);
    auto* optColumn = new QVBoxLayout(optionen);
    auto makeBox = [&](const QString& name, const QString& caption) {
        auto* box = new QCheckBox(caption, optionen);
        box->setObjectName(name);
        box->setAccessibleName(caption);
        optColumn->addWidget(box);
        return box;
    };
    OnlineShow = makeBox(QStringLiteral("OnlineShow"), QStringLiteral("Onli. Anzeige"));
    CalibUse = makeBox(QStringLiteral("CalibUse"), QStringLiteral("Kal. benutzen"));
    ZufallBox = makeBox(QStringLiteral("ZufallBox"), QStringLiteral("Zufall benutzen"));
    LogStimulusBox = makeBox(QStringLiteral("LogStimulusBox"), QStringLiteral("Stimulus Log.(X)"));
    DateiBox = makeBox(QStringLiteral("DateiBox"), QStringLiteral("Dateisteuerung"));
    column->addWidget(optionen);
    column->addStretch(1);

    using Handler = void (MainWindow::*)();
    for (const auto& [name, handler] :
         {std::pair<const char*, Handler>{"Button1", &MainWindow::Button1Click},
          {"PGEinMess", &MainWindow::PGEinMessClick},
          {"PG2SinkPha", &MainWindow::PG2SinkPhaClick},
          {"PG2SinkAmp", &MainWindow::PG2SinkAmpClick}}) {
        auto* button = panel->findChild<QPushButton*>(QString::fromUtf8(name));
        button->setEnabled(true);
        connect(button, &QPushButton::clicked, this, handler);
    }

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
    return panel;
}

QWidget* MainWindow::BuildPlotArea() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* frame = new QFrame(area);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    PaintBox = new PlotBox(frame, Ws);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->installEventFilter(this);
    PaintBox->setAccessibleName(QStringLiteral("Grafik der Messdaten"));
    frameLayout->addWidget(PaintBox);
    column->addWidget(frame, 1);

    Panel2 = new QWidget(area);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(26);
    auto* label = new QLabel(QStringLiteral("&Kommentar:"), Panel2);
    label->move(8, 6);
    label->adjustSize();
    KomEdit = new QLineEdit(Panel2);
    KomEdit->setObjectName(QStringLiteral("KomEdit"));
    KomEdit->setAccessibleName(QStringLiteral("Kommentar"));
    label->setBuddy(KomEdit);
    KomEdit->move(label->x() + label->width() + 4, 2);
    connect(KomEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Ws.Comment = text.toStdString(); });
    Panel2->installEventFilter(this);
    column->addWidget(Panel2);
    return area;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
    if (watched == PaintBox && event->type() == QEvent::MouseButtonPress)
        PaintBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Panel2Resize() {
    KomEdit->resize(Panel2->width() - KomEdit->x() - kCommentRightGap, KomEdit->height());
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
void MainWindow::RunMeasurement() {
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
    files::RunJournal journal(std::string(files::RunJournalName), FileOps, *Ask);
    engine::RunContext run{Ws, host, *Ask, Link, &journal};
    app::RunEnded(State, engine::StartenButClick(run));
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
    Label24->setText(QString::fromStdString(engine::DurationLabelText(Ws)));
}

void MainWindow::Button1Click() {
    params::EditParameters(Ws, ParamDlg->Model, *ParamDlg, *Ask);
    UpdateDurationEstimate();
    PaintBox->update();
}

namespace {
// What a generator runs of the window: "Parameter", and "Achsenbezeich." with its repaint.
params::GeneratorCommands WindowCommands(MainWindow* w, engine::Workspace& ws, Prompts& ask) {
    return {[w] { w->Button1Click(); },
            [w, &ws, &ask] {
                params::EditAxisCaptions(ws, ask);
                w->PaintBox->update();
            }};
}
}  // namespace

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

void MainWindow::PortLineLost() {
    engine::HardwareLineLost(Ws, Port, *Ask);
}

void MainWindow::PaintBoxMouseDown(const QPoint& pos) {
    if (display::PaintBoxMouseDown(Ws, *Timing, pos.x(), pos.y(), PaintBox->width(),
                                   PaintBox->height())) {
        State.Unsaved = true;  // the lists changed since they were last saved
        PaintBox->update();
    }
}

void MainWindow::ToolButton4Click() {
    if (app::ToolButton4Click(Ws, State, *Ask, *Dialogs)) ShowLoadedState();
}

void MainWindow::Speichern1Click() {
    app::Speichern1Click(Ws, State, *Ask, *Dialogs, FileOps);
}

void MainWindow::ShowLoadedState() {
    SyncControlsFromWorkspace();
    UpdateDurationEstimate();
    PaintBox->update();
}

void MainWindow::SetUpShortcutsAndNames() {
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Neu1", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Laden1", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Speichern1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Beenden1", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const auto& [name, key] : keys)
        findChild<QAction*>(QString::fromUtf8(name))->setShortcut(key);
    // "Starten" as if clicked: nothing happens while the button is disabled.
    auto* start = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(start, &QShortcut::activated, StartenBut, &QPushButton::click);
    StartenBut->setToolTip(QStringLiteral("Starten (F5)"));
    StartenBut->setAccessibleName(QStringLiteral("Starten"));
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
