/*
 * Builds the window's "Adaptiv" button: owned by `parent`, found by its object name, with an
 * accessible name and a tool tip, and a click calls MainWindow::AdaptivButClick on `window`.
 */
#include "gui/adaptive_run_control.h"

#include <QPushButton>

#include "common/text.h"
#include "gui/main_window.h"
#include "gui/translation.h"

namespace kmx::gui {

QPushButton* MakeAdaptivButton(MainWindow& window, QWidget* parent) {
    auto* button = new QPushButton(Tr(KMX_TR("MainWindow", "Adaptiv")), parent);
    button->setObjectName(QStringLiteral("AdaptivBut"));
    button->setAccessibleName(Tr(KMX_TR("MainWindow", "Adaptiv starten")));
    button->setToolTip(Tr(KMX_TR(
        "MainWindow", "Tuningkurve adaptiv messen: jeder nächste Punkt nach den Antworten")));
    QObject::connect(button, &QPushButton::clicked, &window, &MainWindow::AdaptivButClick);
    return button;
}

}  // namespace kmx::gui
