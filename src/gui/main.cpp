#include <QApplication>

#include <cstdio>
#include <cstring>

#include "gui/app_font.h"
#include "gui/main_window.h"
#include "gui/open_argument.h"
#include "gui/qt_prompts.h"
#include "gui/translation.h"

namespace {

constexpr const char* kUsage =
    "Usage: kalomedrix [--lang de|en] [FILE.KMX]\n"
    "\n"
    "The measurement window of the Kalomedrix Software Package. FILE.KMX is loaded after\n"
    "\"Default.KMX\" of the working folder, as \"Laden\" loads it.\n"
    "\n"
    "  --lang de|en   the language of the window: German (the default) or English. Without\n"
    "                 it, the choice saved from \"Hilfe -> Sprache / Language\", else the locale\n"
    "                 (LANGUAGE, LC_ALL, LC_MESSAGES, LANG: English when it is English).\n"
    "  --help         this text\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // A wrong --lang is refused before anything is shown (or a display is needed).
    std::vector<std::string> given(argv, argv + argc);
    const kmx::LanguageOption option = kmx::TakeLanguageOption(given);
    if (!option.Error.empty()) {
        std::fprintf(stderr, "kalomedrix: %s\n%s", option.Error.c_str(), kUsage);
        return 2;
    }
    QApplication app(argc, argv);
    // --lang is an option, never a file to open: it is taken out before the file argument.
    std::vector<std::string> args;
    for (const QString& argument : QApplication::arguments())
        args.push_back(argument.toStdString());
    kmx::TakeLanguageOption(args);
    kmx::gui::InstallLanguage(app, kmx::gui::StartLanguage(option.Chosen));
    QStringList arguments;
    for (const std::string& argument : args) arguments << QString::fromStdString(argument);

    kmx::gui::ApplyApplicationFont(app);
    kmx::gui::MainWindow window;
    // The start-up messages (a missing "Default.KMX" or "Default.CAL") come before the window.
    kmx::gui::StartAndShow(window);
    // The points of a run that did not end (a crash, a power cut), offered before anything else.
    window.OfferRunRecovery();
    // A parameter file named on the command line (a double click in the file manager) is loaded
    // as "Laden" loads it.
    kmx::gui::QtPrompts prompts(&window);
    kmx::gui::OpenFileArgument(window, prompts, arguments);
    return app.exec();
}
