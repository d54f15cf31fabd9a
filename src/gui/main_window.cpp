#include "gui/main_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "display/response_plot.h"
#include "engine/measurement_run.h"
#include "engine/plan.h"
#include "files/run_journal.h"
#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "gui/window_run_host.h"
#include "platform/posix_file_ops.h"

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
    // PaintBoxPaint: the whole plot on the background Qt has just cleared to white, with the
    // paint box font reset for every paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QtCanvas canvas(painter, PaintBoxFont());
        display::DrawPlot(Ws, Ws.Display, canvas, width(), height(), &Data);
    }

private:
    const engine::Workspace& Ws;
    display::PlotData Data;  // the lists as read at the last paint
};

QAction* AddPlannedAction(QMenu* menu, const QString& caption, const QString& name) {
    // Commands whose behaviour arrives with later work: present in the menu, not yet enabled.
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setEnabled(false);
    return action;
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

    ResetToDefaults();
}

void MainWindow::BuildMenus() {
    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    QAction* neu = datei->addAction(QStringLiteral("&Neu"));
    neu->setObjectName(QStringLiteral("Neu1"));
    connect(neu, &QAction::triggered, this, &MainWindow::ResetToDefaults);
    AddPlannedAction(datei, QStringLiteral("&Laden"), QStringLiteral("Laden1"));
    AddPlannedAction(datei, QStringLiteral("&Speichern"), QStringLiteral("Speichern1"));
    QAction* beenden = datei->addAction(QStringLiteral("&Beenden"));
    beenden->setObjectName(QStringLiteral("Beenden1"));
    connect(beenden, &QAction::triggered, this, &QWidget::close);

    QMenu* exportMenu = menuBar()->addMenu(QStringLiteral("&Export"));
    AddPlannedAction(exportMenu, QStringLiteral("&Matlab ASCII"), QStringLiteral("MatlabASCII1"));
    AddPlannedAction(exportMenu, QStringLiteral("&Reines ASCII"), QStringLiteral("ReinesASCII1"));
    AddPlannedAction(exportMenu, QStringLiteral("&Spike 2 Import"),
                     QStringLiteral("Spike2Import1"));

    QMenu* bild = menuBar()->addMenu(QStringLiteral("&Bild"));
    AddPlannedAction(bild, QStringLiteral("&Kopiere nach ClipBoard"), QStringLiteral("Copy1"));
    AddPlannedAction(bild, QStringLiteral("Speichern als Bitmap"), QStringLiteral("SaveasBitmap1"));

    QMenu* kal = menuBar()->addMenu(QStringLiteral("Kalibrierung"));
    AddPlannedAction(kal, QStringLiteral("Dateneingabe"), QStringLiteral("DatenEingeben1"));
    AddPlannedAction(kal, QStringLiteral("Eichdaten Speichern"), QStringLiteral("KurveAnzeigen1"));
    AddPlannedAction(kal, QStringLiteral("Eichdaten Laden"), QStringLiteral("EichdatenLaden1"));
    AddPlannedAction(kal, QStringLiteral("Achsen Sonderfunktion"),
                     QStringLiteral("AchsenSonderfunktion1"));

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    QAction* info = hilfe->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("Info1"));
    connect(info, &QAction::triggered, this, &MainWindow::Info1Click);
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
    laden->setEnabled(false);
    QAction* speichern = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                        QStringLiteral("Speichern"));
    speichern->setObjectName(QStringLiteral("ToolButton3"));
    speichern->setEnabled(false);
    bar->addSeparator();

    auto makeModeButton = [&](const QString& name, const QString& text) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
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
    grid->addWidget(new QLabel(QStringLiteral("Wiederhol.:"), messung), 0, 0);
    WiederholEdit = new QLineEdit(messung);
    WiederholEdit->setObjectName(QStringLiteral("WiederholEdit"));
    grid->addWidget(WiederholEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ca. Dau.: "), messung), 1, 0);
    Label24 = new QLabel(QStringLiteral("5 min."), messung);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
        button->setEnabled(false);
        genColumn->addWidget(button);
    }
    column->addWidget(generator);

    for (const auto& [name, caption] :
         {std::pair{"Button2", "Achsenbezeich."}, std::pair{"Button1", "Parameter"},
          std::pair{"Button3", "Hardware"}}) {
        auto* button = new QPushButton(QString::fromUtf8(caption), panel);
        button->setObjectName(QString::fromUtf8(name));
        button->setEnabled(false);
        column->addWidget(button);
    }

    auto* optionen = new QGroupBox(QStringLiteral("Optionen"), panel);
    auto* optColumn = new QVBoxLayout(optionen);
    auto makeBox = [&](const QString& name, const QString& caption) {
        auto* box = new QCheckBox(caption, optionen);
        box->setObjectName(name);
        optColumn->addWidget(box);
        return box;
    };
    OnlineShow = makeBox(QStringLiteral("OnlineShow"), QStringLiteral("Onli. Anzeige"));
    CalibUse = makeBox(QStringLiteral("CalibUse"), QStringLiteral("Kal. benutzen"));
    ZufallBox = makeBox(QStringLiteral("ZufallBox"), QStringLiteral("Zufall benutzen"));
    LogStimulusBox = makeBox(QStringLiteral("LogStimulusBox"), QStringLiteral("Stimulus Log.(X)"));
    DateiBox = makeBox(QStringLiteral("DateiBox"), QStringLiteral("Dateisteuerung"));
    DateiBox->setEnabled(false);  // command-file control arrives with its own work
    column->addWidget(optionen);
    column->addStretch(1);

    connect(OnlineShow, &QCheckBox::toggled, this, [this](bool on) { Ws.OnlineShow = on; });
    connect(CalibUse, &QCheckBox::toggled, this, [this](bool on) { Ws.CalibUse = on; });
    connect(ZufallBox, &QCheckBox::toggled, this, [this](bool on) { Ws.ZufallBox = on; });
    connect(LogStimulusBox, &QCheckBox::clicked, this, [this](bool on) {
        Ws.LogStimulusBox = on;
        UpdateDurationEstimate();  // LogStimulusBoxClick
    });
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
    frameLayout->addWidget(PaintBox);
    column->addWidget(frame, 1);

    Panel2 = new QWidget(area);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(26);
    auto* label = new QLabel(QStringLiteral("Kommentar:"), Panel2);
    label->move(8, 6);
    label->adjustSize();
    KomEdit = new QLineEdit(Panel2);
    KomEdit->setObjectName(QStringLiteral("KomEdit"));
    KomEdit->move(label->x() + label->width() + 4, 2);
    connect(KomEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Ws.Comment = text.toStdString(); });
    Panel2->installEventFilter(this);
    column->addWidget(Panel2);
    return area;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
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
    engine::ResetToDefaults(Ws);
    Label24->setText(QStringLiteral("5 min."));
    SyncControlsFromWorkspace();
    UpdateDurationEstimate();
    PaintBox->update();
}

void MainWindow::StartenButClick() {
    WindowRunHost host(this, Ws, StatusPanel0, StatusPanel1, Label24, PaintBox);
    // The run's waits read the port themselves; the receiver must not take bytes meanwhile.
    const bool watching = Receiver.Watching();
    Receiver.Unwatch();
    Link.SetIdleHook([&host] { host.Pump(); });
    platform::PosixFileOps fileOps;
    files::RunJournal journal(std::string(files::RunJournalName), fileOps, Prompter);
    engine::RunContext run{Ws, host, Prompter, Link, &journal};
    engine::StartenButClick(run);
    Link.SetIdleHook({});
    if (watching) Receiver.Watch();
}

void MainWindow::UpdateDurationEstimate() {
    Label24->setText(QString::fromStdString(engine::DurationLabelText(Ws)));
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

void MainWindow::Info1Click() {
    Prompter.Message("Versionsinformation", "Kalomedrix Software V1.1d");
}

}  // namespace kmx::gui
