#include <QApplication>

#include "gui/app_font.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kmx::gui::ApplyApplicationFont(app);
    kmx::gui::MainWindow window;
    window.show();
    window.OfferRunRecovery();
    return app.exec();
}
