// The main window built: menus, tool bar, the left panel, the plot and the status bar, with their
// texts in the installed language. What the controls do is bound in main_window_commands.cpp.
#include "gui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/tuning_overlay.h"
#include "display/response_plot.h"
#include "engine/run_host.h"
#include "gui/adaptive_run_control.h"
#include "gui/audio_settings_dialog.h"
#include "gui/audio_settings_store.h"
#include "gui/command_file_control.h"
#include "gui/param_dialog.h"
#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "gui/translation.h"

namespace kmx::gui {

namespace {

// Fixed pixel width of the left panel. Its rows are laid out for a narrow column: the duration
// gets a row of its own, and the adaptive button sits below "Starten" rather than beside it.
constexpr int kLeftPanelWidth = 139;
// Pixels left free between the comment edit's right edge and Panel2's right edge; Panel2Resize
// keeps this gap on every resize.
constexpr int kCommentRightGap = 5;

// The white drawing area with a cross cursor; the response plot is drawn into it.
class PlotBox : public QWidget {
public:
    // Only a reference to the workspace is kept, so the workspace must outlive the box. The white
    // Window palette with auto-fill clears the area before each paint, and the name is set here so
    // the box has one before its first paint.
    PlotBox(QWidget* parent, const engine::Workspace& ws) : QWidget(parent), Ws(ws) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setCursor(Qt::CrossCursor);
        NameWhatIsShown();
    }

protected:
    // PaintBoxPaint: the whole plot on a white background, with the paint box font reset for
    // every paint. At one device pixel per pixel it is drawn into an image first, where the
    // canvas writes texts straight into the pixels, and the image is shown at once.
    void paintEvent(QPaintEvent*) override {
        // The widget painter serves both branches: it draws the plot directly on scaled screens
        // and shows the buffered image otherwise.
        QPainter painter(this);
        // At any device pixel ratio other than 1, the plot is drawn straight onto the widget and
        // Buffer is neither used nor resized.
        if (devicePixelRatioF() != 1.0) {
            QtCanvas canvas(painter, PaintBoxFont());
            // Data is passed by address to the drawing. NameWhatIsShown reads it only afterwards,
            // so the accessible name follows the paint just made.
            display::DrawPlot(Ws, Ws.Display, canvas, width(), height(), &Data,
                              analysis::TuningPlotOverlay);
            NameWhatIsShown();
            return;
        }
        // The image is reallocated only when the widget's size changed. It is cleared to white on
        // every paint, so nothing of the previous plot remains.
        if (Buffer.size() != size()) Buffer = QImage(size(), QImage::Format_RGB32);
        Buffer.fill(Qt::white);
        {
            QPainter image(&Buffer);
            QtCanvas canvas(image, PaintBoxFont());
            display::DrawPlot(Ws, Ws.Display, canvas, width(), height(), &Data,
                              analysis::TuningPlotOverlay);
        }
        // At ratio 1 each image pixel is one widget pixel, so the image is drawn unscaled at the
        // origin.
        painter.drawImage(0, 0, Buffer);
        NameWhatIsShown();
    }

private:
    // The values the plot shows in text go into its accessible name as they are drawn
    // ("Grafik der Messdaten, Maximum: 12").
    void NameWhatIsShown() {
        // This runs on every paint, so the name is set only when the text actually differs from
        // the current one.
        const QString name = Tr(app::PlotAccessibleName(Ws, Ws.Display, Data));
        if (name != accessibleName()) setAccessibleName(name);
    }

    // Ws is used by every paint and every naming; it must stay valid as long as the box exists.
    const engine::Workspace& Ws;
    display::PlotData Data;  // the lists as read at the last paint
    QImage Buffer;           // the last paint
};

// The object name (e.g. "Neu1") is how SetUpShortcutsAndNames, and anything else using findChild,
// finds the action later.
QAction* AddAction(QMenu* menu, TextSource caption, const char* name) {
    QAction* action = menu->addAction(Tr(caption));
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

}  // namespace

// The order matters. DateiBox and StatusPanel1 must exist before FileControl is given them, and
// the actions and StartenBut must exist before SetUpShortcutsAndNames looks them up.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // "Neu" and the generators write their axis captions in the window's language.
    Ws.Language = [](const Text& text) { return TrUtf8(text); };
    setWindowTitle(QStringLiteral("Kalomedrix Software Package"));
    resize(700, 656);
    setMinimumSize(700, 542);

    BuildMenus();
    BuildToolBar();

    // A row without margins or spacing holds the fixed-width left panel. The plot area, with
    // stretch 1, takes all remaining width.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(BuildLeftPanel());
    row->addWidget(BuildPlotArea(), 1);
    setCentralWidget(central);

