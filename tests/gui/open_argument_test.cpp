// A .KMX named on the window's command line is opened as "Laden" opens it.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui/open_argument.h"

using kmx::gui::FileArgument;
using kmx::gui::MainWindow;
using kmx::gui::OpenFileArgument;

namespace {

// Every box as "Caption: text"; answers No and Cancel.
struct RecordedPrompts final : kmx::Prompts {
    // Every box in the order it was shown. The tests expect either none or exactly one.
    std::vector<std::string> Shown;
    void Message(const kmx::Text& caption, const kmx::Text& text) override {
        Shown.push_back(caption.German() + ": " + text.German());
    }
    // Every yes/no question is answered No, so nothing blocks and the caller takes its negative
    // branch.
    bool YesNo(const kmx::Text& caption, const kmx::Text& text) override {
        Shown.push_back(caption.German() + ": " + text.German());
        return false;
    }
    // Returns nullopt as if the input box were cancelled, and ignores the default text.
    std::optional<std::string> Input(const kmx::Text& caption, const kmx::Text& prompt,
                                     const std::string&) override {
        Shown.push_back(caption.German() + ": " + prompt.German());
        return std::nullopt;
    }
};

}  // namespace

// Covers how the file argument is picked from the command line, and opening it through the main
// window, both for an existing file and a missing one.
class OpenArgumentTest : public QObject {
    Q_OBJECT
private slots:
    // The first entry is the program name. The file is the first argument after it that is not an
    // option, so "--sync" is skipped and a lower-case ".kmx" is accepted. Everything after "--"
    // counts as a name even when it starts with "-". There is no file when nothing follows, or
    // when the only argument is empty.
    void takesTheFirstFileNamedAfterTheProgram() {
        const QString program = QStringLiteral("kalomedrix");
        struct Case {
            QStringList Arguments;
            std::optional<std::string> File;
        };
        const Case cases[] = {
            {{program}, std::nullopt},
            {{program, QStringLiteral("/data/Ratte 3.KMX")}, "/data/Ratte 3.KMX"},
            {{program, QStringLiteral("--sync"), QStringLiteral("a.kmx")}, "a.kmx"},
            {{program, QStringLiteral("a.KMX"), QStringLiteral("b.KMX")}, "a.KMX"},
            {{program, QStringLiteral("--"), QStringLiteral("-x.KMX")}, "-x.KMX"},
            {{program, QStringLiteral("Zelle ü.KMX")}, "Zelle \xc3\xbc.KMX"},
            {{program, QString()}, std::nullopt},
        };
        // Each case compares the whole optional, so presence and the path must both match.
        for (const Case& c : cases) QCOMPARE(FileArgument(c.Arguments), c.File);
    }

    // Opens a stored state file: no box may appear, the workspace takes its three repetitions and
    // its measurements, and the controls show the file's settings.
    void loadsTheFileAndShowsItAsLadenDoes() {
        MainWindow w;
        RecordedPrompts prompts;
        OpenFileArgument(
            w, prompts,
            {QStringLiteral("kalomedrix"), QStringLiteral(KMX_DATA_DIR "/full_state.KMX")});
        QVERIFY(prompts.Shown.empty());
        const auto& ws = w.GetWorkspace();
        QCOMPARE(ws.MAnzWieder, 3);
        QVERIFY(!ws.MessList.empty());
        // The controls follow the file, not the defaults.
        QVERIFY(w.DisTab->isChecked());
        // DisBalk is checked by default, as the missing-file case shows, so finding it unchecked
        // proves that the file's settings were applied.
        QVERIFY(!w.DisBalk->isChecked());
        QVERIFY(w.CalibUse->isChecked());
        QVERIFY(w.OnlineShow->isChecked());
        QCOMPARE(w.KomEdit->text().toStdString(), ws.Comment);
        QVERIFY(w.KomEdit->text().startsWith(QStringLiteral("Ratte 3, links")));
    }

    // A path that does not exist produces exactly one "Achtung" message, and the window keeps its
    // defaults: DisBalk checked and no measurements.
    void aMissingFileIsReportedAndTheDefaultsStay() {
        MainWindow w;
        RecordedPrompts prompts;
        OpenFileArgument(w, prompts,
                         {QStringLiteral("kalomedrix"), QStringLiteral("/nonexistent/a.KMX")});
        QCOMPARE(prompts.Shown, std::vector<std::string>{
                                    "Achtung: Konnte Datei /nonexistent/a.KMX nicht finden!"});
        QVERIFY(w.DisBalk->isChecked());
        QVERIFY(w.GetWorkspace().MessList.empty());
    }
};

// QTEST_MAIN supplies main together with the application object the widgets need.
QTEST_MAIN(OpenArgumentTest)
#include "open_argument_test.moc"
