#include <QApplication>

#include "gui/app_font.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    kmx::gui::MainWindow window;
    // The start-up messages (a missing "Default.KMX" or "Default.CAL") come before the window.
    kmx::gui::StartAndShow(window);
    return app.exec();
}
