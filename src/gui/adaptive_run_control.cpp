#include "gui/adaptive_run_control.h"

#include <QPushButton>

#include "gui/main_window.h"

namespace kmx::gui {

QPushButton* MakeAdaptivButton(MainWindow& window, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Adaptiv"), parent);
    button->setObjectName(QStringLiteral("AdaptivBut"));
    button->setAccessibleName(QStringLiteral("Adaptiv starten"));
    button->setToolTip(
        QStringLiteral("Tuningkurve adaptiv messen: jeder nächste Punkt nach den Antworten"));
    QObject::connect(button, &QPushButton::clicked, &window, &MainWindow::AdaptivButClick);
    return button;
}

}  // namespace kmx::gui
