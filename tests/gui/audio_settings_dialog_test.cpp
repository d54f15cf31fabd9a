// The device in software as the window shows it: the port "JACK" in the hardware dialog, the
// settings dialog beside it on a fake audio system, and the settings kept between sessions.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "gui/app_font.h"
#include "gui/audio_settings_dialog.h"
#include "gui/audio_settings_store.h"
#include "gui/hardware_dialog.h"
#include "gui/input_trace.h"
#include "gui/main_window.h"
#include "recording_seams.h"
#include "support/fake_audio_interface.h"
#include "support/modal_script.h"

using kmx::engine::AudioSettings;
using kmx::gui::AudioSettingsDialog;
using kmx::gui::HardwareDialog;
using kmx::testing::FakeAudioInterface;
using kmx::testing::ModalScript;

namespace {

// Reports no entries for any path, so the hardware dialog's list holds no adapters found on disk.
class NoAdapters final : public kmx::engine::DeviceFolder {
public:
    std::vector<std::string> Entries(const std::string&) const override { return {}; }
};

// Hands out fakes whose server answers as `Answers` says, and keeps the last one to look at.
struct FakeAudioSystem {
    // Copied into each fake when it is created, so changing it affects only fakes made afterwards.
    bool Answers = true;
    // Does not own the fake: the unique_ptr returned by the factory does, so Last is valid only
    // while that owner keeps it.
    FakeAudioInterface* Last = nullptr;
    // The factory captures this, so the FakeAudioSystem must outlive every dialog that holds the
    // factory.
    kmx::gui::AudioInterfaceFactory Factory() {
        return [this] {
            auto audio = std::make_unique<FakeAudioInterface>();
            audio->Answers = Answers;
            Last = audio.get();
            return std::unique_ptr<kmx::engine::AudioInterface>(std::move(audio));
        };
    }
};

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

class AudioSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so settings saved by one test never reach the next; main has already
    // pointed the store at a temporary folder.
    void init() { QSettings(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix")).clear(); }

    void jackIsOfferedWhileAServerAnswersAndItsSettingsFollowThePort() {
        FakeAudioSystem system;
        HardwareDialog dialog(nullptr, std::make_unique<NoAdapters>());
        dialog.AudioFactory = system.Factory();
        QVERIFY(!dialog.AudioSettingsButton->accessibleName().isEmpty());
        // The dialog is opened twice, first with a server that answers and then without one.
        for (const bool answers : {true, false}) {
            system.Answers = answers;
            QString lastItem;
            bool onCom = true, onJack = false, onTyped = false;
            ModalScript script;
            script.Then([&](QWidget*) {
                // The port list is rebuilt when the dialog opens, so its last item shows whether
                // "JACK" was offered.
                lastItem = dialog.ComSelect->itemText(dialog.ComSelect->count() - 1);
                onCom = dialog.AudioSettingsButton->isEnabled();
                dialog.ComSelect->lineEdit()->clear();
                // A leading space and lower case still count as the JACK port when typed.
                QTest::keyClicks(dialog.ComSelect->lineEdit(), QStringLiteral(" jack"));
                onTyped = dialog.AudioSettingsButton->isEnabled();
                // Moving to index 0 first ensures that selecting the last item is a real change
                // and emits its signal even if that item was already current.
                dialog.ComSelect->setCurrentIndex(0);
                dialog.ComSelect->setCurrentIndex(dialog.ComSelect->count() - 1);
                onJack = dialog.AudioSettingsButton->isEnabled();
                // Clicked from a zero timer so that this step returns before the dialog closes.
                QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
            });
            // Blocks in the modal dialog until OK is clicked.
            dialog.ChooseHardware(1, "COM2:");
            QVERIFY(script.Done());
            // Without a server the list ends with the last COM port instead of "JACK".
            QCOMPARE(lastItem, answers ? QStringLiteral("JACK") : QStringLiteral("COM9:"));
            QVERIFY(!onCom);
            QVERIFY(onTyped);  // typing it works whether a server answers or not
            QCOMPARE(onJack, answers);
        }
    }

    void theButtonOpensTheSettingsWithTheLiveInputAndOkSavesThem() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts(log);
        kmx::testing::RecordingDesktop desktop(log);
        kmx::gui::MainWindow w(prompts, desktop);
        w.show();
        FakeAudioSystem system;
        w.Hardware->AudioFactory = system.Factory();
        AudioSettingsDialog* settings = w.AudioDlg;

        QStringList sine1Items, inputItems, monitorItems;
        QString threshold, rate, state, dragged, draggedExpected;
        int traceColumns = 0;
        QWidget* shownDialog = nullptr;
        QWidget* focusAfterRefusal = nullptr;
        bool openAfterRefusal = false, traceFilled = false;
        ModalScript script;
        script
            .Then([&](QWidget*) {
                // Index 1 is Simulation, so OK starts no hardware test.
                w.Hardware->HardSel->setCurrentIndex(1);  // Simulation: no test follows
                w.Hardware->ComSelect->setEditText(QStringLiteral("JACK"));
                // The settings button is clicked from the event loop, so the next step sees the
                // settings dialog open modally over the hardware dialog.
                QTimer::singleShot(0, w.Hardware->AudioSettingsButton, &QToolButton::click);
            })
            .Then([&](QWidget* shown) {
                // Acts from the event loop, not from inside the script's timer, so that the
                // dialog's own refresh timer runs while the step waits for it.
                shownDialog = shown;
                QTimer::singleShot(0, settings, [&] {
                    // Only looks and acts here, so that the dialogs close whatever it finds.
                    sine1Items = Items(settings->Sine1Port);
                    inputItems = Items(settings->InputPort);
                    monitorItems = Items(settings->MonitorPort);
                    threshold = settings->Threshold->text();
                    // The timer refreshes the live view from the fake, a column per pixel of
                    // the plot inside its scales.
                    traceFilled = QTest::qWaitFor(
                        [&] {
                            // Columns() holds two entries per layout column once the view is full;
                            // the wait allows up to 5000 ms for the refresh timer to fill it.
                            return settings->Trace->Columns().size() ==
                                   2 * static_cast<std::size_t>(
                                           settings->Trace->Layout().Columns());
                        },
                        5000);
                    // Halved to count layout columns rather than entries.
                    traceColumns = static_cast<int>(settings->Trace->Columns().size() / 2);
                    rate = settings->SpikeRate->text();
                    state = settings->MonitorState->text();

                    // The threshold line dragged on the trace: the field follows.
                    const auto area = settings->Trace->Layout();
                    // Rows for 0.5 and -0.25 from the trace's own layout, so the drag starts on
                    // the threshold line, which shows the loaded +0.5.
                    const int from = kmx::engine::TraceRowIn(area, 0.5);
                    const int to = kmx::engine::TraceRowIn(area, -0.25);
                    QTest::mousePress(settings->Trace, Qt::LeftButton, {}, QPoint(100, from));
                    QTest::mouseMove(settings->Trace, QPoint(100, to));
                    QTest::mouseRelease(settings->Trace, Qt::LeftButton, {}, QPoint(100, to));
                    dragged = settings->Threshold->text();
                    // A pixel row maps back to a value only roughly near -0.25, so the expected
                    // text is taken from the release row at the same three decimals.
                    draggedExpected =
                        QString::number(kmx::engine::TraceThresholdAt(area, to), 'f', 3);

                    settings->Threshold->clear();  // typed on the way to -0.3: the monitor follows
                    QTest::keyClicks(settings->Threshold, QStringLiteral("-0.3"));
                    settings->Sine1Port->setCurrentIndex(0);  // both tones on playback_1
                    settings->Sine2Port->setCurrentIndex(0);
                    // -1 is outside 0 to 1000 ms and makes OK show the refusal message.
                    settings->DeadTime->setText(QStringLiteral("-1"));
                    QTest::mouseClick(settings->OKButton, Qt::LeftButton);  // refused: stays open
                    openAfterRefusal = settings->isVisible();
                    // After a refusal, focus goes to the offending field.
                    focusAfterRefusal = settings->focusWidget();
                    settings->DeadTime->setText(QStringLiteral("2"));
                    // Both clicks are queued: the settings dialog closes first, then the hardware
                    // dialog, and only then does Button3's click return.
                    QTimer::singleShot(0, settings->OKButton, &QPushButton::click);
                    QTimer::singleShot(0, w.Hardware->OKButton, &QPushButton::click);
                });
            });
        // Button3 opens the hardware dialog modally, and the script steps run while it is up.
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        QVERIFY(script.Done());
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures));

