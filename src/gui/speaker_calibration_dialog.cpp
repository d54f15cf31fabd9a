/*
 * Lays out a modal dialog for calibrating the speaker through a microphone, and runs the
 * calibrator recording and the frequency sweep on a worker thread. Model (a
 * SpeakerCalibrationForm) holds every field as text along with the results: CopyOut moves the
 * widgets into it before each action, CopyIn moves it back, and ShowState rebuilds the enabled
 * states, progress, table and plot from it. Record and Measure check the fields through the model,
 * open a device from Factory on the worker, and post each point and the final result back to the
 * user interface thread with queued calls. StopFlag is shared with the worker; done and the
 * destructor set it and join before the dialog goes away. Prepare must run before Edit shows the
 * dialog.
 */
#include "gui/speaker_calibration_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/hardware_test.h"
#include "gui/calibration_dialog.h"
#include "gui/qt_canvas.h"
#include "gui/translation.h"

namespace kmx::gui {

namespace {

using calibration::SpeakerField;

// The live plot, drawn by the model on every paint.
class SweepPlot : public QWidget {
public:
    // Form is only read here, so each paint shows whatever the model holds at that moment.
    SweepPlot(QWidget* parent, const calibration::SpeakerCalibrationForm& form)
        : QWidget(parent), Form(form) {
        setMinimumSize(440, 220);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = this->font();
        // A pixel size, not a point size, so the plot's labels stay 11 pixels whatever size the
        // widget's own font has.
        font.setPixelSize(11);
        // The canvas lives for this one paint; the model draws into the widget's current width and
        // height.
        QtCanvas canvas(painter, font);
        Form.DrawSweepPlot(canvas, width(), height());
    }

private:
    const calibration::SpeakerCalibrationForm& Form;
};

// Each edit is named after its field so that it can be found by name; the width limit keeps the
// number columns narrow.
QLineEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setMaximumWidth(90);
    return edit;
}

}  // namespace