    // The progress panel keeps 450 pixels; the ready/status panel, with stretch 1, fills the rest
    // of the bar.
    StatusPanel0 = new QLabel(Tr(engine::IdleProgressText), this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(450);
    StatusPanel1 = new QLabel(Tr(engine::ReadyStatusText), this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);
    // FileControl receives the "Dateisteuerung" box, the status label and two callbacks: one
    // starts a measurement, the other shows the loaded state.
    FileControl = new CommandFileControl(
        DateiBox, StatusPanel1, Ws, Prompter, Busy, [this] { RunMeasurement(); },
        [this] { ShowLoadedState(); }, this);

    SetUpShortcutsAndNames();
    BindCommands();
    setAcceptDrops(true);
    ResetToDefaults();

    // The other windows, created hidden in this order.
    Timing = new TimingWindow(this);
    ParamDlg = new ParamDialog(this);
    Hardware = new HardwareDialog(this);
    // The audio settings dialog is a child of the hardware dialog, which opens it through
    // AudioSettingsClicked.
    AudioDlg = new AudioSettingsDialog(Hardware);
    // The saved audio choice is loaded once here and handed to the port before any measurement can
    // run.
    AudioChoice = LoadAudioSettings();
    Port.SetAudioSettings(AudioChoice);
    connect(Hardware, &HardwareDialog::AudioSettingsClicked, this, &MainWindow::AudioSettingsClick);
    // Queued: PortLineLost runs later from this window's event loop, not inside the receiver's
    // emit.
    connect(&Receiver, &PortReceiver::LineLost, this, &MainWindow::PortLineLost,
            Qt::QueuedConnection);
}

// The full build runs first through the delegating constructor. Only the addresses of the given
// prompts and desktop are stored, so both objects must outlive the window.
MainWindow::MainWindow(Prompts& prompts, Desktop& desktop, QWidget* parent) : MainWindow(parent) {
    Ask = &prompts;
    Dialogs = &desktop;
}

void MainWindow::BuildMenus() {
    // Each action's object name, not its translated caption, identifies it, so lookups work in
    // either language.
    QMenu* datei = menuBar()->addMenu(Tr(KMX_TR("MainWindow", "&Datei")));
    AddAction(datei, KMX_TR("MainWindow", "&Neu"), "Neu1");
    AddAction(datei, KMX_TR("MainWindow", "&Laden"), "Laden1");
    AddAction(datei, KMX_TR("MainWindow", "&Speichern"), "Speichern1");
    AddAction(datei, KMX_TR("MainWindow", "&Beenden"), "Beenden1");

    QMenu* exportMenu = menuBar()->addMenu(Tr(KMX_TR("MainWindow", "&Export")));
    AddAction(exportMenu, KMX_TR("MainWindow", "&Matlab ASCII"), "MatlabASCII1");
    AddAction(exportMenu, KMX_TR("MainWindow", "&Reines ASCII"), "ReinesASCII1");
    AddAction(exportMenu, KMX_TR("MainWindow", "&Spike 2 Import"), "Spike2Import1");
    AddAction(exportMenu, KMX_TR("MainWindow", "CSV-Tabelle"), "CsvTabelle1");
    AddAction(exportMenu, KMX_TR("MainWindow", "NWB"), "NwbExport1");

    QMenu* bild = menuBar()->addMenu(Tr(KMX_TR("MainWindow", "&Bild")));
    AddAction(bild, KMX_TR("MainWindow", "&Kopiere nach ClipBoard"), "Copy1");
    AddAction(bild, KMX_TR("MainWindow", "Speichern als Bitmap"), "SaveasBitmap1");
    // Checkable, so the tuning curve display is a toggle with a visible check mark.
    AddAction(bild, KMX_TR("MainWindow", "&Tuningkurve anzeigen"), "TuningAnzeigen1")
        ->setCheckable(true);

    QMenu* kal = menuBar()->addMenu(Tr(KMX_TR("MainWindow", "Kalibrierung")));
    AddAction(kal, KMX_TR("MainWindow", "Dateneingabe"), "DatenEingeben1");
    AddAction(kal, KMX_TR("MainWindow", "Eichdaten Speichern"), "KurveAnzeigen1");
    AddAction(kal, KMX_TR("MainWindow", "Eichdaten Laden"), "EichdatenLaden1");
    AddAction(kal, KMX_TR("MainWindow", "Lautsprecher einmessen…"), "LautsprecherEinmessen1");
    AddAction(kal, KMX_TR("MainWindow", "Achsen Sonderfunktion"), "AchsenSonderfunktion1");

    QMenu* hilfe = menuBar()->addMenu(Tr(KMX_TR("MainWindow", "Hilfe")));
    AddAction(hilfe, KMX_TR("MainWindow", "Info"), "Info1");
    // Named in both languages, so that it is found whichever one the window speaks.
    AddAction(hilfe, KMX_TR("MainWindow", "Sprache / Language"), "Sprache1");
}

void MainWindow::BuildToolBar() {
    // A fixed tool bar that the user cannot drag away or detach.
    QToolBar* bar = addToolBar(Tr(KMX_TR("MainWindow", "Werkzeuge")));
    bar->setMovable(false);
    bar->addSeparator();
    // Each entry holds the standard icon, the caption and the object name by which the action is
    // found.
    const std::tuple<QStyle::StandardPixmap, TextSource, const char*> files[] = {
        {QStyle::SP_FileIcon, KMX_TR("MainWindow", "Neu"), "ToolButton1"},
        {QStyle::SP_DialogOpenButton, KMX_TR("MainWindow", "Laden"), "ToolButton4"},
        {QStyle::SP_DialogSaveButton, KMX_TR("MainWindow", "Speichern"), "ToolButton3"}};
    for (const auto& [icon, caption, name] : files) {
        QAction* action = bar->addAction(style()->standardIcon(icon), Tr(caption));
        action->setObjectName(QString::fromUtf8(name));
        // The button shows only the icon, so its widget is given the action's translated text as
        // its accessible name.
        bar->widgetForAction(action)->setAccessibleName(action->text());
    }
    bar->addSeparator();

    // Checkable and auto-exclusive: the three mode buttons share the bar as parent, so checking
    // one unchecks the others.
    auto makeModeButton = [&](const char* name, TextSource caption) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromUtf8(name));
        button->setText(Tr(caption));
        button->setToolTip(button->text());
        // The caption goes into %1, so a screen reader hears, for example, "Anzeige Balken" rather
        // than just "Balken".
        button->setAccessibleName(Tr(Text(KMX_TR("MainWindow", "Anzeige %1")).Arg(caption)));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        bar->addWidget(button);
        return button;
    };
    DisBalk = makeModeButton("DisBalk", KMX_TR("MainWindow", "Balken"));
    DisCol = makeModeButton("DisCol", KMX_TR("MainWindow", "Farben"));
    DisTab = makeModeButton("DisTab", KMX_TR("MainWindow", "Tabelle"));
}