        QCOMPARE(shownDialog, static_cast<QWidget*>(settings));
        QVERIFY(traceFilled);
        QVERIFY(openAfterRefusal);
        QCOMPARE(focusAfterRefusal, static_cast<QWidget*>(settings->DeadTime));
        const QStringList playback{"system:playback_1", "system:playback_2", "system:playback_3"};
        QCOMPARE(sine1Items, playback);
        QCOMPARE(inputItems, (QStringList{"system:capture_1", "system:capture_2"}));
        QCOMPARE(monitorItems, QStringList{QString()} + playback);  // off first
        // The threshold field shows its sign even for a positive value.
        QCOMPARE(threshold, QStringLiteral("+0.5"));
        QCOMPARE(QString::number(dragged.toDouble(), 'f', 3), draggedExpected);
        QVERIFY(dragged.startsWith(QLatin1Char('-')));
        QCOMPARE(traceColumns, settings->Trace->Layout().Columns());
        // The view fills nearly the whole widget: more than its width less 60 pixels.
        QVERIFY(traceColumns > settings->Trace->width() - 60);
        QCOMPARE(rate, QStringLiteral("Spikes/s: 12"));
        QCOMPARE(state, QString());
        // Only the dead-time refusal was reported; the dragged and typed thresholds raised no
        // message.
        QCOMPARE(log, QStringList{QStringLiteral("Message|Achtung|Totzeit ungültig! Erlaubt sind 0 "
                                                 "bis 1000 ms.")});

