// The window in one language at a time. The executable runs once per language (KMX_TEST_LANG
// "de" or "en", as two CTest entries): the language is installed into the application before any
// widget is made, as the program does at its start.
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <map>

#include "analysis/adaptive_run.h"
#include "gui/app_font.h"
#include "gui/audio_settings_dialog.h"
#include "gui/calibration_dialog.h"
#include "gui/main_window.h"
#include "gui/nwb_dialog.h"
#include "gui/param_dialog.h"
#include "gui/qt_desktop.h"
#include "gui/qt_prompts.h"
#include "gui/speaker_calibration_dialog.h"
#include "gui/translation.h"
#include "support/fake_audio_interface.h"
#include "support/modal_script.h"

using kmx::Language;
using kmx::gui::MainWindow;
using kmx::testing::ModalScript;

namespace {

// True when the language installed in main from KMX_TEST_LANG is English.
bool English() {
    return kmx::gui::InstalledLanguage() == Language::English;
}

// Removes each '&' that is followed by another character, dropping mnemonic markers: "E&xit"
// becomes "Exit", and "&&x" becomes "&x" because only the second '&' is followed by a non-'&'.
QString Plain(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return text;
}

// The widest line of a text as the widget's font draws it.
int TextWidth(const QWidget* widget, const QString& text) {
    // The lines are measured separately because each one is drawn on its own row.
    int widest = 0;
    // Mnemonic markers are removed first because they take no width when drawn.
    for (const QString& line : Plain(text).split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Every visible label, button, check box and group title whose text is wider than the room the
// widget gives it, as "objectName: text (needs n, has m)".
QStringList Clipped(QWidget* root) {
    QStringList clipped;
    // Hidden widgets and empty texts are skipped. A text is reported only when its widest line
    // needs more pixels than the room given, with both numbers in the entry.
    auto check = [&](QWidget* w, const QString& text, int room) {
        if (text.isEmpty() || !w->isVisible()) return;
        const int needed = TextWidth(w, text);
        if (needed > room)
            clipped << QStringLiteral("%1: %2 (needs %3, has %4)")
                           .arg(w->objectName(), text)
                           .arg(needed)
                           .arg(room);
    };
    for (QLabel* label : root->findChildren<QLabel*>())
        if (!label->wordWrap()) check(label, label->text(), label->contentsRect().width());
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        // The style option is filled from the box itself so that subElementRect returns the text
        // area beside the indicator, under the current style.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        check(box, box->text(), contents.width());
    }
    for (QPushButton* button : root->findChildren<QPushButton*>())
        check(button, button->text(),
              button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin));
    for (QToolButton* button : root->findChildren<QToolButton*>())
        if (button->toolButtonStyle() != Qt::ToolButtonIconOnly && button->icon().isNull())
            check(button, button->text(), button->width() - 4);
    for (QGroupBox* group : root->findChildren<QGroupBox*>())
        check(group, group->title(), group->width() - 12);
    return clipped;
}

// The texts a user reads: captions, labels, buttons, titles, menu items, tooltips and the names
// a screen reader says.
QStringList VisibleTexts(QWidget* root) {
    // The window title comes first, then each child's tooltip and accessible name, plus its label,
    // button, group or menu text. A check box is also a QAbstractButton, so its text is collected
    // through that cast.
    QStringList texts{root->windowTitle()};
    for (QWidget* w : root->findChildren<QWidget*>()) {
        texts << w->toolTip() << w->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* menu = qobject_cast<QMenu*>(w)) texts << menu->title();
    }
    // Actions are collected separately because menu items are QActions, not widgets.
    for (QAction* action : root->findChildren<QAction*>()) texts << action->text();
    // Empty strings are dropped, so a widget without a tooltip or accessible name adds nothing.
    texts.removeAll(QString());
    return texts;
}

