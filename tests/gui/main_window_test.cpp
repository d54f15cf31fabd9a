#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "gui/app_font.h"
#include "gui/main_window.h"

using kmx::gui::MainWindow;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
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

    void durationFollowsTheRepetitionsAsTheUserTypes() {
        MainWindow w;
        w.WiederholEdit->clear();
        QTest::keyClicks(w.WiederholEdit, QStringLiteral("10"));
        QCOMPARE(w.Label24->text(), QStringLiteral("7 min"));
        w.WiederholEdit->clear();
        QTest::keyClicks(w.WiederholEdit, QStringLiteral("abc"));
        QCOMPARE(w.Label24->text(), QStringLiteral("0 min"));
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
        const QImage blank = w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(blank.pixel(blank.width() / 2, blank.height() / 2), qRgb(255, 255, 255));
        QCOMPARE(blank.pixel(blank.width() / 7, blank.height() / 2), qRgb(255, 255, 255));

        auto& ws = w.GetWorkspace();
        ws.MessList = {"5000000;5000", "10000000;5000"};
        ws.ErgList[1] = {"1,3;", "2,1;"};
        ws.MAnzWieder = 1;
        kmx::engine::RecomputeMaxima(ws);
        const QImage plot = w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The Y axis stands at u = 100, a tenth of the width.
        const int tenth = plot.width() / 10;
        bool axis = false;
        for (int x = tenth - 1; x <= tenth + 1; ++x)
            axis = axis || plot.pixel(x, plot.height() / 2) == qRgb(0, 0, 0);
        QVERIFY(axis);
    }

    void startenRunsASimulatedMeasurementInTheWindow() {
        MainWindow w;
        w.show();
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
        QTimer::singleShot(0, &w, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Messung"));
            QCOMPARE(box->text(), QStringLiteral("Zum Beenden bitte OK anklicken"));
            box->button(QMessageBox::Ok)->click();
            clicked = true;
        });
        w.StartenButClick();
        QVERIFY(clicked);
        QVERIFY(ws.MAnzWieder >= 1);
        const auto measured = ws.ErgList[static_cast<std::size_t>(ws.MAnzWieder)].size();
        QVERIFY(measured < 90000u);
        QCOMPARE(w.StatusPanel1->text(), QStringLiteral("Status: Bereit"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void commentEditEndsFivePixelsBeforeItsStrip() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto rightGap = [&] { return w.Panel2->width() - (w.KomEdit->x() + w.KomEdit->width()); };
        QCOMPARE(rightGap(), 5);
        w.resize(900, 700);
        QTRY_COMPARE(rightGap(), 5);
        QVERIFY(w.Panel2->width() > 700 - 139 - 10);
    }

    void tuningItemDrawsTheOverlayAndCsvItemIsThere() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tuning = w.findChild<QAction*>(QStringLiteral("TuningAnzeigen1"));
        QVERIFY(tuning && tuning->isCheckable() && !tuning->isChecked());
        auto* csv = w.findChild<QAction*>(QStringLiteral("CsvTabelle1"));
        QVERIFY(csv && csv->isEnabled());
        QCOMPARE(csv->text(), QStringLiteral("CSV-Tabelle"));

        auto& ws = w.GetWorkspace();
        ws.MessList.clear();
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
        int overlay = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) overlay += with.pixel(x, y) == qRgb(0, 200, 0);
        QVERIFY(overlay > 20);
        tuning->trigger();
        QVERIFY(!ws.TuningOverlay);
        QCOMPARE(grab(), plain);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
