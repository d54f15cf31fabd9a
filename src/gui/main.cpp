#include <QApplication>

#include "gui/app_font.h"
#include "gui/main_window.h"
#include "gui/open_argument.h"
#include "gui/qt_prompts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    kmx::gui::MainWindow window;
    window.show();
    kmx::gui::QtPrompts prompts(&window);
    kmx::gui::OpenFileArgument(window, prompts, QApplication::arguments());
    return app.exec();
}
