/*
 * Shows the audio settings as a Qt dialog over a form model. The field widgets in `Fields` mirror
 * the form's texts, and a check box mirrors its RecordSignal flag. Edit drives the cycle: Open
 * binds the audio interface and prompts, fills form and widgets, and starts a timer. While the
 * dialog is up, edits flow into the form and on to the audio interface, and the timer refreshes
 * trace, spike rate and monitor state. OK validates before closing, and only an accepted dialog
 * writes the form back; `Syncing` keeps widget updates made from the form from feeding back into
 * it.
 */
#include "gui/audio_settings_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "gui/input_trace.h"
#include "gui/translation.h"

namespace kmx::gui {

using engine::AudioField;

namespace {

// The accessible name of a field comes from its label caption with mnemonic ampersands and a
// trailing colon removed, so "Sinus &1 Ausgang:" becomes "Sinus 1 Ausgang".
QString Name(const QString& caption) {
    QString name = caption;
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name;
}

// An editable port box: the list offers the known ports, but any text can be typed, and the box is
// at least 26 characters wide.
QComboBox* PortBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // A typed port name is taken as it is, neither added to the list nor completed from it.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(26);
    return box;
}

// With `offFirst` an empty item comes first, so the box can be emptied by choice; an empty box
// shows its placeholder ("aus" for the monitor port).
void SetItems(QComboBox* box, const std::vector<std::string>& ports, bool offFirst) {
    box->clear();
    if (offFirst) box->addItem(QString());
    for (const auto& port : ports) box->addItem(QString::fromStdString(port));
    // Port names can be long; the list opens wide enough to show them whole.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
}

}  // namespace

