// The start-up question for an unfinished run, answered in the real message box.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "files/line_source.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "gui/main_window.h"

using kmx::gui::MainWindow;

namespace {

// The journal of a run of three repetitions that measured two points before the crash.
QByteArray Journal() {
    // A default workspace with only the comment and repetition text changed, so the restored
    // window can be recognised by these two fields.
    auto ws = std::make_unique<kmx::engine::Workspace>();
    ws->Comment = "Ratte 7";
    ws->WiederholText = "3";
    // Journal layout: the header line, then one "S " record per line of the parameter text, a "B"
    // record, an "R 1" record and two "P" records; the question is expected to count those two
    // points.
    std::string text = std::string(kmx::files::RunJournalHeader) + "\r\n";
    const std::string settings = kmx::files::ParameterFileText(*ws);
    kmx::files::TextLineSource lines(settings);
    std::string line;
    while (lines.ReadLine(line)) text += kmx::files::JournalRecordLine("S " + line);
    text += kmx::files::JournalRecordLine("B");
    text += kmx::files::JournalRecordLine("R 1");
    text += kmx::files::JournalRecordLine("P 1 1 5000000;5000 12,1;");
    text += kmx::files::JournalRecordLine("P 1 2 10000000;5000 30,2;");
    return QByteArray::fromStdString(text);
}

}  // namespace

class RunRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void startUpQuestionRestoresOnYesAndKeepsTheJournalAsideOnNo() {
        for (const bool yes : {true, false}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("kalomedrix-messung.journal"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Journal());
            file.close();

            MainWindow w;
            w.show();
            bool asked = false;
            // OfferRunRecovery blocks inside the modal box, so a zero-delay timer that fires from
            // the box's own event loop gives the answer; asked proves the box really appeared.
            QTimer::singleShot(0, &w, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                QCOMPARE(box->windowTitle(), QStringLiteral("Messung wiederherstellen"));
                QVERIFY(box->text().contains(QStringLiteral("enthält 2 gemessene Punkte")));
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
                asked = true;
            });
            w.OfferRunRecovery(path.toStdString());
            QVERIFY(asked);

            auto& ws = w.GetWorkspace();
            if (yes) {
                QCOMPARE(w.KomEdit->text(), QStringLiteral("Ratte 7"));
                QCOMPARE(w.WiederholEdit->text(), QStringLiteral("3"));
                QCOMPARE(ws.MessList.size(), std::size_t{2});
                // The repetition count comes from the "R 1" record, and the two point records
                // leave MaxSpikeCount at 2.
                QCOMPARE(ws.MAnzWieder, 1);
                QCOMPARE(ws.MaxSpikeCount, 2);
            } else {
                QCOMPARE(w.KomEdit->text(), QString());
                QVERIFY(ws.MessList.empty());
            }
            // Either way the journal is kept under a dated name, never deleted.
            QVERIFY(!QFile::exists(path));
            // The pattern matches only the renamed copy, and exactly one must exist; its bytes are
            // compared with a fresh Journal(), so the content was moved unchanged.
            const QStringList kept =
                QDir(dir.path())
                    .entryList({QStringLiteral("kalomedrix-messung-*.journal")}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QFile aside(dir.filePath(kept.front()));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), Journal());
        }
    }

    void noJournalNoQuestion() {
        QTemporaryDir dir;
        MainWindow w;
        w.show();
        w.OfferRunRecovery(
            dir.filePath(QStringLiteral("kalomedrix-messung.journal")).toStdString());
        // With no file at the path, OfferRunRecovery returns without opening any modal box.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

// A QApplication is built by hand because the test shows real widgets and message boxes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RunRecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "run_recovery_test.moc"