// German words of the window's own vocabulary; none may remain in English.
const QStringList kGermanWords = {
    "Datei",       "Neu",           "Laden",          "Speichern",    "Beenden",
    "Bild",        "Kopiere",       "Kalibrierung",   "Hilfe",        "Werkzeuge",
    "Balken",      "Farben",        "Tabelle",        "Messung",      "Wiederhol",
    "Starten",     "Einfache",      "Achsenbezeich",  "Optionen",     "Anzeige",
    "benutzen",    "Zufall",        "Dateisteuerung", "Grafik",       "Kommentar",
    "Sinus",       "Frequenz",      "Zeitliche",      "Löschen",      "Eichdaten",
    "Punkt",       "Serielle",      "Schnittstelle",  "Dauer",        "Aus",
    "Schritte",    "Achse",         "zählen",         "Eichkurve",    "Eichpunkte",
    "Bereit",      "Tuningkurve",   "Sitzungsbeginn", "Versuchstier", "Vorschlag",
    "Spezies",     "Eingang",       "Schwelle",       "Totzeit",      "Pegel",
    "Verzögerung", "Einstellungen", "Abbrechen"};

// The pattern has a word boundary only in front, so prefixes match: "Wiederhol" matches
// "Wiederholung" and "Achsenbezeich" matches "Achsenbezeich.". A text holding two words is
// reported once per word.
QStringList GermanWordsIn(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts)
        for (const QString& word : kGermanWords)
            if (text.contains(QRegularExpression(QStringLiteral("\\b%1").arg(word))))
                found << word + QStringLiteral(" in \"") + text + QLatin1Char('"');
    return found;
}

// Every text each label of a window shows, collected as it is painted: the run sets its texts
// through the window's run host, which paints each at once.
class ShownLabelTexts : public QObject {
public:
    // Only labels that exist under root at construction are watched. Labels made later are not
    // recorded.
    explicit ShownLabelTexts(QWidget* root) {
        for (QLabel* label : root->findChildren<QLabel*>()) label->installEventFilter(this);
    }
    std::map<QLabel*, QStringList> Texts;

protected:
    // Texts are recorded at Paint rather than at setText, so only texts that were actually drawn
    // count. A label's repeated texts are kept once, in first-painted order.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched);
                label && !Texts[label].contains(label->text()))
                Texts[label] << label->text();
        // Returning false lets every paint event through, so watching changes nothing on screen.
        return false;
    }
};

// Each text a label has shown, and the one it holds now, is put back into it, the layout
// settled, and the window checked.
QStringList ClippedWithTextsShown(QWidget* window, const std::map<QLabel*, QStringList>& texts) {
    QStringList clipped;
    for (const auto& [label, shown] : texts) {
        // The label's current text is kept so it can be restored once every shown text has been
        // tried.
        const QString kept = label->text();
        // The current text is checked too, since a run's final text may never have been painted.
        for (const QString& text : shown + QStringList{kept}) {
            label->setText(text);
            // Posted layout requests are delivered first, so widths reflect the new text before
            // Clipped measures.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Clipped checks the whole window, so a longer text that squeezes a neighbour is
            // caught as well. Duplicate findings across texts are kept once.
            for (const QString& found : Clipped(window))
                if (!clipped.contains(found)) clipped << found;
        }
        label->setText(kept);
    }
    // The restored texts are laid out again before returning, so the window is left as it was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return clipped;
}

// 2 kHz to 32 kHz in 16 logarithmic steps against 0 to 80 dB in 5 dB steps.
void FrequencyLevelMap(kmx::engine::Workspace& ws) {
    ws.LogStimulusBox = true;
    ws.XStart = 2000000;
    ws.XStop = 32000000;
    // With LogStimulusBox set, XStep is read as the existing comment's 16 logarithmic steps, not
    // as a linear step.
    ws.XStep = 16000;
    ws.LogSkal = 15;
    ws.YStart = 0;
    ws.YStep = 5000;
    ws.YStop = 80000;
}

