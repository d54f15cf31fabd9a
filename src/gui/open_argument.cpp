/*
 * Picks a file name from the command line and loads it into the window's workspace. FileArgument
 * skips the program name at index 0, any empty argument, and any argument starting with '-' until
 * "--" appears. For example, ["prog", "-x", "a.KMX"] yields "a.KMX". Without a name nothing is
 * loaded.
 */
#include "gui/open_argument.h"

#include <QFile>

#include "files/parameter_file.h"
#include "gui/main_window.h"

namespace kmx::gui {

std::optional<std::string> FileArgument(const QStringList& arguments) {
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-'))) continue;
        // The name as the file system spells it, whatever the user's locale.
        return QFile::encodeName(argument).toStdString();
    }
    return std::nullopt;
}

void OpenFileArgument(MainWindow& window, Prompts& prompts, const QStringList& arguments) {
    const auto fileName = FileArgument(arguments);
    if (!fileName) return;
    files::LoadParameterFile(window.GetWorkspace(), *fileName, prompts);
    window.ShowLoadedState();
}

}  // namespace kmx::gui
