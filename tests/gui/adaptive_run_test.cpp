// The window's "Adaptiv" button: it runs the adaptive tuning run with the stop box saying what
// the search does, draws the points as they come in, and leaves the map drawn.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include "analysis/adaptive_run.h"
#include "gui/app_font.h"
#include "gui/main_window.h"
#include "recording_seams.h"

using kmx::gui::MainWindow;

namespace {

// The number of points in the lists each time the plot is painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const kmx::engine::Workspace& ws) : Ws(ws) {}
    std::vector<std::size_t> Points;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Points.push_back(Ws.MessList.size());
        return false;
    }

private:
    const kmx::engine::Workspace& Ws;
};

// The stop box's last detail text, taken as the box is hidden.
class StopBoxWatch : public QObject {
public:
    QString Said;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->objectName() == QStringLiteral("StopBox"))
            if (auto* box = qobject_cast<QMessageBox*>(watched)) Said = box->informativeText();
        return false;
    }
};

// 2 kHz to 32 kHz in 16 logarithmic steps against 0 to 80 dB in 5 dB steps.
void FrequencyLevelMap(kmx::engine::Workspace& ws) {
    ws.LogStimulusBox = true;
    ws.XStart = 2000000;
    ws.XStop = 32000000;
    ws.XStep = 16000;
    ws.LogSkal = 15;
    ws.YStart = 0;
    ws.YStep = 5000;
    ws.YStop = 80000;
}

}  // namespace

class AdaptiveRunTest : public QObject {
    Q_OBJECT private slots : void theButtonSitsBelowStartenWithItsName() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.AdaptivBut != nullptr);
        QCOMPARE(w.AdaptivBut->text(), QStringLiteral("Adaptiv"));
        QCOMPARE(w.AdaptivBut->accessibleName(), QStringLiteral("Adaptiv starten"));
        QCOMPARE(w.AdaptivBut->parentWidget(), w.StartenBut->parentWidget());
        QCOMPARE(w.AdaptivBut->x(), w.StartenBut->x());
        QVERIFY(w.AdaptivBut->y() > w.StartenBut->y());
    }

    void adaptivRunsTheTuningRunAndDrawsItAsItGoes() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& ws = w.GetWorkspace();
        FrequencyLevelMap(ws);
        w.WiederholEdit->setText(QStringLiteral("3"));
        w.OnlineShow->setChecked(true);
        const QImage blank = w.PaintBox->grab().toImage();

        PaintCounter paints(ws);
        w.PaintBox->installEventFilter(&paints);
        // What the stop box says when it closes at the run's end: the run may serve the event
        // loop too seldom for a look while it is up.
        StopBoxWatch watch;
        qApp->installEventFilter(&watch);
        QTest::mouseClick(w.AdaptivBut, Qt::LeftButton);
        qApp->removeEventFilter(&watch);
        const QString said = watch.Said;

        std::size_t presentations = 0;
        for (int r = 1; r <= ws.MAnzWieder; ++r)
            presentations += ws.ErgList[static_cast<std::size_t>(r)].size();
        QVERIFY(presentations > 16);
        QVERIFY(presentations <= 16u * 17u * 3u);
        QVERIFY(ws.MAnzWieder >= 1 && ws.MAnzWieder <= 3);
        QVERIFY(ws.MessList.size() <= 16u * 17u);
        // Drawn while the points came in (the first one at once), and whole at the end.
        QVERIFY(std::find(paints.Points.begin(), paints.Points.end(), 1u) != paints.Points.end());
        QCOMPARE(paints.Points.back(), ws.MessList.size());
        QVERIFY2(said.contains(QStringLiteral("Spontanrate")) ||
                     said.contains(QStringLiteral("Schwellensuche")),
                 qPrintable(said));
        QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Messung: -"));
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
        QVERIFY(w.Label24->text().startsWith(QStringLiteral("max. ")));
        QVERIFY(w.GetState().Unsaved);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(w.PaintBox->grab().toImage() != blank);
    }

    void anotherSweepIsRefusedWithItsMessage() {
        QStringList log;
        kmx::testing::RecordingPrompts prompts{log};
        kmx::testing::RecordingDesktop dialogs{log};
        MainWindow w{prompts, dialogs};
        auto& ws = w.GetWorkspace();
        FrequencyLevelMap(ws);
        ws.YWasBinIch = kmx::engine::StartDelay;
        ws.MessList = {"1;2"};
        w.AdaptivBut->click();
        QCOMPARE(log, QStringList{QString::fromStdString(
                          "Message|Achtung|" + kmx::analysis::AdaptiveSweepMessage().German())});
        QCOMPARE(ws.MessList, std::vector<std::string>{"1;2"});
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    AdaptiveRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "adaptive_run_test.moc"
