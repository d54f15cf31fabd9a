/*
 * Carries a measurement run's visible effects into the window while the run holds the GUI thread.
 * Labels and the plot are repainted directly rather than through the event loop. The stop box is
 * shown without a loop of its own, and Pump hands control to the event loop at throttled times.
 * That lets a click on OK reach the finished handler, which clears Workspace::Measuring.
 */
#include "gui/window_run_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

#include "gui/translation.h"

namespace kmx::gui {

WindowRunHost::WindowRunHost(QWidget* window, engine::Workspace& ws, QLabel* status0,
                             QLabel* status1, QLabel* durationLabel, QWidget* plot)
    : Window(window),
      Ws(ws),
      Status0(status0),
      Status1(status1),
      DurationLabel(durationLabel),
      Plot(plot) {
    // Started here, so the first Pump serves events no sooner than PumpIntervalMs after
    // construction.
    SincePump.start();
}

WindowRunHost::~WindowRunHost() {
    CloseStopBox();
}

void WindowRunHost::ShowStopBox() {
    // Application-modal but not exec()'d: the run goes on, and while the box is up no other
    // command of the window can start.
    StopBox = new QMessageBox(QMessageBox::NoIcon, Tr(KMX_TR("StopBox", "Messung")),
                              Tr(KMX_TR("StopBox", "Zum Beenden bitte OK anklicken")),
                              QMessageBox::Ok, Window);
    StopBox->setObjectName(QStringLiteral("StopBox"));
    StopBox->setWindowModality(Qt::ApplicationModal);
    // Closing the box deletes it. StopBox is a QPointer, so it turns null once that happens.
    StopBox->setAttribute(Qt::WA_DeleteOnClose);
    engine::Workspace* ws = &Ws;
    // The box is the connection's context, so the handler goes away with it.
    QObject::connect(StopBox, &QMessageBox::finished, StopBox,
                     [ws](int) { ws->Measuring.Set(false); });
    StopBox->show();
}

void WindowRunHost::CloseStopBox() {
    if (!StopBox) return;
    // Closing it from here is not a stop request.
    QObject::disconnect(StopBox, &QMessageBox::finished, nullptr, nullptr);
    StopBox->close();
    StopBox = nullptr;
}

void WindowRunHost::SetStatus(int panel, const Text& text) {
    // Any panel other than 0 goes to the second label.
    QLabel* label = panel == 0 ? Status0 : Status1;
    label->setText(Tr(text));
    label->repaint();
}

void WindowRunHost::SetDurationLabel(const Text& text) {
    DurationLabel->setText(Tr(text));
    DurationLabel->repaint();
}

void WindowRunHost::RepaintPlot() {
    Plot->repaint();
}

void WindowRunHost::ShowProgress(const engine::RunProgress& progress) {
    if (!StopBox) return;
    const bool first = progress.Point == 1 && progress.Repetition == 1;
    // The first point of the first repetition is always shown. So is any progress that comes while
    // the timer has never been started.
    if (!first && SinceProgress.isValid() && SinceProgress.elapsed() < ProgressIntervalMs) return;
    SinceProgress.start();
    StopBox->setInformativeText(Tr(engine::RunProgressDetail(progress)));
}

void WindowRunHost::Pump() {
    if (SincePump.elapsed() < PumpIntervalMs) return;
    SincePump.restart();
    QCoreApplication::processEvents();
}

}  // namespace kmx::gui
