// Command-file control in the window: the timer follows "Dateisteuerung", a tick's message box
// or run keeps other ticks and the window's commands away, and another program can drive a
// whole measurement on the device through "kalomedrix.tod" alone.
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/prompts.h"
#include "files/parameter_file.h"
#include "gui/command_file_control.h"
#include "gui/main_window.h"
#include "platform/posix_file_ops.h"
#include "support/child_process.h"

using kmx::gui::MainWindow;

namespace {

std::string Slurp(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// Appends as a controlling program that does not lock would: one write with O_APPEND.
void Append(const QString& path, const std::string& bytes) {
    const int fd = ::open(path.toStdString().c_str(), O_WRONLY | O_APPEND);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Calls f once, from the event loop, as soon as a modal message box with this caption and text
// (its start) is up, also inside a run or another box; f may itself wait and serve events. A box
// f leaves open (a failed check returns early) is closed, so a failing test never hangs.
class WhenBoxOpens : public QObject {
public:
    enum Closing { CloseIfLeftOpen, LeaveOpen };
    WhenBoxOpens(QString caption, QString text, std::function<void(QMessageBox*)> f,
                 Closing closing = CloseIfLeftOpen)
        : Caption(std::move(caption)), Text(std::move(text)), F(std::move(f)) {
        connect(&Poll, &QTimer::timeout, this, [this, closing] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (Done || Inside || box == nullptr || box->windowTitle() != Caption ||
                !box->text().startsWith(Text))
                return;
            Inside = true;
            QPointer<QMessageBox> open = box;
            F(box);
            if (closing == CloseIfLeftOpen && open && open->isVisible())
                open->button(QMessageBox::Ok)->click();
            Inside = false;
            Done = true;
        });
        Poll.start(5);
    }
    bool Done = false;

private:
    QString Caption;
    QString Text;
    std::function<void(QMessageBox*)> F;
    QTimer Poll;
    bool Inside = false;
};

int VisibleMessageBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible();
    return n;
}

}  // namespace

class CommandFileTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(Dir.isValid());
        Previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Dir.path()));
        Tod = Dir.filePath(QStringLiteral("kalomedrix.tod"));
    }
    void cleanup() {
        QDir::setCurrent(Previous);
        QFile::remove(Tod);
    }

    void theTimerRunsExactlyWhileTheBoxIsTicked() {
        MainWindow w;
        QVERIFY(w.DateiBox->isEnabled());
        QVERIFY(!w.DateiBox->isChecked());
        QTimer* timer = w.FileControl->DateiTimer();
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 100);
        w.DateiBox->click();
        QVERIFY(timer->isActive());
        QVERIFY(w.GetWorkspace().DateiBox);
        // Ticked again within 100 ms: a file written meanwhile runs.
        Write(Tod, "XStart 3000000\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.GetWorkspace().XStart, 3000000.0, 2000);
        QCOMPARE(Slurp(Tod), std::string());
        w.DateiBox->click();
        QVERIFY(!timer->isActive());
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
    }

    void aMessageBoxOfATickKeepsOtherTicksAndCommandsAway() {
        MainWindow w;
        w.show();
        Write(Tod, "Quatsch\r\nWiederhol 2\r\nAnzWieder 3\r\n");
        int boxes = 0;
        WhenBoxOpens inBox(
            QStringLiteral("Achtung"), QStringLiteral("Kann Quatsch "), [&](QMessageBox* box) {
                ++boxes;
                QCOMPARE(box->text(), QStringLiteral("Kann Quatsch nicht interpretieren!"));
                QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Interpretiere: Quatsch"));
                // Several timer intervals pass while the box is open.
                QTest::qWait(350);
                QCOMPARE(VisibleMessageBoxes(), 1);
                w.StartenButClick();  // refused: no run, no stop box
                QVERIFY(w.GetWorkspace().MessList.empty());
                QCOMPARE(Slurp(Tod), std::string("Quatsch\r\nWiederhol 2\r\nAnzWieder 3\r\n"));
                box->button(QMessageBox::Ok)->click();
            });
        // "Wiederhol 2" is no key either.
        WhenBoxOpens secondBox(QStringLiteral("Achtung"), QStringLiteral("Kann Wiederhol 2 "),
                               [](QMessageBox*) {});
        w.DateiBox->setChecked(true);

        QTRY_VERIFY_WITH_TIMEOUT(inBox.Done && Slurp(Tod).empty(), 5000);
        QCOMPARE(boxes, 1);
        QVERIFY(secondBox.Done);
        QCOMPARE(w.WiederholEdit->text(), QStringLiteral("3"));
        QCOMPARE(w.Label24->text(), QStringLiteral("2 min"));  // Round(3 * 40 * 1.02 / 60)
        QVERIFY(w.DateiBox->isChecked());                      // the last line was recognised
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
    }

    void aRunOfATickShowsItsProgressAndAppendedLinesRunNext() {
        MainWindow w;
        w.show();
        // 300 x 300 points: far longer than a few pumps of the event loop.
        Write(Tod,
              "XStart 1\r\nXStep 1\r\nXStop 300\r\nYStart 1\r\nYStep 1\r\nYStop 300\r\n"
              "STARTMESSUNG\r\n");
        QString detail;
        bool controlsOff = false;
        WhenBoxOpens inRun(QStringLiteral("Messung"), QString(), [&](QMessageBox* box) {
            QTRY_VERIFY(!box->informativeText().isEmpty());
            detail = box->informativeText();
            controlsOff = !w.centralWidget()->isEnabled() && !w.menuBar()->isEnabled();
            Append(Tod, "Kommentar danach\r\n");
            const auto before = w.GetWorkspace().ErgList[1].size();
            w.StartenButClick();  // refused while the tick's run is under way
            QVERIFY(w.GetWorkspace().ErgList[1].size() >= before);
            box->button(QMessageBox::Ok)->click();
        });
        w.DateiBox->setChecked(true);

        QTRY_VERIFY_WITH_TIMEOUT(inRun.Done && w.GetWorkspace().Comment == "danach", 10000);
        QVERIFY2(detail.startsWith(QStringLiteral("Punkt ")), qPrintable(detail));
        QVERIFY2(
            detail.contains(QStringLiteral(" von 90000\nWiederholung 1 von 1\nRestdauer ca. ")),
            qPrintable(detail));
        QVERIFY(controlsOff);
        QVERIFY(w.centralWidget()->isEnabled());
        QCOMPARE(w.KomEdit->text(), QStringLiteral("danach"));
        QTRY_COMPARE(Slurp(Tod), std::string());
        const auto& ws = w.GetWorkspace();
        QCOMPARE(ws.MAnzWieder, 1);
        QVERIFY(!ws.ErgList[1].empty() && ws.ErgList[1].size() < 90000);
    }

    // Another program drives the window through the file alone; what the window then saves
    // equals what kmx run writes for the same settings on a device with the same seed.
    void measuresOnTheDeviceThroughTheFileAloneAsKmxRunDoes() {
        const std::string settings =
            "XStart 1000000\r\nXStep 1000000\r\nXStop 3000000\r\nYStart 10000\r\nYStep 10000\r\n"
            "YStop 20000\r\nAnzWieder 2\r\nMessWin1 15\r\n";
        kmx::testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--play-ms", "150", "--seed", "5"});
        const std::string path = devsim.NextLine();
        QVERIFY2(path.rfind("/dev/pts/", 0) == 0, path.c_str());

        kmx::SilentPrompts silent;
        QString windowFile = Dir.filePath(QStringLiteral("window.KMX"));
        {
            MainWindow w;
            w.show();
            QVERIFY(w.UseHardware(path, silent));
            Write(Tod, settings + "STARTMESSUNG\r\n");
            // Appended while the run is under way: runs at the next tick.
            bool appended = false;
            WhenBoxOpens inRun(
                QStringLiteral("Messung"), QString(),
                [&](QMessageBox*) {
                    Append(Tod, "Kommentar angehängt\r\n");
                    appended = !w.CommandsIdle();
                },
                WhenBoxOpens::LeaveOpen);
            w.DateiBox->setChecked(true);
            QTRY_VERIFY_WITH_TIMEOUT(w.GetWorkspace().Comment == "angehängt", 30000);
            QVERIFY(appended);
            QTRY_COMPARE(Slurp(Tod), std::string());
            const auto& ws = w.GetWorkspace();
            QCOMPARE(ws.HardwareChoice, kmx::engine::HardwareDevice);
            QCOMPARE(ws.MAnzWieder, 2);
            QCOMPARE(ws.ErgList[2].size(), std::size_t{6});
            kmx::platform::PosixFileOps fileOps;
            QVERIFY(kmx::files::WriteParameterFile(ws, windowFile.toStdString(), silent, fileOps));
        }

        kmx::testing::ChildProcess devsim2(KMX_DEVSIM_EXE, {"--play-ms", "150", "--seed", "5"});
        const std::string path2 = devsim2.NextLine();
        const QString settingsFile = Dir.filePath(QStringLiteral("settings.KMX"));
        const QString cliFile = Dir.filePath(QStringLiteral("cli.KMX"));
        Write(settingsFile,
              "Kalomedrix Parameterfile v1.0\r\n" + settings + "Kommentar angehängt\r\n");
        kmx::testing::ChildProcess kmx(
            KMX_CLI,
            {"run", settingsFile.toStdString(), "--out", cliFile.toStdString(), "--port", path2},
            true);
        const std::string output = kmx.AllOutput(30000);
        QVERIFY2(kmx.Wait() == 0, output.c_str());
        const std::string expected = Slurp(cliFile);
        QVERIFY(expected.find("ErgList 2\r\n") != std::string::npos);
        // Line by line, so that a difference names its line.
        auto lines = [](const std::string& text) {
            return QString::fromStdString(text).split(QStringLiteral("\r\n"));
        };
        QCOMPARE(lines(Slurp(windowFile)), lines(expected));
    }

private:
    QTemporaryDir Dir;
    QString Previous;
    QString Tod;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CommandFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "command_file_test.moc"
