#pragma once
// The window's control of the adaptive tuning run: a button below "Starten" that runs
// analysis::AdaptiveTuningRun as "Starten" runs the plan (stop box, online display, journal).

class QPushButton;
class QWidget;

namespace kmx::gui {

class MainWindow;

// The button, bound to MainWindow::AdaptivButClick.
QPushButton* MakeAdaptivButton(MainWindow& window, QWidget* parent);

}  // namespace kmx::gui