// Builds every widget and connection; nothing is measured until Prepare has filled the model.
// Factory is called later on the worker thread, not here.
SpeakerCalibrationDialog::SpeakerCalibrationDialog(QWidget* parent, Prompts& prompts,
                                                   DeviceFactory factory)
    : QDialog(parent), Prompter(prompts), Factory(std::move(factory)) {
    setObjectName(QStringLiteral("SpeakerCalibration"));
    setWindowTitle(Tr(calibration::SpeakerCaption));
    setModal(true);

    // Top to bottom: the microphone and sweep columns, the plot beside the table, the progress
    // row, the message line, then the buttons.
    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // The microphone.
    auto* micGroup = new QGroupBox(Tr(KMX_TR("SpeakerCalibration", "Mikrofon")), this);
    micGroup->setObjectName(QStringLiteral("MicGroup"));
    auto* mic = new QGridLayout(micGroup);
    MicPort = new QComboBox(micGroup);
    MicPort->setObjectName(QStringLiteral("MicPort"));
    // Editable so that a port missing from the list can still be typed; CopyOut takes the trimmed
    // current text.
    MicPort->setEditable(true);
    MicPort->setMinimumContentsLength(24);
    auto* micLabel = new QLabel(Tr(KMX_TR("SpeakerCalibration", "&Eingang:")), micGroup);
    micLabel->setObjectName(QStringLiteral("MicPortLabel"));
    micLabel->setBuddy(MicPort);
    MicPort->setAccessibleName(Tr(KMX_TR("SpeakerCalibration", "Eingang des Mikrofons")));
    mic->addWidget(micLabel, 0, 0);
    mic->addWidget(MicPort, 0, 1, 1, 3);
    // Item 0 stands for Model.Sine 1 and item 1 for Model.Sine 2 (see CopyIn and CopyOut).
    SineBox = new QComboBox(micGroup);
    SineBox->setObjectName(QStringLiteral("SineBox"));
    SineBox->addItem(Tr(KMX_TR("SpeakerCalibration", "Sinus 1")));
    SineBox->addItem(Tr(KMX_TR("SpeakerCalibration", "Sinus 2")));
    auto* sineLabel =
        new QLabel(Tr(KMX_TR("SpeakerCalibration", "Gemessener &Ausgang:")), micGroup);
    sineLabel->setObjectName(QStringLiteral("SineLabel"));
    sineLabel->setBuddy(SineBox);
    SineBox->setAccessibleName(Tr(KMX_TR("SpeakerCalibration", "Gemessener Ausgang")));
    mic->addWidget(sineLabel, 1, 0);
    mic->addWidget(SineBox, 1, 1, 1, 3);

    ByCalibrator =
        new QRadioButton(Tr(KMX_TR("SpeakerCalibration", "&Kalibrator am Mikrofon:")), micGroup);
    ByCalibrator->setObjectName(QStringLiteral("ByCalibrator"));
    ByFullScale = new QRadioButton(
        Tr(KMX_TR("SpeakerCalibration", "&Vollaussteuerung am Eingang (dB SPL):")), micGroup);
    ByFullScale->setObjectName(QStringLiteral("ByFullScale"));
    // The group makes the two radio buttons exclusive even though they sit in different rows of
    // the grid.
    auto* how = new QButtonGroup(this);
    how->addButton(ByCalibrator);
    how->addButton(ByFullScale);
    // Edits is indexed by SpeakerField; a field with no edit keeps a null slot, so every loop over
    // Edits checks for null.
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorDb)] =
        NumberEdit(micGroup, "CalibratorDb");
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorHz)] =
        NumberEdit(micGroup, "CalibratorHz");
    Edits[static_cast<std::size_t>(SpeakerField::MicFullScaleDb)] =
        NumberEdit(micGroup, "MicFullScaleDb");
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorDb)]->setAccessibleName(
        Tr(KMX_TR("SpeakerCalibration", "Pegel des Kalibrators in dB")));
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorHz)]->setAccessibleName(
        Tr(KMX_TR("SpeakerCalibration", "Frequenz des Kalibrators in Hz")));
    Edits[static_cast<std::size_t>(SpeakerField::MicFullScaleDb)]->setAccessibleName(
        Tr(KMX_TR("SpeakerCalibration", "Vollaussteuerung des Mikrofons in dB SPL")));
    mic->addWidget(ByCalibrator, 2, 0, 1, 4);
    auto* calRow = new QHBoxLayout;
    calRow->addSpacing(20);
    calRow->addWidget(Edits[static_cast<std::size_t>(SpeakerField::CalibratorDb)]);
    calRow->addWidget(new QLabel(QStringLiteral("dB"), micGroup));
    calRow->addWidget(Edits[static_cast<std::size_t>(SpeakerField::CalibratorHz)]);
    calRow->addWidget(new QLabel(QStringLiteral("Hz"), micGroup));
    RecordButton = new QPushButton(Tr(KMX_TR("SpeakerCalibration", "Aufnehmen")), micGroup);
    RecordButton->setObjectName(QStringLiteral("RecordButton"));
    calRow->addWidget(RecordButton);
    calRow->addStretch(1);
    mic->addLayout(calRow, 3, 0, 1, 4);
    CalibratorSays = new QLabel(micGroup);
    CalibratorSays->setObjectName(QStringLiteral("CalibratorSays"));
    CalibratorSays->setWordWrap(true);
    mic->addWidget(CalibratorSays, 4, 0, 1, 4);
    // The full-scale choice shares its row with its edit, which ShowState makes read-only when the
    // calibrator is chosen.
    mic->addWidget(ByFullScale, 5, 0, 1, 3);
    mic->addWidget(Edits[static_cast<std::size_t>(SpeakerField::MicFullScaleDb)], 5, 3);
    columns->addWidget(micGroup, 3);

    // The sweep.
    auto* sweepGroup = new QGroupBox(Tr(KMX_TR("SpeakerCalibration", "Durchlauf")), this);
    sweepGroup->setObjectName(QStringLiteral("SweepGroup"));
    auto* sweep = new QFormLayout(sweepGroup);
    // One row per sweep field; the translated label also becomes the edit's accessible name.
    const struct {
        SpeakerField Field;
        const char* Name;
        TextSource Label;
    } rows[] = {
        {SpeakerField::FromHz, "FromHz", KMX_TR("SpeakerCalibration", "von (Hz):")},
        {SpeakerField::ToHz, "ToHz", KMX_TR("SpeakerCalibration", "bis (Hz):")},
        {SpeakerField::PerOctave, "PerOctave", KMX_TR("SpeakerCalibration", "Punkte pro Oktave:")},
        {SpeakerField::LevelDb, "LevelDb", KMX_TR("SpeakerCalibration", "Nennpegel (dB):")},
        {SpeakerField::ToneMs, "ToneMs", KMX_TR("SpeakerCalibration", "Tondauer (ms):")},
        {SpeakerField::RampMs, "RampMs", KMX_TR("SpeakerCalibration", "Rampen cos² (ms):")},
        {SpeakerField::PauseMs, "PauseMs", KMX_TR("SpeakerCalibration", "Pause (ms):")},
    };
    for (const auto& row : rows) {
        QLineEdit* edit = NumberEdit(sweepGroup, row.Name);
        Edits[static_cast<std::size_t>(row.Field)] = edit;
        auto* label = new QLabel(Tr(row.Label), sweepGroup);
        label->setObjectName(QString::fromUtf8(row.Name) + QStringLiteral("Label"));
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        sweep->addRow(label, edit);
    }
    columns->addWidget(sweepGroup, 2);

    // The plot and the table side by side.
    auto* results = new QHBoxLayout;
    // The plot holds Model by reference, so it needs no copy of the data; ShowState asks it to
    // repaint.
    Plot = new SweepPlot(this, Model);
    Plot->setObjectName(QStringLiteral("SweepPlot"));
    Plot->setAccessibleName(Tr(KMX_TR("SpeakerCalibration", "Gemessener Pegel")));
    results->addWidget(Plot, 1);
    TableList = new QListWidget(this);
    TableList->setObjectName(QStringLiteral("TableList"));
    TableList->setAccessibleName(Tr(KMX_TR("CalibrationDialog", "Eichpunkte")));
    TableList->setFont(CalibrationDialog::ListFont());
    TableList->setFixedWidth(188);
    results->addWidget(TableList);
    top->addLayout(results, 1);

    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // Progress is kept in thousandths: ShowState shows a Model.Progress() of 0.4567 as
    // lround(456.7) = 457.
    Progress->setRange(0, 1000);
    Progress->setTextVisible(false);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    // The width is sized to the caption filled with three, three and four digits, so the label
    // keeps its width as the counts change.
    ProgressLabel->setMinimumWidth(ProgressLabel->fontMetrics().horizontalAdvance(
        Tr(KMX_TR("SpeakerCalibration", "%1 von %2 Frequenzen, noch %3 s"))
            .arg(QStringLiteral("000"), QStringLiteral("000"), QStringLiteral("0000"))));
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(ProgressLabel);
    top->addLayout(progressRow);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    top->addWidget(Message);

    auto* buttons = new QHBoxLayout;
    MeasureButton = new QPushButton(Tr(KMX_TR("SpeakerCalibration", "Messen")), this);
    MeasureButton->setObjectName(QStringLiteral("MeasureButton"));
    VerifyButton = new QPushButton(Tr(KMX_TR("SpeakerCalibration", "Prüfen")), this);
    VerifyButton->setObjectName(QStringLiteral("VerifyButton"));
    StopButton = new QPushButton(Tr(KMX_TR("SpeakerCalibration", "Stopp")), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    SaveButton = new QPushButton(Tr(KMX_TR("MainWindow", "Eichdaten Speichern")), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    OkButton = new QPushButton(Tr(KMX_TR("SpeakerCalibration", "OK")), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(Tr(KMX_TR("AudioSettings", "Abbrechen")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Only OK and Cancel keep auto-default, so pressing Enter never triggers measuring, verifying,
    // stopping or saving.
    for (QPushButton* b : {MeasureButton, VerifyButton, StopButton, SaveButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    top->addLayout(buttons);

    // Room for each caption with the style's margins, whatever the language makes of it.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 2 * margin + 8);
    }

    connect(RecordButton, &QPushButton::clicked, this, &SpeakerCalibrationDialog::Record);
    // Both buttons run the same sweep; true verifies against the table that exists instead of
    // building a new one.
    connect(MeasureButton, &QPushButton::clicked, this, [this] { Measure(false); });
    connect(VerifyButton, &QPushButton::clicked, this, [this] { Measure(true); });
    connect(StopButton, &QPushButton::clicked, this, &SpeakerCalibrationDialog::Stop);
    // Saving needs both a result and a SaveTable callback; if either one is missing, the click
    // does nothing.
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        if (Model.Result() && SaveTable) SaveTable(*Model.Result());
    });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The radio buttons toggle together, and each toggle keeps what was typed before ShowState
    // changes which edits are enabled. CopyIn blocks this signal so that loading the model does
    // not write half-loaded widgets back into it.
    connect(ByCalibrator, &QRadioButton::toggled, this, [this] {
        CopyOut();
        ShowState();
    });
}

// The worker uses this object, so it is stopped and joined first; queued calls aimed at this
// object are dropped once it is destroyed.
SpeakerCalibrationDialog::~SpeakerCalibrationDialog() {
    StopFlag = true;
    if (Worker.joinable()) Worker.join();
}

// A fresh form drops every earlier result and field before the saved settings and capture ports
// are filled in. A sample rate of zero or less is shown as no JACK server answering.
void SpeakerCalibrationDialog::Prepare(const engine::AudioSettings& audio, const Captures& captures,
                                       const calibration::SpeakerCalibrationSettings& saved,
                                       const engine::CalibrationTable& table) {
    Audio = audio;
    Saved = saved;
    Program = table;
    Model = calibration::SpeakerCalibrationForm();
    Model.Fill(saved, captures.Ports, captures.Physical, captures.SampleRate, audio.FullScaleDb);
    MicPort->clear();
    for (const std::string& port : Model.CapturePorts)
        MicPort->addItem(QString::fromStdString(port));
    Message->setText(captures.SampleRate > 0.0
                         ? QString()
                         : Tr(KMX_TR("SpeakerCalibration", "Kein JACK-Server antwortet.")));
    CopyIn();
    ShowState();
}

// Runs the dialog modally. The table changes only when the dialog is accepted and the model holds
// a result; otherwise it is left as it was and the answer is false.
bool SpeakerCalibrationDialog::Edit(engine::CalibrationTable& table) {
    if (exec() != QDialog::Accepted || !Model.Result()) return false;
    table = *Model.Result();
    return true;
}

// The model's fields are merged over the settings given to Prepare.
calibration::SpeakerCalibrationSettings SpeakerCalibrationDialog::Choices() const {
    return Model.Saved(Saved);
}

// ByCalibrator's signal is blocked so that its toggle handler does not run CopyOut in the middle
// of this copy.
void SpeakerCalibrationDialog::CopyIn() {
    const QSignalBlocker quiet(ByCalibrator);
    MicPort->setEditText(QString::fromStdString(Model.Field(SpeakerField::MicPort)));
    SineBox->setCurrentIndex(Model.Sine - 1);
    ByCalibrator->setChecked(Model.UseCalibrator);
    ByFullScale->setChecked(!Model.UseCalibrator);
    for (std::size_t i = 1; i < Edits.size(); ++i)
        if (Edits[i] != nullptr) Edits[i]->setText(QString::fromStdString(Model.Fields[i]));
    CalibratorSays->setText(Tr(Model.CalibratorText));
}

void SpeakerCalibrationDialog::CopyOut() {
    Model.Field(SpeakerField::MicPort) = MicPort->currentText().trimmed().toStdString();
    // Index 1 gives Sine 2; index 0, and -1 when nothing is selected, give Sine 1.
    Model.Sine = SineBox->currentIndex() == 1 ? 2 : 1;
    Model.UseCalibrator = ByCalibrator->isChecked();
    for (std::size_t i = 1; i < Edits.size(); ++i)
        if (Edits[i] != nullptr) Model.Fields[i] = Edits[i]->text().trimmed().toStdString();
}

// Recording the calibrator starts no sweep in the model, so a worker that can still be joined also
// counts as running.
void SpeakerCalibrationDialog::ShowState() {
    const bool running = Model.Running() || Worker.joinable();
    for (QWidget* w : {static_cast<QWidget*>(MicPort), static_cast<QWidget*>(SineBox),
                       static_cast<QWidget*>(ByCalibrator), static_cast<QWidget*>(ByFullScale),
                       static_cast<QWidget*>(MeasureButton), static_cast<QWidget*>(VerifyButton),
                       static_cast<QWidget*>(OkButton)})
        w->setEnabled(!running);
    // Every edit follows the running state first; the calibrator's two edits are then narrowed
    // further to the calibrator choice.
    for (QLineEdit* edit : Edits)
        if (edit != nullptr) edit->setEnabled(!running);
    const bool calibrator = ByCalibrator->isChecked();
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorDb)]->setEnabled(!running && calibrator);
    Edits[static_cast<std::size_t>(SpeakerField::CalibratorHz)]->setEnabled(!running && calibrator);
    RecordButton->setEnabled(!running && calibrator);
    // A level recorded from the calibrator is shown, not typed.
    Edits[static_cast<std::size_t>(SpeakerField::MicFullScaleDb)]->setReadOnly(calibrator);
    StopButton->setEnabled(running);
    SaveButton->setEnabled(!running && Model.Result().has_value());
    Progress->setValue(static_cast<int>(std::lround(1000.0 * Model.Progress())));
    ProgressLabel->setText(Model.Running() ? Tr(Model.ProgressText()) : QString());
    // The table is rebuilt from scratch on each call, including once for every sweep point as it
    // arrives.
    TableList->clear();
    if (Model.Result()) {
        TableView.Fill(*Model.Result());
        for (const std::string& line : TableView.Lines())
            TableList->addItem(QString::fromStdString(line));
    }
    Plot->update();
}

// Returns true when there is no error; otherwise shows the message and moves the focus, with its
// text selected, to the field at fault.
bool SpeakerCalibrationDialog::Check(const std::optional<calibration::SpeakerFieldError>& error) {
    if (!error) return true;
    Prompter.Message(CautionCaption, error->Message);
    if (error->Field == SpeakerField::MicPort) {
        MicPort->setFocus();
    } else if (QLineEdit* edit = Edits[static_cast<std::size_t>(error->Field)]) {
        edit->setFocus();
        edit->selectAll();
    }
    return false;
}

// Joins any finished worker before starting the next, and clears StopFlag so that an earlier Stop
// does not end the new run at once.
void SpeakerCalibrationDialog::RunInBackground(std::function<void()> work) {
    if (Worker.joinable()) Worker.join();
    StopFlag = false;
    Worker = std::thread(std::move(work));
    // Called after the thread starts, so the joinable worker already shows as running.
    ShowState();
}

// After the join, the posted points and the final result are delivered at once so that the model
// holds them before this returns.
void SpeakerCalibrationDialog::WaitForSweep() {
    if (Worker.joinable()) Worker.join();
    QCoreApplication::sendPostedEvents(this);
}

// The calibrator's values come as a pair: the worker passes first and second on as the level and
// the frequency to measure at.
void SpeakerCalibrationDialog::Record() {
    CopyOut();
    calibration::SpeakerFieldError error{};
    const auto calibrator = Model.Calibrator(&error);
    if (!Check(calibrator ? std::nullopt : std::optional(error))) return;
    engine::AudioSettings settings = Audio;
    settings.InputPort = Model.Field(SpeakerField::MicPort);
    Message->setText(Tr(KMX_TR("SpeakerCalibration", "Der Kalibrator wird aufgenommen…")));
    // Settings and calibrator are captured by value; the device is opened, used and closed on the
    // worker before the result is posted.
    RunInBackground([this, settings, calibrator] {
        Text why;
        calibration::CalibratorResult result;
        if (auto device = Factory(settings, why))
            result = calibration::MeasureCalibrator(*device, calibrator->first, calibrator->second,
                                                    2.0, StopFlag);
        else
            result.Message = Text(engine::AudioDeviceClosedBecauseMessage).Arg(why);
        // The worker posts this as its last step, so the join here is brief; it must happen before
        // ShowState, or the dialog would still show as running.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (Worker.joinable()) Worker.join();
                Model.CalibratorRecorded(result);
                CopyIn();
                Message->setText(QString());
                ShowState();
            },
            Qt::QueuedConnection);
    });
}

