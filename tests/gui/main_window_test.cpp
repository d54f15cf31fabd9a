/*
 * Drives the main window through its widgets, actions, shortcuts and drag-and-drop under QtTest,
 * and checks what each reaches: the workspace it exposes, its status texts, the painted plot, the
 * clipboard and files written to temporary folders. Windows built by ScriptedWindow get recording
 * prompts and file dialogs that append every box and dialog to one shared log. A test can then
 * tell which command ran from the log's first entry, and can feed answers in advance through
 * Entries and Answers. Trigger and DropOn reach commands as a user would: by object name, or by a
 * drag carrying one file URL. main applies the application font before any test slot runs.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "files/parameter_file.h"
#include "gui/app_font.h"
#include "gui/main_window.h"
#include "gui/qt_prompts.h"
#include "recording_seams.h"

using kmx::gui::MainWindow;
using kmx::testing::RecordingDesktop;
using kmx::testing::RecordingPrompts;

namespace {

// A window whose boxes and file dialogs are written to one log.
struct ScriptedWindow {
    // Log is declared first because members are constructed in declaration order and Prompts and
    // Dialogs are built with a reference to it; Window comes last for the same reason, since it
    // takes both seams.
    QStringList Log;
    RecordingPrompts Prompts{Log};
    RecordingDesktop Dialogs{Log};
    MainWindow Window{Prompts, Dialogs};
};

// The working folder of the program for one test.
class InFolder {
public:
    // The previous folder is read in the initializer list, before setCurrent changes it, and the
    // destructor puts it back, so a test that stops at a failed check still leaves later tests in
    // the original folder.
    explicit InFolder(const QString& dir) : Previous(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(Previous); }

private:
    QString Previous;
};

// Actions are looked up before buttons, so a name used by both reaches the action; QFAIL here
// records the failure and returns only from Trigger, and the calling test goes on with its next
// check.
void Trigger(MainWindow& w, const char* name) {
    if (auto* action = w.findChild<QAction*>(QString::fromUtf8(name)))
        action->trigger();
    else if (auto* button = w.findChild<QAbstractButton*>(QString::fromUtf8(name)))
        button->click();
    else
        QFAIL(name);
}

// Sends a drag-enter and then, only if the window accepts it, a drop, both at (10, 10) and
// carrying one local file URL; true means the drop was sent, and the drop's own acceptance isn't
// checked.
bool DropOn(MainWindow& w, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Clearing the accepted flag before sending makes isAccepted afterwards reflect only what the
    // window's drag-enter handler decided.
    enter.ignore();
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    return true;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Checks a plain window as constructed: caption, minimum size, one repetition with its
    // estimate, DisBalk chosen, idle status texts and simulation as the hardware choice.
    void opensWithCaptionDefaultsAndIdleStatus() {
        MainWindow w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Kalomedrix Software Package"));
        QCOMPARE(w.minimumSize(), QSize(700, 542));
        QCOMPARE(w.WiederholEdit->text(), QStringLiteral("1"));
        QCOMPARE(w.Label24->text(), QStringLiteral("1 min"));
        QVERIFY(w.DisBalk->isChecked());
        QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Messung: -"));
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
        QCOMPARE(w.GetWorkspace().HardwareChoice, kmx::engine::SimulationMode);
    }

    // By the rule noted in the Starten test, 10 repetitions of 40 points give 10 * 40 * 1.02 / 60
    // = 6.8, shown as 7 min; text that is no number gives 0 min.
    void durationFollowsTheRepetitionsAsTheUserTypes() {
        MainWindow w;
        w.WiederholEdit->clear();
        QTest::keyClicks(w.WiederholEdit, QStringLiteral("10"));
        QCOMPARE(w.Label24->text(), QStringLiteral("7 min"));
        w.WiederholEdit->clear();
        QTest::keyClicks(w.WiederholEdit, QStringLiteral("abc"));
        QCOMPARE(w.Label24->text(), QStringLiteral("0 min"));
        // Clicking LogStimulusBox must set the matching workspace field as well as the box.
        QTest::mouseClick(w.LogStimulusBox, Qt::LeftButton);
        QVERIFY(w.GetWorkspace().LogStimulusBox);
    }

    void newKeepsTheCommentAndTheOptions() {
        MainWindow w;
        w.KomEdit->setText(QStringLiteral("Zelle 3, links"));
        w.ZufallBox->setChecked(true);
        w.OnlineShow->setChecked(true);
        w.DisTab->click();
        w.GetWorkspace().MessList.push_back("1;2");
        w.GetWorkspace().MAnzWieder = 2;
        w.WiederholEdit->setText(QStringLiteral("5"));

        // ResetToDefaults keeps KomEdit and ZufallBox, clears OnlineShow, returns to DisBalk and
        // one repetition, and empties MessList while MAnzWieder stays at 2.
        w.ResetToDefaults();

        QCOMPARE(w.KomEdit->text(), QStringLiteral("Zelle 3, links"));
        QVERIFY(w.ZufallBox->isChecked());
        QVERIFY(!w.OnlineShow->isChecked());
        QVERIFY(w.DisBalk->isChecked());
        QCOMPARE(w.WiederholEdit->text(), QStringLiteral("1"));
        QCOMPARE(w.Label24->text(), QStringLiteral("1 min"));
        QVERIFY(w.GetWorkspace().MessList.empty());
        QCOMPARE(w.GetWorkspace().MAnzWieder, 2);
    }

    void paintBoxShowsTheMeasuredPlot() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Before any data the plot area is white both at its centre and a seventh of the way
        // across.
        const QImage blank = w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(blank.pixel(blank.width() / 2, blank.height() / 2), qRgb(255, 255, 255));
        QCOMPARE(blank.pixel(blank.width() / 7, blank.height() / 2), qRgb(255, 255, 255));

        auto& ws = w.GetWorkspace();
        // Two points at one level, with results only for repetition 1; RecomputeMaxima runs after
        // the lists are filled, and the next grab shows the plot.
        ws.MessList = {"5000000;5000", "10000000;5000"};
        ws.ErgList[1] = {"1,3;", "2,1;"};
        ws.MAnzWieder = 1;
        kmx::engine::RecomputeMaxima(ws);
        const QImage plot = w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The Y axis stands at u = 100, a tenth of the width.
        const int tenth = plot.width() / 10;
        bool axis = false;
        // Three columns are tried because the tenth may round a pixel either way; a 700-pixel wide
        // box gives tenth 70, and columns 69 to 71 are checked.
        for (int x = tenth - 1; x <= tenth + 1; ++x)
            axis = axis || plot.pixel(x, plot.height() / 2) == qRgb(0, 0, 0);
        QVERIFY(axis);
    }

    void startenRunsASimulatedMeasurementInTheWindow() {
        MainWindow w;
        w.show();
        // With the default plan of 40 points, two repetitions fill MessList with 40 entries and
        // ErgList[2] with 40 results; the checks follow the click directly, so the run has ended
        // by the time it returns.
        w.WiederholEdit->setText(QStringLiteral("2"));
        QTest::mouseClick(w.StartenBut, Qt::LeftButton);
        const auto& ws = w.GetWorkspace();
        QCOMPARE(ws.MessList.size(), std::size_t{40});
        QCOMPARE(ws.ErgList[2].size(), std::size_t{40});
        QCOMPARE(ws.MAnzWieder, 2);
        QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Messung: -"));
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
        QCOMPARE(w.Label24->text(), QStringLiteral("1 min"));   // Round(2 * 40 * 1.02 / 60)
        QVERIFY(QApplication::activeModalWidget() == nullptr);  // the stop box is gone
    }

    void okInTheStopBoxEndsTheRunAndKeepsWhatWasMeasured() {
        MainWindow w;
        w.show();
        auto& ws = w.GetWorkspace();
        ws.XStart = ws.YStart = 1;
        ws.XStep = ws.YStep = 1;
        ws.XStop = ws.YStop = 300;  // 90000 points, 10 times: far longer than one pump
        w.WiederholEdit->setText(QStringLiteral("10"));
        bool clicked = false;
        // The zero-time timer fires from the event loop the stop box runs, so the lambda finds
        // that box as the active modal widget and clicks OK while the run is still going; a failed
        // QVERIFY inside returns only from the lambda.
        QTimer::singleShot(0, &w, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Messung"));
            QCOMPARE(box->text(), QStringLiteral("Zum Beenden bitte OK anklicken"));
            box->button(QMessageBox::Ok)->click();
            clicked = true;
        });
        w.StartenButClick();
        // clicked proves the box was shown; the run then ends early, keeping at least one
        // repetition and fewer than all 90000 points.
        QVERIFY(clicked);
        QVERIFY(ws.MAnzWieder >= 1);
        // ErgList is indexed by repetition number, so the last repetition reached is
        // ErgList[MAnzWieder].
        const auto measured = ws.ErgList[static_cast<std::size_t>(ws.MAnzWieder)].size();
        QVERIFY(measured < 90000u);
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void commentEditEndsFivePixelsBeforeItsStrip() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // rightGap must be 5 both at the first size and after a resize.
        auto rightGap = [&] { return w.Panel2->width() - (w.KomEdit->x() + w.KomEdit->width()); };
        QCOMPARE(rightGap(), 5);
        w.resize(900, 700);
        // QTRY_COMPARE keeps processing events until the gap matches, because the new layout is
        // applied through events after resize rather than at once.
        QTRY_COMPARE(rightGap(), 5);
        // Panel2 must also have grown with the window rather than keeping its first width.
        QVERIFY(w.Panel2->width() > 700 - 139 - 10);
    }

    // Each row names a control and the start of the first log entry it must produce, written by
    // the recording seams as fields joined by '|'.
    void eachMenuItemAndButtonReachesItsCommand() {
        const struct {
            const char* Control;
            const char* FirstBox;
        } rows[] = {
            {"Laden1", "Open|Parameter laden"},
            {"ToolButton4", "Open|Parameter laden"},
            {"Speichern1", "Save|Parameter Speichern"},
            {"ToolButton3", "Save|Parameter Speichern"},
            {"MatlabASCII1", "Save|Export als Matlabdatei"},
            {"ReinesASCII1", "Save|Export als reine ASCII Datei"},
            {"Spike2Import1", "Save|Spike 2 Export"},
            {"NwbExport1", "Save|Export als NWB-Datei"},
            {"Copy1", "Input|Bild|Bitte X-Auflösung eingeben: "},
            {"SaveasBitmap1", "Save|Bild speichern"},
            {"KurveAnzeigen1", "Save|Kalibrierung speichern"},
            {"EichdatenLaden1", "Open|Kalibrierung Laden"},
            {"AchsenSonderfunktion1", "Input|Achsen Sonderfunktion|Neues Y-Achse Delta (in 0.001)"},
            {"Info1", "Message|Versionsinformation|Kalomedrix Software V1.1d\nPaket "},
            {"Button2", "Input|X-Achsenbezeichner|Bitte geben Sie den X-Achsen Bezeichner ein: "},
            {"AdaptivBut",
             "Message|Achtung|Die adaptive Messung braucht mindestens 3 Frequenzen und 3 Pegel!"},
        };
        for (const auto& row : rows) {
            // A fresh window per row keeps each command's log separate from the others.
            ScriptedWindow s;
            Trigger(s.Window, row.Control);
            QVERIFY2(!s.Log.isEmpty(), row.Control);
            // The version box ends with the package version.
            QVERIFY2(s.Log.front().startsWith(QString::fromUtf8(row.FirstBox)),
                     qPrintable(s.Log.front()));
        }
        // Both new-file commands must clear the measurements and the Unsaved flag even while data
        // are marked unsaved.
        for (const char* neu : {"Neu1", "ToolButton1"}) {
            ScriptedWindow s;
            s.Window.GetWorkspace().MessList = {"1;2"};
            s.Window.GetState().Unsaved = true;
            Trigger(s.Window, neu);
            QVERIFY(s.Window.GetWorkspace().MessList.empty());
            QVERIFY(!s.Window.GetState().Unsaved);
        }
        ScriptedWindow s;
        s.Window.show();
        // With nothing unsaved, Beenden1 closes the window without a single box.
        Trigger(s.Window, "Beenden1");
        QVERIFY(!s.Window.isVisible());
        QVERIFY(s.Log.isEmpty());
        QVERIFY(s.Window.findChild<QAction*>(QStringLiteral("DatenEingeben1"))->isEnabled());
    }

    void shortcutsReachTheirCommands() {
        ScriptedWindow s;
        s.Window.show();
        // The window must be active before keys are sent; Ctrl+O and Ctrl+S then log their two
        // dialogs in that order.
        QVERIFY(QTest::qWaitForWindowActive(&s.Window));
        QTest::keyClick(&s.Window, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&s.Window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.Log, (QStringList{"Open|Parameter laden", "Save|Parameter Speichern"}));
        // F5 starts a run of the default 40 points.
        QTest::keyClick(&s.Window, Qt::Key_F5);
        QCOMPARE(s.Window.GetWorkspace().MessList.size(), std::size_t{40});
        // The run's stop box took the activation; shortcuts reach only the active window.
        s.Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.Window));
        QTest::keyClick(&s.Window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(s.Window.GetWorkspace().MessList.empty());
        QTest::keyClick(&s.Window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!s.Window.isVisible());
    }

    void copyPutsAPictureOfTheAskedSizeOnTheClipboard() {
        ScriptedWindow s;
        // Entries are used in order as width and then height, so 200 and 100 give a 200 by 100
        // clipboard image.
        s.Prompts.Entries = {"200", "100"};
        Trigger(s.Window, "Copy1");
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(200, 100));

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("plot.png"));
        // The save dialog answers with a path in the temporary folder, the size is given as 30 by
        // 20, and the file is loaded back as PNG.
        s.Dialogs.Answers = {png.toStdString()};
        s.Prompts.Entries = {"30", "20"};
        Trigger(s.Window, "SaveasBitmap1");
        QImage saved;
        QVERIFY(saved.load(png, "PNG"));
        QCOMPARE(saved.size(), QSize(30, 20));
    }

    void closingAsksOnlyWhileMeasuredDataAreUnsaved() {
        QTemporaryDir dir;
        ScriptedWindow s;
        MainWindow& w = s.Window;
        w.show();
        w.close();
        // Nothing has been measured yet, so closing hides the window without any box.
        QVERIFY(!w.isVisible());  // nothing measured: no question
        w.show();
        // The run sets Unsaved; the following close asks one YesNo box, which the recording
        // prompts answer with No, so the window stays open.
        QTest::mouseClick(w.StartenBut, Qt::LeftButton);
        QVERIFY(w.GetState().Unsaved);
        s.Log.clear();
        w.close();
        QVERIFY(w.isVisible());  // answered No
        QCOMPARE(s.Log.size(), 1);
        QVERIFY(s.Log.front().startsWith(QStringLiteral("YesNo|Beenden|")));

        // A save that fails keeps the question; a good one ends it.
        s.Dialogs.Answers = {dir.filePath(QStringLiteral("missing/x.KMX")).toStdString(),
                             dir.filePath(QStringLiteral("x.KMX")).toStdString()};
        // Answers are used in order: the first path lies in a folder that doesn't exist, so that
        // save fails and Unsaved stays set; the second save succeeds and writes x.KMX.
        Trigger(w, "Speichern1");
        QVERIFY(w.GetState().Unsaved);
        Trigger(w, "Speichern1");
        QVERIFY(!w.GetState().Unsaved);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("x.KMX"))));
        // The log is cleared so the last check proves the final close asked nothing.
        s.Log.clear();
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(s.Log.isEmpty());
    }

    void loadingAndDroppingAFileShowItInTheControls() {
        QTemporaryDir dir;
        kmx::engine::Workspace saved;
        saved.Comment = "Ratte 3, links";
        saved.WiederholText = "4";
        saved.ZufallBox = true;
        saved.Display = kmx::engine::DisplayMode::Table;
        const QString file = dir.filePath(QStringLiteral("a.KMX"));
        {
            // The inner scope closes the QFile, so the whole text is on disk before either load
            // reads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(kmx::files::ParameterFileText(saved)));
        }
        // Both ways in, the load command and a drop, must show the same saved fields and clear
        // Unsaved, which is set beforehand so the clearing can be seen.
        for (bool drop : {false, true}) {
            ScriptedWindow s;
            MainWindow& w = s.Window;
            w.GetState().Unsaved = true;
            if (drop) {
                // A path other than the KMX file is refused at drag-enter, so no drop reaches the
                // window.
                QVERIFY(!DropOn(w, dir.filePath(QStringLiteral("a.txt"))));
                QVERIFY(DropOn(w, file));
            } else {
                s.Dialogs.Answers = {file.toStdString()};
                Trigger(w, "Laden1");
            }
            QCOMPARE(w.KomEdit->text(), QStringLiteral("Ratte 3, links"));
            QCOMPARE(w.WiederholEdit->text(), QStringLiteral("4"));
            QVERIFY(w.ZufallBox->isChecked());
            QVERIFY(w.DisTab->isChecked());
            QVERIFY(!w.GetState().Unsaved);
        }
    }

    void optionBoxesFollowTheirStateHoweverItChanges() {
        ScriptedWindow s;
        MainWindow& w = s.Window;
        auto& ws = w.GetWorkspace();
        // Pairs each checkbox with the workspace field it must mirror, however the box changes.
        const struct {
            QCheckBox* Box;
            bool* Field;
        } boxes[] = {{w.OnlineShow, &ws.OnlineShow},
                     {w.CalibUse, &ws.CalibUse},
                     {w.ZufallBox, &ws.ZufallBox},
                     {w.LogStimulusBox, &ws.LogStimulusBox},
                     {w.DateiBox, &ws.DateiBox}};
        // Label24 for the plain plan is kept so later checks can tell when the plan changes.
        const QString linearEstimate = w.Label24->text();
        for (const auto& b : boxes) {
            b.Box->setChecked(true);
            QVERIFY2(*b.Field, qPrintable(b.Box->objectName()));
        }
        QVERIFY(w.Label24->text() != linearEstimate);  // the logarithmic plan has other points

        // After Neu1 every box and field are still in step; only OnlineShow is unchecked and the
        // other four stay checked.
        Trigger(w, "Neu1");
        for (const auto& b : boxes) QCOMPARE(*b.Field, b.Box->isChecked());
        QVERIFY(!w.OnlineShow->isChecked());
        for (QCheckBox* kept : {w.CalibUse, w.ZufallBox, w.LogStimulusBox, w.DateiBox})
            QVERIFY2(kept->isChecked(), qPrintable(kept->objectName()));

        // Unchecking all boxes clears every field and brings back the first estimate.
        for (const auto& b : boxes) {
            b.Box->setChecked(false);
            QVERIFY2(!*b.Field, qPrintable(b.Box->objectName()));
        }
        QCOMPARE(w.Label24->text(), linearEstimate);
    }

    void startUpMessagesComeBeforeTheWindow() {
        QTemporaryDir dir;
        // An empty temporary folder as working folder leaves both default files absent, so both
        // warnings appear; InFolder restores the old folder when the test ends.
        InFolder cwd(dir.path());
        ScriptedWindow s;
        QList<bool> visibleAtBox;
        // OnBox records whether the window was visible as each box appeared; both entries must be
        // false.
        s.Prompts.OnBox = [&] { visibleAtBox << s.Window.isVisible(); };
        kmx::gui::StartAndShow(s.Window);
        QCOMPARE(s.Log,
                 (QStringList{"Message|Achtung|Konnte Datei Default.KMX nicht finden!",
                              "Message|Achtung|Kann Default.CAL Kalibrierung nicht öffnen!"}));
        QCOMPARE(visibleAtBox, (QList<bool>{false, false}));
        QVERIFY(s.Window.isVisible());
        QVERIFY(s.Window.DisBalk->isChecked());
        QCOMPARE(s.Window.WiederholEdit->text(), QStringLiteral("1"));
        // After the failed loads the workspace still holds defaults: the COM1: port and -1.0 as
        // the first sent parameter.
        QCOMPARE(s.Window.GetWorkspace().ComPort, std::string("COM1:"));
        QCOMPARE(s.Window.GetWorkspace().SentParams.Value[0], -1.0);
    }

    void aCarriageReturnInABoxIsALineBreak() {
        // A real QtPrompts with no parent; the timer finds its modal box, saves the shown text and
        // clicks No, so YesNo must return false.
        kmx::gui::QtPrompts prompts(nullptr);
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shown = box->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!prompts.YesNo("Achsen Sonderfunktion", "Y-Achse umdrehen?\rAktuell: Nein"));
        // The \r in the given text must reach the box as \n.
        QCOMPARE(shown, QStringLiteral("Y-Achse umdrehen?\nAktuell: Nein"));
    }

    void everyControlHasANameAndEveryLabelItsEdit() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList unnamed;
        // Buttons, line edits and PaintBox count as controls and hidden ones are skipped; each
        // must carry an accessibleName that its accessible interface reports unchanged, and
        // failures are gathered as objectName/className so one message lists them all.
        for (QWidget* control : w.findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) ||
                                   qobject_cast<QLineEdit*>(control) || control == w.PaintBox;
            if (!isControl || !control->isVisible()) continue;
            // Set by the window itself, not derived by Qt from a text that may change.
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(control);
            if (control->accessibleName().isEmpty() || a11y == nullptr ||
                a11y->text(QAccessible::Name) != control->accessibleName())
                unnamed << control->objectName() + QLatin1Char('/') +
                               QString::fromUtf8(control->metaObject()->className());
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        // Exactly two labels must have WiederholEdit or KomEdit as buddy.
        int buddies = 0;
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->buddy() == w.WiederholEdit || label->buddy() == w.KomEdit) ++buddies;
        }
        QCOMPARE(buddies, 2);
    }

    void tuningItemDrawsTheOverlayAndCsvItemIsThere() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tuning = w.findChild<QAction*>(QStringLiteral("TuningAnzeigen1"));
        // TuningAnzeigen1 must start checkable and unchecked; CsvTabelle1 must be enabled and show
        // its text.
        QVERIFY(tuning && tuning->isCheckable() && !tuning->isChecked());
        auto* csv = w.findChild<QAction*>(QStringLiteral("CsvTabelle1"));
        QVERIFY(csv && csv->isEnabled());
        QCOMPARE(csv->text(), QStringLiteral("CSV-Tabelle"));

        auto& ws = w.GetWorkspace();
        ws.MessList.clear();
        // Twelve points: levels 0, 10, 20 and 30 (times 1000) for frequencies 1 to 3 (times
        // 5000000); frequency 2 has results from level 10 on, 1 and 3 from level 20 on, so seven
        // points are filled and five stay empty, and the M ranges match this grid.
        for (int level = 0; level <= 30; level += 10)
            for (int f = 1; f <= 3; ++f) {
                ws.MessList.push_back(std::to_string(f * 5000000) + ";" +
                                      std::to_string(level * 1000));
                ws.ErgList[1].push_back(level >= (f == 2 ? 10 : 20) ? "5,4;" : "");
            }
        ws.MXStart = 5000000;
        ws.MXStep = 5000000;
        ws.MXStop = 15000000;
        ws.MYStart = 0;
        ws.MYStep = 10000;
        ws.MYStop = 30000;
        ws.MAnzWieder = 1;
        kmx::engine::RecomputeMaxima(ws);
        auto grab = [&] {
            return w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage plain = grab();
        tuning->trigger();
        QVERIFY(ws.TuningOverlay);
        const QImage with = grab();
        // Pixels of exactly (0, 200, 0) count as overlay, and more than 20 must appear once the
        // overlay is on.
        int overlay = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) overlay += with.pixel(x, y) == qRgb(0, 200, 0);
        QVERIFY(overlay > 20);
        tuning->trigger();
        QVERIFY(!ws.TuningOverlay);
        // Turning the overlay off again must give back exactly the first picture.
        QCOMPARE(grab(), plain);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The font is applied before any test builds a window, so every window is laid out with it.
    kmx::gui::ApplyApplicationFont(app);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
