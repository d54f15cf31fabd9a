#include <QApplication>

#include "gui/app_font.h"
#include "gui/main_window.h"
#include "gui/open_argument.h"
#include "gui/qt_prompts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    kmx::gui::MainWindow window;
    // The start-up messages (a missing "Default.KMX" or "Default.CAL") come before the window.
    kmx::gui::StartAndShow(window);
    // The points of a run that did not end (a crash, a power cut), offered before anything else.
    window.OfferRunRecovery();
    // A parameter file named on the command line (a double click in the file manager) is loaded
    // as "Laden" loads it.
    kmx::gui::QtPrompts prompts(&window);
    kmx::gui::OpenFileArgument(window, prompts, QApplication::arguments());
    return app.exec();
}