        // What OK took is the window's, and saved.
        AudioSettings expected;
        // Both tones were put on playback_1, and OutputPorts holds that port once.
        expected.OutputPorts = {"system:playback_1"};
        expected.SpikeThreshold = -0.3;
        expected.DeadTimeMs = 2.0;
        QCOMPARE(w.AudioSettings(), expected);
        QCOMPARE(kmx::gui::LoadAudioSettings(), expected);
        // The hardware dialog's OK stored the typed port in the workspace.
        QCOMPARE(w.GetWorkspace().ComPort, std::string("JACK"));
    }

    void theMonitorStopsOnCancelAndTheSettingsStayAsTheyWere() {
        FakeAudioInterface audio;
        QStringList log;
        kmx::testing::RecordingPrompts prompts(log);
        AudioSettingsDialog dialog;
        AudioSettings settings;
        settings.InputPort = "system:capture_2";
        const AudioSettings before = settings;
        ModalScript script;
        script.Then([&](QWidget*) {
            QCOMPARE(dialog.InputPort->currentText(), QStringLiteral("system:capture_2"));
            // Changing the input restarts the monitor, as does the level change below; both
            // changes are dropped on Cancel.
            dialog.InputPort->setCurrentIndex(0);
            dialog.FullScale->setText(QStringLiteral("110"));
            QTimer::singleShot(0, &dialog, &QDialog::close);  // the close box is Cancel
        });
        QVERIFY(!dialog.Edit(settings, audio, prompts));
        QVERIFY(script.Done());
        // Cancel leaves the caller's settings exactly as they were passed in.
        QCOMPARE(settings, before);
        QCOMPARE(audio.Starts.size(), std::size_t{3});  // opening, input, level
        QCOMPARE(audio.Stops, 1);
        QVERIFY(log.isEmpty());
    }

    void withoutAServerTheDialogSaysSoAndStillTakesTheSettings() {
        FakeAudioInterface audio;
        // Without a server, opening starts no monitor and the state label explains why.
        audio.Answers = false;
        QStringList log;
        kmx::testing::RecordingPrompts prompts(log);
        AudioSettingsDialog dialog;
        AudioSettings settings;
        QString state;
        ModalScript script;
        script.Then([&](QWidget*) {
            state = dialog.MonitorState->text();
            dialog.Sine1Port->setEditText(QStringLiteral("Built-in Audio:playback_FL"));
            dialog.Sine2Port->setEditText(QStringLiteral("Built-in Audio:playback_FR"));
            QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
        });
        // Edit returns true on OK and writes the edited ports into settings.
        QVERIFY(dialog.Edit(settings, audio, prompts));
        QCOMPARE(state, QStringLiteral("Kein JACK-Server antwortet."));
        QCOMPARE(settings.OutputPorts, (std::vector<std::string>{"Built-in Audio:playback_FL",
                                                                 "Built-in Audio:playback_FR"}));
        QVERIFY(audio.Starts.empty());
    }

    void settingsRoundTripAndAStartShowsTheSavedOnes() {
        struct Case {
            std::vector<std::string> Outputs;
            double Threshold;
            std::string Monitor;
        };
        // Covers no outputs, a negative threshold with a monitor port, and port names containing
        // spaces.
        const Case cases[] = {
            {{}, 0.5, ""},
            {{"system:playback_2"}, -1.0, "system:playback_1"},
            {{"a b:out 1", "a b:out 2"}, 0.125, ""},
        };
        for (const Case& c : cases) {
            AudioSettings saved;
            saved.OutputPorts = c.Outputs;
            saved.InputPort = "system:capture_1";
            saved.SpikeThreshold = c.Threshold;
            saved.DeadTimeMs = 0.25;
            saved.ExtraDelayMs = 3.5;
            saved.FullScaleDb = 100.0;
            saved.MonitorPort = c.Monitor;
            // These fields are derived from the case so each round trip covers both boolean values
            // and both zero and nonzero figures.
            saved.RecordSignal = c.Threshold > 0.0;
            saved.VoltsAtFullScale = c.Monitor.empty() ? 0.0 : 2.5;
            saved.AmplifierGain = c.Monitor.empty() ? 0.0 : 1000.0;
            kmx::gui::SaveAudioSettings(saved);
            // A new window loads what was just saved and must match it field by field.
            kmx::gui::MainWindow w;
            QCOMPARE(w.AudioSettings(), saved);
        }
        // A number edited by hand out of its limits, or no number, opens as its default.
        QSettings store(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix"));
        // 0 is outside the threshold's limits and "laut" is not a number; each falls back to its
        // default, 0.5 and 120.
        store.setValue(QStringLiteral("AudioInterface/SpikeThreshold"), 0);
        store.setValue(QStringLiteral("AudioInterface/FullScaleDb"), QStringLiteral("laut"));
        store.sync();
        const AudioSettings loaded = kmx::gui::LoadAudioSettings();
        QCOMPARE(loaded.SpikeThreshold, 0.5);
        QCOMPARE(loaded.FullScaleDb, 120.0);
        // Keys left untouched keep the value saved by the last case.
        QCOMPARE(loaded.DeadTimeMs, 0.25);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    // The settings go to a folder of the test's own, never the user's.
    QTemporaryDir config;
    // Without a usable temporary folder no test runs and main returns 2.
    if (!config.isValid()) return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    AudioSettingsDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "audio_settings_dialog_test.moc"