AudioSettingsDialog::AudioSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AudioSettings"));
    setWindowTitle(Tr(engine::AudioSettingsCaption));

    Sine1Port = PortBox(this);
    Sine2Port = PortBox(this);
    InputPort = PortBox(this);
    MonitorPort = PortBox(this);
    const auto numberEdit = [this] {
        auto* edit = new QLineEdit(this);
        edit->setMaximumWidth(90);
        return edit;
    };
    Threshold = numberEdit();
    DeadTime = numberEdit();
    ExtraDelay = numberEdit();
    FullScale = numberEdit();
    VoltsFullScale = numberEdit();
    AmplifierGain = numberEdit();
    // The order here must be that of engine::AudioField and of `rows` below, since one index ties
    // a widget, its row and its field number together.
    Fields = {Sine1Port,  Sine2Port, InputPort,   Threshold,      DeadTime,
              ExtraDelay, FullScale, MonitorPort, VoltsFullScale, AmplifierGain};

    struct Row {
        const char* Object;
        TextSource Caption;
        TextSource Hint;  // the placeholder of an empty port box, or a tool tip
    };
    // One row per field in the order of `Fields`; DeadTime has no hint, and its empty TextSource
    // is skipped in the loop.
    const Row rows[engine::AudioFieldCount] = {
        {"Sine1Port", KMX_TR("AudioSettings", "Sinus &1 Ausgang:"),
         KMX_TR("AudioSettings", "erster physischer Ausgang")},
        {"Sine2Port", KMX_TR("AudioSettings", "Sinus &2 Ausgang:"),
         KMX_TR("AudioSettings", "zweiter physischer Ausgang")},
        {"InputPort", KMX_TR("AudioSettings", "Spike-&Eingang:"),
         KMX_TR("AudioSettings", "erster physischer Eingang")},
        {"Threshold", KMX_TR("AudioSettings", "&Schwelle (Vollaussteuerung):"),
         KMX_TR("AudioSettings",
                "Das Vorzeichen ist die Richtung: +0.5 steigend durch die halbe "
                "Vollaussteuerung (TTL-Pulse), -0.3 fallend durch -0.3")},
        {"DeadTime", KMX_TR("AudioSettings", "&Totzeit nach einem Spike (ms):"), {}},
        {"ExtraDelay", KMX_TR("AudioSettings", "Zusätzliche &Verzögerung (ms):"),
         KMX_TR("AudioSettings", "Zu den Latenzen, die JACK meldet: Lautsprecherabstand, Wandler")},
        {"FullScale", KMX_TR("AudioSettings", "&Pegel bei Vollaussteuerung (dB):"),
         KMX_TR("AudioSettings", "Der Pegel eines Sinus mit voller Aussteuerung")},
        {"MonitorPort", KMX_TR("AudioSettings", "&Monitor-Ausgang:"),
         KMX_TR("AudioSettings", "aus")},
        {"VoltsFullScale", KMX_TR("AudioSettings", "Eingang: V&olt bei Vollaussteuerung:"),
         KMX_TR("AudioSettings",
                "Leer: unbekannt. Mit der Verstärkung gibt der NWB-Export das Signal in Volt an "
                "der Elektrode an")},
        {"AmplifierGain", KMX_TR("AudioSettings", "Verstärkun&g des Verstärkers:"),
         KMX_TR("AudioSettings", "Leer: unbekannt. Zum Beispiel 1000 für 60 dB")},
    };
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < engine::AudioFieldCount; ++i) {
        const Row& row = rows[i];
        QWidget* field = Fields[i];
        const QString caption = Tr(row.Caption);
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("%1Label").arg(QLatin1String(row.Object)));
        label->setBuddy(field);
        field->setObjectName(QLatin1String(row.Object));
        field->setAccessibleName(Name(caption));
        const auto at = static_cast<int>(i);
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
        // A port box gets its hint as the placeholder shown while it is empty; a line edit gets it
        // as a tool tip.
        if (row.Hint.Source == nullptr) continue;
        if (auto* box = qobject_cast<QComboBox*>(field))
            box->lineEdit()->setPlaceholderText(Tr(row.Hint));
        else
            field->setToolTip(Tr(row.Hint));
    }
    // Set after the loop, so Sine2Port keeps its placeholder and also has this tool tip.
    Sine2Port->setToolTip(
        Tr(KMX_TR("AudioSettings", "Derselbe Ausgang wie für Sinus 1 spielt beide Töne gemischt")));
    RecordSignal = new QCheckBox(Tr(KMX_TR("AudioSettings", "Signal &aufzeichnen")), this);
    RecordSignal->setObjectName(QStringLiteral("RecordSignal"));
    RecordSignal->setToolTip(Tr(KMX_TR(
        "AudioSettings",
        "Eine Messung zeichnet den Spike-Eingang neben ihren Daten auf, damit ihre Spikes mit "
        "einer anderen Schwelle neu gezählt werden können")));
    // While ShowForm sets the box from the form, the toggle is not written back into it.
    connect(RecordSignal, &QCheckBox::toggled, this, [this](bool on) {
        if (!Syncing) Form.RecordSignal = on;
    });
    grid->addWidget(RecordSignal, static_cast<int>(engine::AudioFieldCount), 1);
    grid->setColumnStretch(1, 1);

    Trace = new InputTrace(this);
    Trace->setObjectName(QStringLiteral("Trace"));
    Trace->setAccessibleName(Tr(KMX_TR("AudioSettings", "Eingangssignal mit Schwelle")));
    Trace->setToolTip(Tr(KMX_TR("AudioSettings", "Die Schwelle ist mit der Maus zu ziehen")));
    // The line dragged is the threshold typed: the field follows, and the monitor with it.
    Trace->ThresholdDragged = [this](double value) {
        Form.DragThreshold(value);
        // When the text changes, setText emits textChanged, so FieldEdited also runs and passes
        // the dragged threshold on to the audio interface.
        Threshold->setText(QString::fromStdString(Form.Field(AudioField::Threshold)));
    };
    // Values: their texts are their names.
    SpikeRate = new QLabel(Tr(engine::SpikeRateText(0.0)), this);
    SpikeRate->setObjectName(QStringLiteral("SpikeRate"));
    // Sized for the text of 99999 spikes per second, so the label does not change width as the
    // rate changes.
    SpikeRate->setMinimumWidth(
        SpikeRate->fontMetrics().horizontalAdvance(Tr(engine::SpikeRateText(99999.0))));
    MonitorState = new QLabel(this);
    MonitorState->setObjectName(QStringLiteral("MonitorState"));
    MonitorState->setWordWrap(true);
    auto* live = new QHBoxLayout;
    live->addWidget(SpikeRate);
    live->addWidget(MonitorState, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter in a field, which goes through done() and its
    // validation.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(Tr(KMX_TR("AudioSettings", "Abbrechen")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    // The trace takes the extra height when the dialog grows.
    column->addWidget(Trace, 1);
    column->addLayout(live);
    column->addLayout(buttons);

    // Connected last, once all widgets exist; every edit of any field reaches FieldEdited together
    // with its AudioField.
    for (std::size_t i = 0; i < engine::AudioFieldCount; ++i) {
        const auto field = static_cast<AudioField>(i);
        const auto edited = [this, field](const QString& text) { FieldEdited(field, text); };
        if (auto* box = qobject_cast<QComboBox*>(Fields[i]))
            connect(box, &QComboBox::editTextChanged, this, edited);
        else
            connect(static_cast<QLineEdit*>(Fields[i]), &QLineEdit::textChanged, this, edited);
    }
    // Clock gives the milliseconds passed to FollowFields, by which a typed port is judged to have
    // settled; the timer itself runs only from Open to done.
    Clock.start();
    Timer = new QTimer(this);
    Timer->setInterval(RefreshMs);
    connect(Timer, &QTimer::timeout, this, &AudioSettingsDialog::Refresh);
}

