// The dialog "Lautsprecher einmessen" wired to its model: the fields, a sweep on a speaker model
// in memory with the plot and the table growing, a wrong field's message, and the table taken
// over only on OK. The rules themselves are tested in core (speaker_form_test).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/speaker_calibration_dialog.h"
#include "recording_seams.h"
#include "support/model_sweep_device.h"

using kmx::gui::SpeakerCalibrationDialog;

namespace {

// Factory handed to the dialog: it copies the audio settings it is opened with into opened, if
// given, and returns an in-memory speaker model, so no sound hardware is touched.
SpeakerCalibrationDialog::DeviceFactory Model(kmx::engine::AudioSettings* opened = nullptr) {
    return [opened](const kmx::engine::AudioSettings& settings,
                    kmx::Text&) -> std::unique_ptr<kmx::calibration::SweepDevice> {
        if (opened != nullptr) *opened = settings;
        return std::make_unique<kmx::testing::ModelDevice>();
    };
}

// The test expects the microphone list to come up on system:capture_2 from these names.
const SpeakerCalibrationDialog::Captures Ports{{"system:capture_1", "system:capture_2"}, 2, 96000};

// Settings the sweep relies on: no calibrator step, a fixed microphone full scale, and a sweep up
// to 8000 Hz at three tones per octave, which yields the ten points checked below.
kmx::calibration::SpeakerCalibrationSettings Known() {
    kmx::calibration::SpeakerCalibrationSettings s;
    s.UseCalibrator = false;
    s.MicFullScaleDb = 130;
    s.Sweep.ToHz = 8000;
    s.Sweep.PerOctave = 3;  // 10 tones
    return s;
}

}  // namespace

class SpeakerCalibrationDialogTest : public QObject {
    Q_OBJECT
private slots:
    void aSweepFillsThePlotAndTheTableTakenOnOk() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts(log);
        kmx::engine::AudioSettings opened;
        SpeakerCalibrationDialog dialog(nullptr, prompts, Model(&opened));
        kmx::engine::AudioSettings audio;
        audio.OutputPorts = {"system:playback_1"};
        kmx::engine::CalibrationTable table;
        dialog.Prepare(audio, Ports, Known(), table);
        QCOMPARE(dialog.MicPort->currentText(), QStringLiteral("system:capture_2"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("ToHz"))->text(),
                 QStringLiteral("8000"));

        // The button is disabled as soon as a sweep starts; WaitForSweep and QTRY_VERIFY then let
        // the sweep finish before its points and table are read.
        QTest::mouseClick(dialog.MeasureButton, Qt::LeftButton);
        QVERIFY(!dialog.MeasureButton->isEnabled());
        dialog.WaitForSweep();
        QTRY_VERIFY(!dialog.Form().Running());
        QCOMPARE(opened.InputPort, std::string("system:capture_2"));
        QCOMPARE(opened.OutputPorts, audio.OutputPorts);
        QCOMPARE(dialog.Form().Points().size(), std::size_t{10});
        QVERIFY(dialog.Form().Result().has_value());
        QCOMPARE(dialog.TableList->count(), 10);
        QVERIFY(dialog.SaveButton->isEnabled());
        // An empty log means the sweep raised no box.
        QVERIFY(log.isEmpty());

        // OK hands the new table over; Cancel would keep the old one.
        QTimer::singleShot(0, &dialog, [&] { dialog.OkButton->click(); });
        // Edit runs the dialog modally, so the OK click is queued before it; table changes only
        // because OK is pressed.
        QVERIFY(dialog.Edit(table));
        QCOMPARE(table.CalibCount, 10);
        // The new table starts at 1000 Hz, the first tone of the sweep.
        QCOMPARE(table.CalibFreq[0], 1000.0);
    }

    void aWrongFieldIsSaidAndNothingPlays() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts(log);
        int made = 0;
        SpeakerCalibrationDialog dialog(
            nullptr, prompts,
            [&made](const kmx::engine::AudioSettings&,
                    kmx::Text&) -> std::unique_ptr<kmx::calibration::SweepDevice> {
                ++made;
                return std::make_unique<kmx::testing::ModelDevice>();
            });
        // made counts factory calls; it stays 0, so the bad start frequency stops the sweep before
        // any device is opened.
        dialog.Prepare({}, Ports, Known(), {});
        dialog.findChild<QLineEdit*>(QStringLiteral("FromHz"))->setText(QStringLiteral("9000"));
        QTest::mouseClick(dialog.MeasureButton, Qt::LeftButton);
        dialog.WaitForSweep();
        QCOMPARE(made, 0);
        QCOMPARE(log.size(), 1);
        // Only the start of the message is matched; the full entry goes into the failure output.
        QVERIFY2(log[0].startsWith(QStringLiteral("Message|Achtung|Die Startfrequenz 9000 Hz")),
                 qPrintable(log[0]));
    }
};

// QTEST_MAIN creates the QApplication the dialog's widgets need.
QTEST_MAIN(SpeakerCalibrationDialogTest)
#include "speaker_calibration_dialog_test.moc"