// Two presentations of 100 ms at 10 kHz over a little noise: a large spike at 20 ms, and in the
// second a small one at 40 ms too.
std::shared_ptr<const kmx::files::PointSignal> RecordedSignal() {
    auto signal = std::make_shared<kmx::files::PointSignal>();
    // 1000 samples per row at 10000 Hz make each presentation 100 ms long.
    signal->SampleRate = 10000.0;
    signal->SpikeThreshold = 0.5;
    for (int row = 0; row < 2; ++row) {
        std::vector<float>& samples = signal->Rows.emplace_back(1000);
        // Each row has its own seed, so the two rows carry different noise that is the same on
        // every run.
        std::uint32_t x = 12345u + static_cast<std::uint32_t>(row);
        for (float& v : samples) {
            // A linear congruential step that wraps modulo 2^32 through unsigned overflow.
            x = x * 1664525u + 1013904223u;
            // (x >> 8) % 2001 lies in 0..2000. Divided by 20000 that gives 0..0.1, and minus 0.05
            // gives noise within ±0.05, far below the 0.5 threshold.
            v = static_cast<float>((x >> 8) % 2001) / 20000.0f - 0.05f;
        }
        // Samples 200 to 203 at 0.8 lie above the 0.5 threshold. At 10 kHz, sample 200 is 20 ms.
        for (int i = 0; i < 4; ++i) samples[static_cast<std::size_t>(200 + i)] = 0.8f;
        if (row == 1)
            for (int i = 0; i < 4; ++i) samples[static_cast<std::size_t>(400 + i)] = 0.3f;
    }
    return signal;
}

// Members are built in declaration order: the fake audio comes first and the window before the
// prompts and dialogs that take it as parent. The dialogs are destroyed before the window.
struct ShownDialogs {
    // Long port names, as PipeWire gives them.
    kmx::testing::FakeAudioInterface Audio;
    MainWindow Window;
    kmx::gui::QtPrompts Prompts{&Window};
    kmx::gui::CalibrationDialog Calibration{&Window, Prompts};
    kmx::gui::NwbDialog Nwb{&Window};
    kmx::gui::SpeakerCalibrationDialog Speaker{&Window, Prompts, {}};

