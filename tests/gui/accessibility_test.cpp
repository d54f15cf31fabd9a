// What the controls show is what assistive technology is told: every label that shows a value
// (the duration, the status bar, the stop box's progress, the timing window's point) is named by
// its text, and the plot's name holds the values it draws as text. Each check reads the accessible
// interface after the value changed.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <QAccessible>

#include "analysis/tuning_analysis.h"
#include "display/plot_data.h"
#include "gui/audio_settings_dialog.h"
#include "gui/calibration_dialog.h"
#include "gui/hardware_dialog.h"
#include "gui/main_window.h"
#include "gui/param_dialog.h"
#include "gui/timing_window.h"
#include "recording_seams.h"
#include "support/fake_audio_interface.h"

using kmx::gui::MainWindow;

namespace {

// Returns an empty QString when Qt has no accessible interface for the widget, so a missing
// interface fails a name check instead of crashing the test.
QString Name(QWidget* w) {
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w);
    return a11y ? a11y->text(QAccessible::Name) : QString();
}

// Same lookup as Name but reads the Value text, which is where a line edit reports its contents.
QString Value(QWidget* w) {
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w);
    return a11y ? a11y->text(QAccessible::Value) : QString();
}

// The visible labels below root whose shown text is neither in their accessible name nor in
// their value ("&" marks a mnemonic and is not shown).
QStringList LabelsHidingTheirText(QWidget* root) {
    QStringList hidden;
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    // findChildren returns only descendants, so a root that is itself a QLabel, such as a message
    // box's own label, is added by hand.
    if (auto* self = qobject_cast<QLabel*>(root)) labels << self;
    for (QLabel* label : labels) {
        // Hidden labels and empty texts are skipped, so a root must be shown before it is checked,
        // and a blank label is never reported.
        if (!label->isVisible() || label->text().isEmpty()) continue;
        QString shown = label->text();
        // Removes an ampersand only when a character other than an ampersand follows it: "&Datei"
        // becomes "Datei" and "A&&B" becomes "A&B", which is the text Qt draws.
        shown.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        // Containment rather than equality, so an accessible name may carry more than the shown
        // text as long as the shown text is in it.
        if (!Name(label).contains(shown) && !Value(label).contains(shown))
            hidden << label->objectName() + QStringLiteral(" shows \"") + shown +
                          QStringLiteral("\", is told \"") + Name(label) + QLatin1Char('"');
    }
    return hidden;
}