QWidget* MainWindow::BuildLeftPanel() {
    auto* panel = new QWidget(this);
    panel->setFixedWidth(kLeftPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);

    auto* messung = new QGroupBox(Tr(KMX_TR("MainWindow", "Messung")), panel);
    auto* grid = new QGridLayout(messung);
    // The "&" and the buddy below make Alt+W move focus to the repetitions edit.
    auto* wiederholLabel = new QLabel(Tr(KMX_TR("MainWindow", "&Wiederhol.:")), messung);
    grid->addWidget(wiederholLabel, 0, 0);
    WiederholEdit = new QLineEdit(messung);
    WiederholEdit->setObjectName(QStringLiteral("WiederholEdit"));
    WiederholEdit->setAccessibleName(Tr(KMX_TR("MainWindow", "Wiederholungen")));
    wiederholLabel->setBuddy(WiederholEdit);
    grid->addWidget(WiederholEdit, 0, 1);
    // The duration has a row of its own below its caption: beside it, a longer text ("max. 7 min"
    // after an adaptive run) would squeeze "Wiederhol.:" and itself in the narrow panel.
    grid->addWidget(new QLabel(Tr(KMX_TR("MainWindow", "ca. Dau.: ")), messung), 1, 0, 1, 2);
    // Starts at "5 min."; its text is the duration value itself, while the caption lives in the
    // row above.
    Label24 = new QLabel(QStringLiteral("5 min."), messung);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is the value: its text is its accessible name ("ca. Dau.: " before it says what
    // it is), so a screen reader reads the duration itself.
    Label24->setAccessibleDescription(Tr(KMX_TR("MainWindow", "ca. Dauer der Messung")));
    grid->addWidget(Label24, 2, 0, 1, 2);
    StartenBut = new QPushButton(Tr(KMX_TR("MainWindow", "Starten")), messung);
    StartenBut->setObjectName(QStringLiteral("StartenBut"));
    grid->addWidget(StartenBut, 3, 0, 1, 2);
    // Right below "Starten", as wide: the narrow panel has no room for both in one row.
    AdaptivBut = MakeAdaptivButton(*this, messung);
    grid->addWidget(AdaptivBut, 4, 0, 1, 2);
    column->addWidget(messung);

    // The lambda returns nothing, so Button3 is fetched by its object name once it has been added.
    auto addButton = [](QWidget* parent, QLayout* layout, const char* name, TextSource caption) {
        auto* button = new QPushButton(Tr(caption), parent);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(button->text());
        layout->addWidget(button);
    };
    auto* generator = new QGroupBox(Tr(KMX_TR("MainWindow", "Param. Generator")), panel);
    auto* genColumn = new QVBoxLayout(generator);
    addButton(generator, genColumn, "PGEinMess", KMX_TR("MainWindow", "Einfache Mess."));
    addButton(generator, genColumn, "PG2SinkPha", KMX_TR("MainWindow", "2 Sin kon. Phase"));
    addButton(generator, genColumn, "PG2SinkAmp", KMX_TR("MainWindow", "2 Sin kon. Ampl."));
    column->addWidget(generator);
    addButton(panel, column, "Button2", KMX_TR("MainWindow", "Achsenbezeich."));
    addButton(panel, column, "Button1", KMX_TR("MainWindow", "Parameter"));
    addButton(panel, column, "Button3", KMX_TR("MainWindow", "Hardware"));
    // findChild searches the panel's children recursively by name and finds the "Hardware" button
    // just made.
    Button3 = panel->findChild<QPushButton*>(QStringLiteral("Button3"));

    auto* optionen = new QGroupBox(Tr(KMX_TR("MainWindow", "Optionen")), panel);
    auto* optColumn = new QVBoxLayout(optionen);
    // The lambda captures optionen and optColumn by reference, so every box lands in the options
    // group.
    auto makeBox = [&](const char* name, TextSource caption) {
        auto* box = new QCheckBox(Tr(caption), optionen);
        box->setObjectName(QString::fromUtf8(name));
        box->setAccessibleName(box->text());
        optColumn->addWidget(box);
        return box;
    };
    OnlineShow = makeBox("OnlineShow", KMX_TR("MainWindow", "Onli. Anzeige"));
    CalibUse = makeBox("CalibUse", KMX_TR("MainWindow", "Kal. benutzen"));
    ZufallBox = makeBox("ZufallBox", KMX_TR("MainWindow", "Zufall benutzen"));
    LogStimulusBox = makeBox("LogStimulusBox", KMX_TR("MainWindow", "Stimulus Log.(X)"));
    // FileControl receives this box in the constructor, so it has to be created here first.
    DateiBox = makeBox("DateiBox", KMX_TR("MainWindow", "Dateisteuerung"));
    column->addWidget(optionen);
    // The stretch pushes the groups and buttons to the top when the window is taller than they
    // need.
    column->addStretch(1);
    return panel;
}

QWidget* MainWindow::BuildPlotArea() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A sunken panel frame with a 1-pixel margin surrounds the plot.
    auto* frame = new QFrame(area);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    PaintBox = new PlotBox(frame, Ws);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    // With this filter, mouse presses on the plot reach eventFilter, which hands their position to
    // PaintBoxMouseDown.
    PaintBox->installEventFilter(this);
    frameLayout->addWidget(PaintBox);
    column->addWidget(frame, 1);

    Panel2 = new QWidget(area);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Panel2 has no layout: the label and the edit are placed by hand, and the edit's width is
    // kept by Panel2Resize.
    Panel2->setFixedHeight(26);
    auto* label = new QLabel(Tr(KMX_TR("MainWindow", "&Kommentar:")), Panel2);
    label->move(8, 6);
    label->adjustSize();
    KomEdit = new QLineEdit(Panel2);
    KomEdit->setObjectName(QStringLiteral("KomEdit"));
    KomEdit->setAccessibleName(Tr(KMX_TR("MainWindow", "Kommentar")));
    label->setBuddy(KomEdit);
    // The edit starts 4 pixels right of the label, whose width adjustSize fixed from the
    // translated caption.
    KomEdit->move(label->x() + label->width() + 4, 2);
    // Resizes of Panel2 reach eventFilter, which calls Panel2Resize.
    Panel2->installEventFilter(this);
    column->addWidget(Panel2);
    return area;
}

// Nothing is consumed here: after Panel2 resizes and PaintBox presses are handled, the event still
// goes to the base filter and its answer is returned.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
    if (watched == PaintBox && event->type() == QEvent::MouseButtonPress)
        PaintBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Panel2Resize() {
    // For example, Panel2 at 561 pixels with the edit at x 80 gives a width of 561 − 80 − 5 = 476;
    // the height stays as it is.
    KomEdit->resize(Panel2->width() - KomEdit->x() - kCommentRightGap, KomEdit->height());
}

void MainWindow::SetUpShortcutsAndNames() {
    // The keys are bound by the object names given in BuildMenus, so this must run after
    // BuildMenus for each name to be found.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Neu1", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Laden1", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Speichern1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Beenden1", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const auto& [name, key] : keys)
        findChild<QAction*>(QString::fromUtf8(name))->setShortcut(key);
    // The tooltip mentions F5, while the accessible name stays the plain caption without the key.
    StartenBut->setToolTip(Tr(KMX_TR("MainWindow", "Starten (F5)")));
    StartenBut->setAccessibleName(StartenBut->text());
}

}  // namespace kmx::gui