void AudioSettingsDialog::ShowForm() {
    Syncing = true;
    SetItems(Sine1Port, Form.PlaybackPorts, false);
    SetItems(Sine2Port, Form.PlaybackPorts, false);
    SetItems(InputPort, Form.CapturePorts, false);
    SetItems(MonitorPort, Form.PlaybackPorts, true);
    for (std::size_t i = 0; i < engine::AudioFieldCount; ++i) {
        const QString text = QString::fromStdString(Form.Fields[i]);
        if (auto* box = qobject_cast<QComboBox*>(Fields[i])) {
            // findText gives -1 for a port not in the list, which leaves no item selected;
            // setEditText then shows the text anyway.
            box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
            box->setEditText(text);
        } else {
            static_cast<QLineEdit*>(Fields[i])->setText(text);
        }
    }
    RecordSignal->setChecked(Form.RecordSignal);
    Syncing = false;
}

void AudioSettingsDialog::FieldEdited(AudioField field, const QString& text) {
    // Ignored while ShowForm fills the widgets, and while no audio interface is bound (before Open
    // and after Edit).
    if (Syncing || Audio == nullptr) return;
    Form.Field(field) = text.toStdString();
    // A port picked from the list (or typed to the end of one) is taken at once; one being
    // typed waits until the typing stops.
    const auto* box = qobject_cast<QComboBox*>(Fields[static_cast<std::size_t>(field)]);
    // A text matching no list item counts as still being typed: it goes in with the current time,
    // and a later Refresh takes it once it has settled.
    if (box != nullptr && box->findText(text, Qt::MatchExactly) < 0)
        Form.FollowFields(*Audio, static_cast<double>(Clock.elapsed()));
    else
        Form.FollowFields(*Audio);
    // Any edit may move the threshold line or change the monitor problem, so both are shown again.
    Trace->SetThreshold(Form.ThresholdLine());
    MonitorState->setText(Tr(Form.MonitorProblem));
}

// Runs on every timer tick, each RefreshMs, between Open and done.
void AudioSettingsDialog::Refresh() {
    if (Audio == nullptr) return;
    // Ports typed a moment ago are taken once they have settled.
    Form.FollowFields(*Audio, static_cast<double>(Clock.elapsed()));
    MonitorState->setText(Tr(Form.MonitorProblem));
    Trace->Take(*Audio);
    SpikeRate->setText(Tr(engine::SpikeRateText(Audio->SpikesPerSecond())));
}

void AudioSettingsDialog::Open(const engine::AudioSettings& settings, engine::AudioInterface& audio,
                               Prompts& prompts) {
    Audio = &audio;
    Ask = &prompts;
    Form.Fill(settings, audio);
    ShowForm();
    // Applied at once, without a settling time, so the stored ports are taken as soon as the
    // dialog opens.
    Form.FollowFields(audio);
    Trace->SetThreshold(Form.ThresholdLine());
    MonitorState->setText(Tr(Form.MonitorProblem));
    // A first refresh, so that trace and spike rate show before the first timer tick.
    Refresh();
    Timer->start();
}

void AudioSettingsDialog::done(int result) {
    // Only OK is checked; Cancel and closing the window close without validation. A wrong field
    // keeps the dialog open and gets the focus.
    if (result == Accepted && Ask != nullptr) {
        if (const auto wrong = Form.Validate(*Ask)) {
            Fields[static_cast<std::size_t>(*wrong)]->setFocus();
            return;
        }
    }
    // Stopped on every close, accepted or not, so no refresh or monitor output outlives the
    // dialog.
    Timer->stop();
    if (Audio != nullptr) Form.StopMonitor(*Audio);
    QDialog::done(result);
}

bool AudioSettingsDialog::Edit(engine::AudioSettings& settings, engine::AudioInterface& audio,
                               Prompts& prompts) {
    Open(settings, audio, prompts);
    Sine1Port->setFocus();
    // exec returns only once done() has let the dialog close.
    const bool ok = exec() == Accepted;
    // The settings change only on OK; Cancel leaves them as they were passed in.
    if (ok) Form.WriteBack(settings);
    // Unbinding makes later edits and refreshes return early instead of reaching the caller's
    // objects.
    Audio = nullptr;
    Ask = nullptr;
    return ok;
}

}  // namespace kmx::gui
