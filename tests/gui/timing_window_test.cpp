// The timing window as the user meets it: a press on a measured point of the plot opens it,
// Enter in "X-Maximum" redraws without closing, "Löschen" empties the point in the lists.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_commands.h"
#include "display/plot_frame.h"
#include "display/signal_raster.h"
#include "display/timing_form.h"
#include "gui/app_font.h"
#include "gui/main_window.h"
#include "support/modal_script.h"
#include "support/recorded_signal.h"
#include "support/recording_canvas.h"
#include "support/small_map.h"

using kmx::testing::ModalScript;

namespace {

// Where point (x, y) is drawn on the window's plot box.
QPoint DrawnAt(const kmx::engine::Workspace& ws, double x, double y, QSize box) {
    // Uses the same workspace-to-plot mapping as the drawing code, on a recording canvas of the
    // box's size, so the click lands on the pixel where the point is drawn whatever the window
    // size.
    kmx::testing::RecordingCanvas canvas;
    kmx::display::PlotTarget target{canvas, box.width(), box.height()};
    const auto p = kmx::display::PlotToPixel(target, kmx::display::XToPlot(ws, x),
                                             kmx::display::YToPlot(ws, y));
    return {p.X, p.Y};
}

// Loading a good file shows no box.
struct Silent final : kmx::Prompts {
    void Message(const kmx::Text&, const kmx::Text&) override {}
    bool YesNo(const kmx::Text&, const kmx::Text&) override { return false; }
    std::optional<std::string> Input(const kmx::Text&, const kmx::Text&,
                                     const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace

class TimingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aPressOnAPointOpensItsRasterAndLoeschenClearsItEverywhere() {
        kmx::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& ws = w.GetWorkspace();
        // Two rows of responses; the click below hits column 0, so ErgList[1][0] ("5,9;") and
        // ErgList[2][0] ("6,4;8,1;") are cleared, while ErgList[1][1] ("1,2;") must survive.
        ws = kmx::testing::SmallMap(
            {{"5,9;", "1,2;", "", "", "", "7,1;"}, {"6,4;8,1;", "2,3;", "", "", "", ""}});
        auto* timing = w.Timing;
        QString caption, xMax;
        int width = 0, height = 0;
        bool stayedOpen = false;
        int xMaxAfterEnter = 0;
        // Steps run in order, each as the next modal window appears: first the timing window
        // itself, then two message boxes that are checked by title and text and answered with the
        // given button.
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
                // The delete click is queued so that this step returns first; the confirmation box
                // it raises is handled by the next step.
                QTimer::singleShot(0, timing->DelErg, &QPushButton::click);
            })
            .ThenBox("Alle Spikes löschen?", "Sind Sie sicher?", QMessageBox::Yes)
            .ThenBox("Achtung", "Bitte X-Maximum überprüfen!");  // the emptied raster
        QTimer closer;  // closes the window once every box has been answered
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // Closing only when the script is done and the timing window is again the active modal
            // widget avoids closing it while a box is still open on top of it.
            if (script.Done() && QApplication::activeModalWidget() == timing) timing->close();
        });
        closer.start(5);

        // The timing window opens modally, so this click returns only after closer has closed it;
        // the checks below read values captured inside the script.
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

    // A recorded run: the point's signal behind its spikes, the threshold line dragged below the
    // small unit, "Alle neu zählen" counts the whole run again, and the data are unsaved.
    void aRecordedRunsRasterShowsTheSignalAndRecountsTheRunWithTheDraggedThreshold() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The data files are written into a temporary directory, so the test leaves nothing
        // behind.
        const std::string data = dir.filePath(QStringLiteral("Daten.KMX")).toStdString();
        QVERIFY(kmx::testing::RecordedSignalRun::WriteFiles(data));
        kmx::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto& ws = w.GetWorkspace();
        Silent silent;
        // Loaded through the app command, so the state matches a real open; Unsaved must start
        // false for the last check to prove that the recount set it.
        kmx::app::LoadChosenFile(ws, w.GetState(), silent, data);
        QVERIFY(!w.GetState().Unsaved);
        auto* timing = w.Timing;
        bool signalShown = false, buttonShown = false;
        std::size_t rows = 0;
        double dragged = 0.0;
        QString thresholdText;
        ModalScript script;
        script
            .Then([&](QWidget*) {
                const auto& form = timing->Form();
                signalShown = form.SignalShown();
                buttonShown = timing->NeuZaehlen->isVisible();
                const auto raster = form.Raster();
                rows = raster.Signal ? raster.Signal->Rows.size() : 0;
                // Without a signal there is no band to drag on; the checks on signalShown and rows
                // then fail after the click.
                if (!raster.Signal) return;
                const QSize box = timing->TimingBox->size();
                // The row band comes from the same layout functions as the drawing, so the press
                // starts on the pixel row for 0.5 and the drag ends on the row for 0.2.
                const auto band = kmx::display::SignalRowBand(
                    1, rows, box.width(), box.height(),
                    kmx::display::SignalPeak(*raster.Signal, form.Threshold));
                const int from = kmx::display::ThresholdRow(band, 0.5);
                const int to = kmx::display::ThresholdRow(band, 0.2);
                QTest::mousePress(timing->TimingBox, Qt::LeftButton, {}, QPoint(300, from));
                QTest::mouseMove(timing->TimingBox, QPoint(300, to));
                QTest::mouseRelease(timing->TimingBox, Qt::LeftButton, {}, QPoint(300, to));
                // form is a reference, so Threshold is read after the release has updated it.
                dragged = form.Threshold;
                thresholdText = timing->ThresholdLabel->text();
                QTimer::singleShot(0, timing->NeuZaehlen, &QPushButton::click);
            })
            .ThenBox("Alle neu zählen", "4 Darbietungen neu gezählt.");
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (script.Done() && QApplication::activeModalWidget() == timing) timing->close();
        });
        closer.start(5);

        QTest::mouseClick(w.PaintBox, Qt::LeftButton, {},
                          DrawnAt(ws, 10000000, 5000, w.PaintBox->size()));

        QVERIFY(script.Done());
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures));
        QVERIFY(signalShown);
        QVERIFY(buttonShown);
        QCOMPARE(rows, std::size_t{2});
        // The 0.02 tolerance allows for pixel rounding of the drag.
        QVERIFY2(std::abs(dragged - 0.2) < 0.02, qPrintable(QString::number(dragged)));
        QVERIFY(thresholdText.startsWith(QStringLiteral("Schwelle: +0.")));
        // Every point of the run, not only the one shown, now has the small unit too.
        for (std::size_t r = 1; r <= 2; ++r)
            for (std::size_t k = 0; k < 2; ++k)
                QCOMPARE(ws.ErgList[r][k], std::string("20,1;40,1;"));
        // The open form's Responses are refreshed as well as the workspace.
        QCOMPARE(timing->Form().Responses, (std::vector<std::string>{"20,1;40,1;", "20,1;40,1;"}));
        QVERIFY(w.GetState().Unsaved);  // the quit question asks
    }

    void aPressBeforeAnyRunOpensNothing() {
        kmx::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.PaintBox, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!w.Timing->isVisible());
        // Data without a signal keep the raster of spikes alone.
        QVERIFY(!w.Timing->NeuZaehlen->isVisibleTo(w.Timing));
    }
};

// The font is applied before any window is created, since the checked window sizes depend on it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    TimingWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timing_window_test.moc"
