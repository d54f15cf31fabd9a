#pragma once
// The run's surroundings in the window: the status bar and the duration label change at once,
// the plot repaints, and the stop box ("Messung") stays usable while the run keeps the window's
// thread busy: the waits of the device link and every point pump the event loop.

#include <QElapsedTimer>
#include <QPointer>

#include "engine/run_host.h"
#include "engine/workspace.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace kmx::gui {

class WindowRunHost final : public engine::RunHost {
public:
    WindowRunHost(QWidget* window, engine::Workspace& ws, QLabel* status0, QLabel* status1,
                  QLabel* durationLabel, QWidget* plot);
    ~WindowRunHost() override;

    void ShowStopBox() override;
    void CloseStopBox() override;
    void SetStatus(int panel, const Text& text) override;
    void SetDurationLabel(const Text& text) override;
    void RepaintPlot() override;
    // Point, repetition and time left, as a second text in the stop box.
    void ShowProgress(const engine::RunProgress& progress) override;
    // Serves the event loop at most every PumpIntervalMs, so the stop box answers at once while
    // a fast simulated run does not spend its time there.
    void Pump() override;

    static constexpr int PumpIntervalMs = 15;
    // A fast (simulated) run changes the box's text no more often than this; a point of the
    // hardware takes about a second, so every point of a real run is shown.
    static constexpr int ProgressIntervalMs = 200;

private:
    QWidget* Window;
    engine::Workspace& Ws;
    QLabel* Status0;
    QLabel* Status1;
    QLabel* DurationLabel;
    QWidget* Plot;
    QPointer<QMessageBox> StopBox;
    QElapsedTimer SincePump;
    QElapsedTimer SinceProgress;
};

}  // namespace kmx::gui