// Builds the name the plot is expected to have from the workspace alone; with the tuning overlay
// on it runs the same analysis on fresh plot data and appends its summary line after a comma.
QString PlotName(const kmx::engine::Workspace& ws) {
    QString name =
        QStringLiteral("Grafik der Messdaten, Maximum: ") + QString::number(ws.MaxSpikeCount);
    if (ws.TuningOverlay) {
        kmx::display::PlotData data(ws);
        name += QStringLiteral(", ") + QString::fromStdString(kmx::analysis::SummaryLine(
                                           kmx::analysis::AnalyseTuning(ws, data)));
    }
    return name;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void theDurationIsToldAsItChanges() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Each pair is typed into the repeat field and then checked on the duration label; "abc"
        // shows the zero-duration case for text that is not a number.
        for (const auto& [typed, shown] :
             {std::pair{"10", "7 min"}, std::pair{"abc", "0 min"}, std::pair{"2", "1 min"}}) {
            // Cleared first, because keyClicks appends to the text left by the previous pair.
            w.WiederholEdit->clear();
            QTest::keyClicks(w.WiederholEdit, QString::fromUtf8(typed));
            QCOMPARE(w.Label24->text(), QString::fromUtf8(shown));
            QCOMPARE(Name(w.Label24), QString::fromUtf8(shown));
            QCOMPARE(Value(w.WiederholEdit), QString::fromUtf8(typed));
        }
        // The description stays fixed while the name follows the value.
        QCOMPARE(QAccessible::queryAccessibleInterface(w.Label24)->text(QAccessible::Description),
                 QStringLiteral("ca. Dauer der Messung"));
        const QStringList hidden = LabelsHidingTheirText(&w);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    void statusBarStopBoxAndPlotAreToldDuringAndAfterARun() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Name(w.PaintBox), QStringLiteral("Grafik der Messdaten"));  // nothing drawn
        auto& ws = w.GetWorkspace();
        ws.XStart = ws.YStart = 1;
        ws.XStep = ws.YStep = 1;
        ws.XStop = ws.YStop = 300;  // 90000 points, 10 times: far longer than one pump
        w.WiederholEdit->setText(QStringLiteral("10"));
        w.OnlineShow->setChecked(true);
        QStringList duringRun;
        bool checked = false;
        // The zero timer fires only once an event loop runs, which happens inside the run's modal
        // stop box, so these checks see the window mid-run.
        QTimer::singleShot(0, &w, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failing QVERIFY inside the lambda returns only from the lambda, so the checked
            // flag is what tells the test body that every check in here passed.
            QVERIFY(box != nullptr);
            QVERIFY(w.StatusPanel0->text().startsWith(QStringLiteral("Messung: ")));
            QCOMPARE(Name(w.StatusPanel0), w.StatusPanel0->text());
            QCOMPARE(Name(w.StatusPanel1), QStringLiteral("Status: Messung läuft"));
            QVERIFY(box->informativeText().startsWith(QStringLiteral("Punkt ")));
            duringRun = LabelsHidingTheirText(box) + LabelsHidingTheirText(&w);
            // The box's progress is one of its labels, and told as shown.
            bool progressTold = false;
            for (QLabel* label : box->findChildren<QLabel*>())
                progressTold = progressTold || (label->text() == box->informativeText() &&
                                                Name(label) == box->informativeText());
            QVERIFY(progressTold);
            checked = true;
            // Clicking Ok closes the stop box, which lets StartenButClick return to the test.
            box->button(QMessageBox::Ok)->click();
        });
        w.StartenButClick();
        QVERIFY(checked);
        QVERIFY2(duringRun.isEmpty(), qPrintable(duringRun.join(QLatin1Char('\n'))));
        // Ensures the run produced data, so the name checked next is built from a nonzero maximum.
        QVERIFY(ws.MaxSpikeCount > 0);
        QCOMPARE(Name(w.PaintBox), PlotName(ws));
        QCOMPARE(Name(w.StatusPanel0), QStringLiteral("Messung: -"));
        QCOMPARE(Name(w.StatusPanel1), QStringLiteral("Status: Bereit"));

        // The tuning figures drawn over the plot are told too, and go when the overlay goes.
        auto* tuning = w.findChild<QAction*>(QStringLiteral("TuningAnzeigen1"));
        QVERIFY(tuning != nullptr);
        // The first trigger turns the overlay on; grab() makes the plot paint now rather than on a
        // later event-loop pass, before its name is read.
        tuning->trigger();
        w.PaintBox->grab();
        QCOMPARE(Name(w.PaintBox), PlotName(ws));
        // At least two ", " separators show that the summary line added figures beyond the
        // maximum.
        QVERIFY(Name(w.PaintBox).count(QStringLiteral(", ")) >= 2);
        // The second trigger turns the overlay off again, so the expected name falls back to the
        // maximum alone.
        tuning->trigger();
        w.PaintBox->grab();
        QCOMPARE(Name(w.PaintBox), PlotName(ws));

        const QStringList after = LabelsHidingTheirText(&w);
        QVERIFY2(after.isEmpty(), qPrintable(after.join(QLatin1Char('\n'))));
    }

    void theTimingWindowTellsThePointItShows() {
        kmx::gui::TimingWindow timing;
        const QString caption = QStringLiteral("50k/5 (Frequenz / in Hz/Amplitude / in dB)");
        QString name, xMax;
        QStringList hidden;
        // Scheduled before ShowPoint, because the lambda fires only once that call runs an event
        // loop; closing the window inside the lambda lets ShowPoint return.
        QTimer::singleShot(0, &timing, [&] {
            name = Name(timing.FreqLabel);
            xMax = Value(timing.XMax);
            hidden = LabelsHidingTheirText(&timing);
            timing.close();
        });
        timing.ShowPoint(caption.toStdString(), {"12,1;250,2;", "40,1;"});
        QCOMPARE(name, caption);
        QCOMPARE(xMax, timing.XMax->text());
        QVERIFY(!xMax.isEmpty());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    void theDialogsLabelsAreToldAsShown() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts{log};
        kmx::gui::ParamDialog param;
        kmx::gui::HardwareDialog hardware;
        kmx::gui::CalibrationDialog calibration(nullptr, prompts);
        // Each dialog is shown before it is checked, since LabelsHidingTheirText skips labels that
        // are not visible.
        for (QWidget* dialog : std::initializer_list<QWidget*>{&param, &hardware, &calibration}) {
            dialog->show();
            const QStringList hidden = LabelsHidingTheirText(dialog);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
            dialog->hide();
        }
    }

    // The spikes per second and, without a server, why the live view stays empty.
    void theAudioSettingsTellTheRateAndWhyNothingIsDrawn() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts{log};
        // Runs once with a server that answers and once without one, on a fresh fake and dialog
        // each time.
        for (const bool answers : {true, false}) {
            kmx::testing::FakeAudioInterface audio;
            audio.Answers = answers;
            kmx::gui::AudioSettingsDialog dialog;
            dialog.Open(kmx::engine::AudioSettings{}, audio, prompts);
            dialog.show();
            QCOMPARE(dialog.SpikeRate->text(),
                     answers ? QStringLiteral("Spikes/s: 12") : QStringLiteral("Spikes/s: 0"));
            // The state label is empty exactly when the server answers, and carries text
            // otherwise.
            QCOMPARE(dialog.MonitorState->text().isEmpty(), answers);
            const QStringList hidden = LabelsHidingTheirText(&dialog);
            // Rejected before the check, so the dialog is closed the same way whether or not the
            // check passes.
            dialog.reject();
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
        }
    }
};

// Creates the application object and runs each private slot as one test.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