void SpeakerCalibrationDialog::Measure(bool verify) {
    CopyOut();
    calibration::SpeakerFieldError error{};
    const auto sweep = Model.Sweep(&error);
    if (!Check(sweep ? std::nullopt : std::optional(error))) return;
    const auto micFullScale = Model.MicFullScale(&error);
    if (!Check(micFullScale ? std::nullopt : std::optional(error))) return;
    engine::AudioSettings settings = Audio;
    settings.InputPort = Model.Field(SpeakerField::MicPort);
    // The table to verify against: the latest result, or else the program's table. It is kept in a
    // member because the worker reads it through a pointer for the whole run.
    Verified = Model.Result() ? *Model.Result() : Program;
    // The sweep begins in the model before the worker starts, so the first posted point already
    // finds it running.
    Model.Begin(*sweep, verify);
    Message->setText(QString());
    RunInBackground([this, settings, sweep, micFullScale, verify] {
        Text why;
        calibration::SweepResult result;
        if (auto device = Factory(settings, why)) {
            result = calibration::RunSweep(
                *device, *sweep, {*micFullScale}, verify ? &Verified : nullptr, StopFlag,
                [this](const calibration::SweepPoint& point, std::size_t total) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, point, total] {
                            Model.Add(point, total);
                            ShowState();
                        },
                        Qt::QueuedConnection);
                });
        } else {
            // When no device opens, the sweep ends as refused, with the reason in the message.
            result.How = calibration::SweepResult::End::Refused;
            result.Message = Text(engine::AudioDeviceClosedBecauseMessage).Arg(why);
        }
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (Worker.joinable()) Worker.join();
                // Model.End takes the result and gives back the text to show.
                Message->setText(Tr(Model.End(result)));
                ShowState();
            },
            Qt::QueuedConnection);
    });
}

// Only raises the flag; the worker finishes on its own and posts its result as usual.
void SpeakerCalibrationDialog::Stop() {
    StopFlag = true;
}

// Posted points and the final result are delivered after the join. If the model is still running
// after that, the sweep is ended as stopped before the dialog closes.
void SpeakerCalibrationDialog::done(int result) {
    // The sweep ends before the dialog does: the table is replaced only by a whole one.
    StopFlag = true;
    if (Worker.joinable()) Worker.join();
    QCoreApplication::sendPostedEvents(this);
    if (Model.Running()) Model.End({calibration::SweepResult::End::Stopped, {}, {}});
    QDialog::done(result);
}

}  // namespace kmx::gui