    ShownDialogs() {
        Audio.Playback = {"Built-in Audio Analog Stereo:playback_FL",
                          "Built-in Audio Analog Stereo:playback_FR"};
        Audio.Capture = {"Built-in Audio Analog Stereo:capture_FL"};
        kmx::engine::AudioSettings settings;
        settings.OutputPorts = Audio.Playback;
        settings.InputPort = Audio.Capture[0];
        // The audio dialog is filled with settings that name the fake's long ports, so those are
        // the texts it lays out.
        Window.AudioDlg->Open(settings, Audio, Prompts);
        Window.Hardware->ComSelect->setEditText(QStringLiteral("JACK"));  // its settings enabled
        Window.show();
        // The NWB form as "Export → NWB" fills it.
        Nwb.SessionStartEdit->setText(QStringLiteral("2024-03-01T09:30:00+01:00"));
        Nwb.StartHint->setText(kmx::gui::Tr(kmx::files::NwbFileTimeHint));
        // The speaker dialog is prepared from the same settings and the fake's capture ports.
        Speaker.Prepare(settings, {Audio.Capture, 1, 48000}, {}, {});
        // The raster of a recorded run's point: its signal, the threshold and the recount.
        Window.Timing->Prepare("10/5 (kHz/dB)", {"20,1;", "20,1;40,1;"},
                               {RecordedSignal(), [](double) { return std::nullopt; }});
        // Every dialog but the window is made non-modal before it is shown, so all of them can be
        // open together without any blocking.
        for (QWidget* dialog : Dialogs()) {
            if (dialog == &Window) continue;
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
        }
    }
    // The window comes first, then each dialog, each checked under its own root.
    std::vector<QWidget*> Dialogs() {
        return {&Window,      Window.Timing, Window.ParamDlg, Window.Hardware, Window.AudioDlg,
                &Calibration, &Nwb,          &Speaker};
    }
};

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void controlsShowTheTextsOfTheLanguage() {
        ShownDialogs shown;
        MainWindow& w = shown.Window;
        struct Row {
            QWidget* Root;
            const char* Name;
            const char* German;
            const char* EnglishText;
        };
        // Each row gives the root to search under, the object name and the expected German and
        // English texts. "Button1" exists both in the window and in the calibration dialog, so the
        // root decides which one is meant.
        const Row rows[] = {
            {&w, "Neu1", "&Neu", "&New"},
            {&w, "Laden1", "&Laden", "&Open"},
            {&w, "Beenden1", "&Beenden", "E&xit"},
            {&w, "ReinesASCII1", "&Reines ASCII", "&Plain ASCII"},
            {&w, "DatenEingeben1", "Dateneingabe", "Data entry"},
            {&w, "Sprache1", "Sprache / Language", "Sprache / Language"},
            {&w, "StartenBut", "Starten", "Start"},
            {&w, "Button1", "Parameter", "Parameters"},
            {&w, "Button2", "Achsenbezeich.", "Axis captions"},
            {&w, "PGEinMess", "Einfache Mess.", "Simple meas."},
            {&w, "OnlineShow", "Onli. Anzeige", "Online display"},
            {&w, "CalibUse", "Kal. benutzen", "Use calibration"},
            {&w, "ZufallBox", "Zufall benutzen", "Random order"},
            {&w, "DateiBox", "Dateisteuerung", "File control"},
            {&w, "DisCol", "Farben", "Colours"},
            {&w, "StatusPanel0", "Messung: -", "Measurement: -"},
            {&w, "StatusPanel1", "Status: Bereit", "Status: ready"},
            {w.Timing, "DelErg", "Löschen", "Delete"},
            {w.Timing, "NeuZaehlen", "Alle neu zählen", "Recount all"},
            {w.Timing, "ThresholdLabel", "Schwelle: +0.500", "Threshold: +0.500"},
            {w.AudioDlg, "RecordSignal", "Signal &aufzeichnen", "&Record the signal"},
            {w.ParamDlg, "StepLabel", "     Step", "     Step"},
            {w.Hardware, "GroupBox1", "Serielle Schnittstelle", "Serial port"},
            {w.AudioDlg, "DeadTimeLabel",
             "&Totzeit nach einem Spike (ms):", "&Dead time after a spike (ms):"},
            {w.AudioDlg, "CancelButton", "Abbrechen", "Cancel"},
            {&shown.Calibration, "Button1", "Punkt hinzufügen", "Add point"},
            {&w, "LautsprecherEinmessen1", "Lautsprecher einmessen…", "Measure speaker…"},
            {&shown.Speaker, "MeasureButton", "Messen", "Measure"},
            {&shown.Speaker, "VerifyButton", "Prüfen", "Verify"},
            {&shown.Speaker, "RecordButton", "Aufnehmen", "Record"},
        };
        for (const Row& row : rows) {
            QObject* found = row.Root->findChild<QObject*>(QString::fromUtf8(row.Name));
            QVERIFY2(found != nullptr, row.Name);
            QString text;
            // An object matches at most one of these casts. Any other type leaves text empty,
            // which fails the comparison below.
            if (auto* action = qobject_cast<QAction*>(found)) text = action->text();
            if (auto* button = qobject_cast<QAbstractButton*>(found)) text = button->text();
            if (auto* label = qobject_cast<QLabel*>(found)) text = label->text();
            if (auto* group = qobject_cast<QGroupBox*>(found)) text = group->title();
            QCOMPARE(text, QString::fromUtf8(English() ? row.EnglishText : row.German));
        }
        // "Neu" writes the axis captions in the window's language.
        QCOMPARE(
            QString::fromStdString(w.GetWorkspace().XAchsenString),
            English() ? QStringLiteral("Frequency / in Hz") : QStringLiteral("Frequenz / in Hz"));
    }

    void noTextIsClipped() {
        ShownDialogs shown;
        for (QWidget* dialog : shown.Dialogs()) {
            // Each window must be exposed before it is measured, so its sizes are the laid-out
            // ones.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // For looking at by eye: KMX_SHOTS_DIR keeps a picture of every window.
            if (const QString shots = qEnvironmentVariable("KMX_SHOTS_DIR"); !shots.isEmpty())
                dialog->grab().save(QStringLiteral("%1/%2-%3.png")
                                        .arg(shots, QString::fromUtf8(qgetenv("KMX_TEST_LANG")),
                                             dialog->objectName()));
            const QStringList clipped = Clipped(dialog);
            QVERIFY2(clipped.isEmpty(), qPrintable(dialog->objectName() + QStringLiteral(": ") +
                                                   clipped.join(QStringLiteral("; "))));
        }
        // The NWB form's species list, open, and the form filled in.
        if (const QString shots = qEnvironmentVariable("KMX_SHOTS_DIR"); !shots.isEmpty()) {
            const QString lang = QString::fromUtf8(qgetenv("KMX_TEST_LANG"));
            // The popup's list lives in its own top-level window, which is what gets grabbed.
            shown.Nwb.SpeciesBox->showPopup();
            QWidget* list = shown.Nwb.SpeciesBox->view()->window();
            QVERIFY(QTest::qWaitForWindowExposed(list));
            list->grab().save(QStringLiteral("%1/%2-NwbSpecies.png").arg(shots, lang));
            shown.Nwb.SpeciesBox->hidePopup();
            shown.Nwb.SubjectIdEdit->setText(QStringLiteral("M7"));
            shown.Nwb.SpeciesBox->setEditText(QStringLiteral("Mus musculus"));
            shown.Nwb.SexBox->setCurrentIndex(2);
            shown.Nwb.AgeEdit->setText(QStringLiteral("P90D"));
            shown.Nwb.grab().save(QStringLiteral("%1/%2-NwbExportFilled.png").arg(shots, lang));
        }
    }

    // A run sets the duration beside "Wiederhol.:" in the panel: no text there may be clipped
    // during or after a run of each kind, whole or stopped, whatever text the run sets.
    void noTextIsClippedDuringOrAfterARun() {
        // Plan and adaptive runs, each run once to its end and once stopped from its message box.
        const struct {
            const char* Kind;
            bool Adaptive;
            bool Stopped;
        } runs[] = {
            {"plan", false, false},
            {"plan, stopped", false, true},
            {"adaptive", true, false},
            {"adaptive, stopped", true, true},
        };
        for (const auto& run : runs) {
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            auto& ws = w.GetWorkspace();
            if (run.Adaptive) FrequencyLevelMap(ws);
            if (run.Stopped && run.Adaptive) {  // 128 x 81 points: far longer than one pump
                ws.XStep = 128000;
                ws.YStep = 1000;
            } else if (run.Stopped) {  // 90000 points
                // 1 to 300 in steps of 1 on both axes gives 300 × 300 = 90000 points.
                ws.XStart = ws.YStart = ws.XStep = ws.YStep = 1;
                ws.XStop = ws.YStop = 300;
            }
            // Ten repetitions are set so the duration beside "Wiederhol.:" shows a longer text.
            w.WiederholEdit->setText(QStringLiteral("10"));
            w.OnlineShow->setChecked(true);  // the points come into the lists as they are measured
            // The labels watched are those in Label24's parent panel, including the duration label
            // itself.
            QWidget* panel = w.Label24->parentWidget();
            ShownLabelTexts shown(panel);
            // The status bar too: the adaptive run writes its progress into the first panel.
            ShownLabelTexts bar(w.statusBar());
            bool stopped = false;
            // With an interval of 0, the stopper checks on every pass of the run's event loop
            // until it clicks OK.
            QTimer stopper;  // stops the run once a few points are in
            QObject::connect(&stopper, &QTimer::timeout, &w, [&] {
                // It acts only while a message box is modal, which is the run's progress box.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                // A few points in: the plan's lists, or the presentation the adaptive run's
                // status line counts (its lists fill only as the online display draws).
                if (run.Adaptive) {
                    // The number is taken between ": " and " (" in the first status panel. Until
                    // it is at least 6, the stopper waits.
                    const auto m = QRegularExpression(QStringLiteral(": (\\d+) \\("))
                                       .match(w.StatusPanel0->text());
                    if (!m.hasMatch() || m.captured(1).toInt() < 6) return;
                } else if (ws.MessList.size() < 5) {
                    return;
                }
                // For looking at by eye: the window with the status bar as the run writes it.
                if (const QString shots = qEnvironmentVariable("KMX_SHOTS_DIR");
                    !shots.isEmpty() && run.Adaptive)
                    w.grab().save(QStringLiteral("%1/%2-during-adaptive.png")
                                      .arg(shots, QString::fromUtf8(qgetenv("KMX_TEST_LANG"))));
                // OK on the run's box stops the run. The stopper is stopped so that it clicks only
                // once.
                box->button(QMessageBox::Ok)->click();
                stopped = true;
                stopper.stop();
            });
            // Whole runs never start the stopper, so stopped must stay false for them.
            if (run.Stopped) stopper.start(0);
            // The click returns only after the run has ended, whether whole or stopped.
            QTest::mouseClick(run.Adaptive ? w.AdaptivBut : w.StartenBut, Qt::LeftButton);
            QVERIFY2(stopped == run.Stopped, run.Kind);
            QVERIFY2(!ws.MessList.empty(), run.Kind);
            if (const QString shots = qEnvironmentVariable("KMX_SHOTS_DIR"); !shots.isEmpty())
                w.grab().save(QStringLiteral("%1/%2-after-%3.png")
                                  .arg(shots, QString::fromUtf8(qgetenv("KMX_TEST_LANG")),
                                       QString::fromUtf8(run.Kind).replace(", ", "-")));
            // The duration label must have been painted at least once, or there would be nothing
            // to check for it.
            QVERIFY(shown.Texts[w.Label24].size() >= 1);
            QStringList clipped = ClippedWithTextsShown(panel, shown.Texts);
            if (run.Adaptive) {
                // The adaptive run must have painted its status panel at least twice, so more than
                // the idle text is checked.
                QVERIFY(bar.Texts[w.StatusPanel0].size() >= 2);
                clipped << ClippedWithTextsShown(w.statusBar(), bar.Texts);
            }
            QVERIFY2(clipped.isEmpty(),
                     qPrintable(QString::fromUtf8(run.Kind) + QStringLiteral(": ") +
                                clipped.join(QStringLiteral("; "))));
        }
    }

    // The adaptive run's status line at its widest: every stage with the numbers of a map of
    // 100 x 100 points with ten repetitions and a count of three digits.
    void theAdaptiveStatusLineFitsItsPanelAtItsWidest() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Room is the status panel's contents width with the window at its shown size.
        const int room = w.StatusPanel0->contentsRect().width();
        // 100 × 100 points × 10 repetitions = 100000, passed as both counts so both numbers have
        // their most digits.
        const std::size_t most = 100 * 100 * 10;
        for (const kmx::TextSource stage :
             {KMX_TR("analysis", "Spontanrate"), KMX_TR("analysis", "CF-Suche"),
              KMX_TR("analysis", "Schwellensuche"), KMX_TR("analysis", "Bandkanten"),
              KMX_TR("analysis", "fertig")}) {
            // Each stage's progress text is built and translated, then measured against the
            // panel's room.
            const QString text = kmx::gui::Tr(
                kmx::analysis::AdaptiveProgressText(most, most, kmx::Text(stage), 255));
            QVERIFY2(TextWidth(w.StatusPanel0, text) <= room,
                     qPrintable(QStringLiteral("%1 (needs %2, has %3)")
                                    .arg(text)
                                    .arg(TextWidth(w.StatusPanel0, text))
                                    .arg(room)));
        }
    }

    void englishWindowsHoldNoGermanWordOfTheirOwn() {
        // A German run has nothing to check here, so it is skipped rather than passed.
        if (!English()) QSKIP("English only");
        ShownDialogs shown;
        QStringList found;
        for (QWidget* dialog : shown.Dialogs()) found << GermanWordsIn(VisibleTexts(dialog));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // A session's boxes through the window's own prompts: "Info", "Achsen Sonderfunktion" with
    // its input query and question, and the question before closing with unsaved data.
    void aSessionsBoxesSpeakTheLanguage() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const bool en = English();
        // The steps follow the order of the boxes: version info, the input query, two yes/no
        // questions, then the exit question.
        ModalScript script;
        QString inputLabel;
        QStringList yesNoButtons;
        script
            .ThenBox(
                en ? QStringLiteral("Version information") : QStringLiteral("Versionsinformation"),
                QString::fromUtf8(en ? "Kalomedrix Software V1.1d\nPackage %1"
                                     : "Kalomedrix Software V1.1d\nPaket %1")
                    .arg(QStringLiteral(KMX_TEST_VERSION)))
            .Then([&](QWidget* dialog) {
                auto* input = qobject_cast<QInputDialog*>(dialog);
                // Nothing is recorded when the modal widget is not an input dialog.
                if (!input) return;
                inputLabel = dialog->windowTitle() + QLatin1Char('|') + input->labelText();
                // Accepted without typing, so the query's preset value is used.
                QTimer::singleShot(0, input, &QDialog::accept);
            })
            .Then([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                if (!box) return;
                yesNoButtons << box->windowTitle() + QLatin1Char('|') + box->text();
                for (QAbstractButton* button : box->buttons()) yesNoButtons << button->text();
                // Answering No leaves the Y axis as it is.
                QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
            })
            .Then([](QWidget* dialog) {  // X axis logarithmic: No
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
            })
            .ThenBox(en ? QStringLiteral("Exit") : QStringLiteral("Beenden"),
                     en ? QStringLiteral("The data of the last measurement have not been saved "
                                         "yet.\nExit the program anyway?")
                        : QStringLiteral("Die Messdaten der letzten Messung sind noch nicht "
                                         "gespeichert.\nProgramm trotzdem beenden?"),
                     QMessageBox::No);
        w.findChild<QAction*>(QStringLiteral("Info1"))->trigger();
        w.findChild<QAction*>(QStringLiteral("AchsenSonderfunktion1"))->trigger();
        // Marking data as unsaved makes close() ask the exit question first.
        w.GetState().Unsaved = true;
        // close() returns false because the question was answered No.
        QVERIFY(!w.close());
        QTRY_VERIFY(script.Done());
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures));
        QCOMPARE(inputLabel, en ? QStringLiteral("Axis options|New Y axis offset (in 0.001)")
                                : QStringLiteral("Achsen Sonderfunktion|Neues Y-Achse Delta (in "
                                                 "0.001)"));
        // Each element is only required to be present, because the list holds the caption line and
        // every button of the box in whatever order buttons() gives.
        const QStringList expected =
            en ? QStringList{QStringLiteral("Axis options|Mirror the Y axis?\nCurrently: No"),
                             QStringLiteral("&Yes"), QStringLiteral("&No")}
               : QStringList{
                     QStringLiteral("Achsen Sonderfunktion|Y-Achse umdrehen?\nAktuell: Nein"),
                     QStringLiteral("&Ja"), QStringLiteral("&Nein")};
        for (const QString& text : expected)
            QVERIFY2(yesNoButtons.contains(text), qPrintable(yesNoButtons.join(QLatin1Char('|'))));
    }

    // Qt's own dialog: in German none of its English standard texts remain.
    void theOpenDialogSpeaksTheLanguage() {
        QWidget parent;
        kmx::gui::QtDesktop desktop(&parent);
        QStringList texts;
        // The 50 ms timer fires from the file dialog's loop. If no file dialog is modal by then,
        // texts stays empty and the check below fails.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            texts = VisibleTexts(dialog);
            dialog->reject();
        });
        desktop.OpenFileName(
            kmx::FileDialogSpec{KMX_TR("app", "Parameter laden"), "unnamed", "kmx",
                                KMX_TR("app", "Kalomedrix Dateien|*.kmx|Alle Dateien|*.*"), "."});
        QVERIFY(!texts.isEmpty());
        // Standard texts that Qt's own file dialog shows in English.
        const QStringList englishStandard = {"Look in:", "File name:", "Files of type:",   "&Open",
                                             "Cancel",   "Back",       "Create New Folder"};
        const QStringList germanStandard = {"Abbrechen", "Öffnen"};
        QVERIFY(texts.contains(English() ? QStringLiteral("Load parameters")
                                         : QStringLiteral("Parameter laden")));
        // The English run rejects the German standard texts, and the German run rejects the
        // English ones.
        const QStringList unwanted = English() ? germanStandard : englishStandard;
        QStringList found;
        for (const QString& text : texts)
            if (unwanted.contains(text)) found << text;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('|'))));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray code = qgetenv("KMX_TEST_LANG");
    // An unknown code yields no language, and the test exits with 2 before any test runs.
    const auto language = kmx::ParseLanguageCode(code.toStdString());
    // InstallLanguage returns the language actually installed, so a mismatch means the catalogue
    // for the requested language could not be installed.
    if (!language || kmx::gui::InstallLanguage(app, *language) != *language) {
        qCritical("KMX_TEST_LANG must be de or en, with its catalogue");
        return 2;
    }
    // The font is applied after the language and before any widget is made, as in the program's
    // own start.
    kmx::gui::ApplyApplicationFont(app);
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "language_test.moc"
