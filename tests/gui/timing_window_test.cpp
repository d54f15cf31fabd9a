// The timing window as the user meets it: a press on a measured point of the plot opens it,
// Enter in "X-Maximum" redraws without closing, "Löschen" empties the point in the lists.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "display/plot_frame.h"
#include "display/timing_form.h"
#include "gui/app_font.h"
#include "gui/main_window.h"
#include "support/modal_script.h"
#include "support/recording_canvas.h"
#include "support/small_map.h"

using kmx::testing::ModalScript;

namespace {

// Where point (x, y) is drawn on the window's plot box.
QPoint DrawnAt(const kmx::engine::Workspace& ws, double x, double y, QSize box) {
    kmx::testing::RecordingCanvas canvas;
    kmx::display::PlotTarget target{canvas, box.width(), box.height()};
    const auto p = kmx::display::PlotToPixel(target, kmx::display::XToPlot(ws, x),
                                             kmx::display::YToPlot(ws, y));
    return {p.X, p.Y};
}

}  // namespace

class TimingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aPressOnAPointOpensItsRasterAndLoeschenClearsItEverywhere() {
        kmx::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& ws = w.GetWorkspace();
        ws = kmx::testing::SmallMap(
            {{"5,9;", "1,2;", "", "", "", "7,1;"}, {"6,4;8,1;", "2,3;", "", "", "", ""}});
        auto* timing = w.Timing;
        QString caption, xMax;
        int width = 0, height = 0;
        bool stayedOpen = false;
        int xMaxAfterEnter = 0;
        ModalScript script;
        script
            .Then([&](QWidget* window) {
                QCOMPARE(window, static_cast<QWidget*>(timing));
                caption = timing->FreqLabel->text();
                xMax = timing->XMax->text();
                width = timing->width();
                height = timing->height();
                // XMaxKeyPress: Enter redraws with the typed maximum and keeps the window open.
                timing->XMax->setText(QString());
                QTest::keyClicks(timing->XMax, QStringLiteral("50"));
                QTest::keyClick(timing->XMax, Qt::Key_Return);
                stayedOpen = timing->isVisible();
                xMaxAfterEnter = timing->Form().Raster().XMaximum;
                QTimer::singleShot(0, timing->DelErg, &QPushButton::click);
            })
            .ThenBox("Alle Spikes löschen?", "Sind Sie sicher?", QMessageBox::Yes)
            .ThenBox("Achtung", "Bitte X-Maximum überprüfen!");  // the emptied raster
        QTimer closer;  // closes the window once every box has been answered
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (script.Done() && QApplication::activeModalWidget() == timing) timing->close();
        });
        closer.start(5);

        QTest::mouseClick(w.PaintBox, Qt::LeftButton, {},
                          DrawnAt(ws, 1000, 10000, w.PaintBox->size()));

        QVERIFY(script.Done());
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures));
        QCOMPARE(caption, QStringLiteral("1/10 (Frequenz / in Hz/Amplitude / in dB)"));
        QCOMPARE(xMax, QStringLiteral("9"));  // Round(1.1 * 8)
        QCOMPARE(width, kmx::display::TimingWindowWidth);
        QCOMPARE(height, 449);
        QVERIFY(stayedOpen);
        QCOMPARE(xMaxAfterEnter, 50);
        QCOMPARE(ws.ErgList[1][0], std::string());
        QCOMPARE(ws.ErgList[2][0], std::string());
        QCOMPARE(ws.ErgList[1][1], std::string("1,2;"));
        QCOMPARE(ws.MaxSpikeCount, 3);
    }

    void aPressBeforeAnyRunOpensNothing() {
        kmx::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.PaintBox, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!w.Timing->isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    TimingWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timing_window_test.moc"
