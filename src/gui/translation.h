#pragma once
// The language at the Qt seams: core's texts and the window's own translated with the program's
// catalogue (translations/, compiled in), Qt's own dialogs and buttons with Qt's catalogue.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "common/language.h"
#include "common/text.h"

class QCoreApplication;
class QTranslator;

namespace kmx::gui {

// A text of core in the language installed in the application (QCoreApplication::translate for
// its pattern and every catalogued value, then the values in their places).
QString Tr(const Text& text);
// The same through one catalogue, without an application (kmx); null: the installed ones.
std::string TrUtf8(const Text& text, const QTranslator* catalogue = nullptr);

// The program's English catalogue, compiled in.
bool LoadProgramCatalogue(QTranslator& catalogue, Language language);

// Installs the catalogues of the language into the application (owned by it): English, the
// program's; German, Qt's own (qtbase_de.qm from the translations folder of the Qt installation)
// for the file dialogs, the standard buttons and the edit menus. Returns the language installed.
Language InstallLanguage(QCoreApplication& app, Language language);
// The language installed last (German before any).
Language InstalledLanguage();

// The choice saved from "Hilfe -> Sprache / Language" (QSettings in the user's configuration
// folder), and saving it.
std::optional<Language> SavedLanguage();
void SaveLanguage(Language language);

// The rule of ChooseLanguage with --lang (from the arguments), the saved choice and the locale of
// the environment.
Language StartLanguage(std::optional<Language> option);

}  // namespace kmx::gui
