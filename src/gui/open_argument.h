#pragma once
// A parameter file named on the window's command line ("kalomedrix FILE.KMX", as a file
// manager starts the program for a double click on a .KMX) is loaded as "Laden" loads it, after
// the start-up has read "Default.KMX".

#include <QStringList>

#include <optional>
#include <string>

#include "common/prompts.h"

namespace kmx::gui {

class MainWindow;

// The file named among the arguments after the program's name (Qt's own options already taken
// out): the first one that is no option, or any after "--". Nothing when none is named.
std::optional<std::string> FileArgument(const QStringList& arguments);

// Loads that file into the window's workspace, with the loader's messages, and shows it.
void OpenFileArgument(MainWindow& window, Prompts& prompts, const QStringList& arguments);

}  // namespace kmx::gui
