/*
 * Drives the main window's parameter dialog from inside its modal loop. WhenDialogShows polls
 * until the dialog is the active modal widget and then runs a test step there. AnswerMessages
 * clicks OK on each message box that comes up while an action runs and keeps their texts. Type
 * replaces a line edit's text with key presses. Each test opens the dialog by clicking Button1,
 * and checks in turn its captions and preview, that an invalid value keeps it open, that an edited
 * sweep reaches the workspace and a measurement, and the column layout.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "gui/app_font.h"
#include "gui/main_window.h"
#include "gui/param_dialog.h"

using kmx::gui::MainWindow;
using kmx::gui::ParamDialog;

namespace {

// Runs `step` once the parameter dialog is up (from inside its modal loop).
void WhenDialogShows(MainWindow& w, std::function<void(ParamDialog&)> step) {
    // The timer is a child of the window, so it is deleted with the window even if the dialog
    // never shows. It ticks every 5 ms.
    auto* poll = new QTimer(&w);
    QObject::connect(poll, &QTimer::timeout, &w, [&w, poll, step] {
        // Until Button1's click has opened the dialog modally, each tick returns at once.
        if (QApplication::activeModalWidget() != w.ParamDlg) return;
        // Stopping before step runs matters because the QTRY macros and message boxes inside step
        // spin event loops that would otherwise fire this timer again.
        poll->stop();
        poll->deleteLater();
        // A failed check returns early: the dialog is then closed without the check.
        struct Closer {
            ParamDialog& D;
            ~Closer() {
                // done(0) is called only when the step has not already closed the dialog.
                if (D.isVisible()) D.done(0);
            }
        } closer{*w.ParamDlg};
        step(*w.ParamDlg);
    });
    poll->start(5);
}

// Answers the message boxes that come up while `action` runs, collecting their texts.
QStringList AnswerMessages(const std::function<void()>& action) {
    QStringList texts;
    QTimer poll;
    // The ticks arrive inside the event loops that action runs, such as a message box's modal
    // loop. Each box found is recorded as "title: text" and dismissed with OK.
    QObject::connect(&poll, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(5);
    // The timer lives on the stack, so polling stops as soon as this function returns.
    action();
    return texts;
}

void Type(QLineEdit* edit, const QString& text) {
    // Selecting all first makes the typed keys replace the old text. keyClicks sends real key
    // events, so the edit's validation and signals run as they would for a user.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class ParamDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheFieldsWithTheirCaptionsAndTags() {
        MainWindow w;
        w.show();
        bool seen = false;
        WhenDialogShows(w, [&](ParamDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Parameter"));
            QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("PFrS1"))->text(), QStringLiteral("X"));
            // ParamEdits is indexed by sinus, then by field, as the object name PAmplS2 at [1][1]
            // shows. Sinus 1's frequency is disabled while it serves as the X axis, and field 1
            // shows "Y".
            QVERIFY(!d.ParamEdits[0][0]->isEnabled());
            QCOMPARE(d.ParamEdits[0][1]->text(), QStringLiteral("Y"));
            // The first picture has checked and rounded every field.
            QTRY_COMPARE(d.ParamEdits[1][0]->text(), QStringLiteral("4999.168"));
            QCOMPARE(d.ParamEdits[1][1]->objectName(), QStringLiteral("PAmplS2"));
            // Each edit carries an integer Tag property. StartX's Tag is 0.
            QCOMPARE(d.ParamEdits[1][1]->property("Tag").toInt(), 1101);
            QCOMPARE(d.StartX->property("Tag").toInt(), 0);
            QVERIFY(d.ParamEdits[0][2]->isReadOnly());
            QCOMPARE(d.ParamEdits[0][2]->text(), QStringLiteral("5"));
            QCOMPARE(d.StepLabel->text(), QStringLiteral("     Step"));
            // XBox offers seven axis choices. Index 2 reads "Start / ms", and index 6 is used by a
            // later test for T4 of Sinus 1.
            QCOMPARE(d.XBox->count(), 7);
            QCOMPARE(d.XBox->itemText(2), QStringLiteral("Start / ms"));
            QCOMPARE(d.TBoxes[1][2]->toolTip(), QStringLiteral("Dauer der Schlußrampe"));
            QVERIFY(d.TBoxes[0][0]->isChecked());
            QStringList titles;
            for (auto* box : d.findChildren<QGroupBox*>()) titles << box->title();
            QVERIFY(titles.contains(QStringLiteral("Parameter Sinus 1")));
            QVERIFY(titles.contains(QStringLiteral("Parameter Sinus 2")));
            QStringList labels;
            for (auto* label : d.findChildren<QLabel*>()) labels << label->text();
            for (const char* caption : {"X-Achse", "Y-Achse", "Sinus", "Frequenz", "Amplitude",
                                        "Start Offset", "#=Aus", "Hz (50-100k)", "ms (0-10000)"})
                QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);
            // The preview has been drawn: the rise of Sinus 1 is counted, so red.
            QTRY_VERIFY(d.SinusBox1->Picture.pixel(4, 19) == qRgb(255, 0, 0) ||
                        d.SinusBox1->Picture.pixel(3, 19) == qRgb(255, 0, 0));
            seen = true;
            d.close();
        });
        // The click returns only after the step has closed the modal dialog, so seen and
        // visibility are checked after it.
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        QVERIFY(seen);
        QVERIFY(!w.ParamDlg->isVisible());
    }

    // T2 of Sinus 2 must lie between 50 and 5000. Typing 20 makes close show one warning and leave
    // the dialog open. Typing 100 then lets it close, and 100 is stored in the workspace.
    void refusesToCloseWhileAValueIsInvalid() {
        MainWindow w;
        w.show();
        QStringList messages;
        bool stillOpen = false;
        WhenDialogShows(w, [&](ParamDialog& d) {
            Type(d.ParamEdits[1][4], QStringLiteral("20"));
            // close runs inside AnswerMessages, so the warning it raises is recorded and answered
            // rather than blocking.
            messages = AnswerMessages([&] { d.close(); });
            stillOpen = d.isVisible();
            Type(d.ParamEdits[1][4], QStringLiteral("100"));
            d.close();
        });
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        QVERIFY(stillOpen);
        QCOMPARE(messages, QStringList{QString::fromUtf8(
                               "Achtung: Parameterwert nicht gültig:\nT2 von Sinus 2 (50-5000)")});
        // ParamIndex(4, 1) is field 4 of Sinus 2, which is the same value as ParamEdits[1][4].
        QCOMPARE(w.GetWorkspace().Params.Value[kmx::engine::ParamIndex(4, 1)], 100.0);
    }

    void parameterThenStartenMeasuresTheEditedSweep() {
        MainWindow w;
        w.show();
        WhenDialogShows(w, [&](ParamDialog& d) {
            // X on T4 of Sinus 1 from 100 to 300 ms in steps of 100.
            d.XBox->setCurrentIndex(6);
            emit d.XBox->activated(6);
            Type(d.StartX, QStringLiteral("100"));
            Type(d.StepX, QStringLiteral("100"));
            Type(d.StopX, QStringLiteral("300"));
            QCOMPARE(d.ParamEdits[0][6]->text(), QStringLiteral("X"));
            // After X moves to T4, Sinus 1's frequency edit no longer reads "X" and shows 5000.
            QCOMPARE(d.ParamEdits[0][0]->text(), QStringLiteral("5000"));
            d.close();
        });
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        const auto& ws = w.GetWorkspace();
        QCOMPARE(ws.XWasBinIch, 6);
        QCOMPARE(ws.Mess1Dauer, 276.0);
        QCOMPARE(ws.XAchsenString, std::string("T4 von Sinus 1"));
        // Six points of 276 ms make 1656 ms, which is shown as "0 min".
        QCOMPARE(w.Label24->text(), QStringLiteral("0 min"));  // 6 points of 276 ms

        // Starten measures the sweep that was just set in the dialog. MessList then holds six
        // "X;Y" entries running from X 100 to X 300.
        QTest::mouseClick(w.StartenBut, Qt::LeftButton);
        QCOMPARE(ws.MessList.size(), std::size_t{6});
        QCOMPARE(ws.MessList.front(), std::string("100;4875"));
        QCOMPARE(ws.MessList.back(), std::string("300;9750"));
        QCOMPARE(ws.MParams.Value[kmx::engine::ParamIndex(0, 0)], 4999168.0);
    }

    void leftColumnTakesHalfTheWidth() {
        // A stand-alone dialog with no main window is enough for the layout check.
        ParamDialog d;
        d.show();
        d.resize(901, d.height());
        // The left column ends in the middle of the dialog, rounded down.
        QTRY_COMPARE(d.LeftPanel->x() + d.LeftPanel->width(), 450);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application font is set before the tests run, so the pixel checks and captions use the
    // font the program itself uses.
    kmx::gui::ApplyApplicationFont(app);
    ParamDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "param_dialog_test.moc"
