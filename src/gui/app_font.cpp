/*
 * Sets one application-wide font: Arial at 11 pixels without hinting, with any sans-serif face as
 * the style fallback.
 */
#include "gui/app_font.h"

#include <QApplication>
#include <QFont>

namespace kmx::gui {

void ApplyApplicationFont(QApplication& app) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
}

}  // namespace kmx::gui
