/*
 * Turns core's Text values into strings in the installed language, and picks, installs and
 * remembers that language. TrUtf8 translates a text's pattern and then each of its values before
 * filling the pattern in; Tr wraps it for Qt. The installed language is file state that only
 * InstallLanguage sets, and the saved choice lives under a single QSettings key.
 */
#include "gui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace kmx::gui {

namespace {

Language Installed = Language::German;

// A text without a catalogue context passes through untranslated. With no catalogue,
// QCoreApplication::translate searches the installed translators and returns the source if none
// has it. A single QTranslator returns an empty string instead, which the last line turns back
// into the source pattern.
std::string TranslatedPattern(const Text& text, const QTranslator* catalogue) {
    if (text.CatalogueContext() == nullptr) return text.SourcePattern();
    const char* context = text.CatalogueContext();
    const char* source = text.SourcePattern().c_str();
    if (catalogue == nullptr) return QCoreApplication::translate(context, source).toStdString();
    const QString found = catalogue->translate(context, source);
    return found.isEmpty() ? text.SourcePattern() : found.toStdString();
}

QSettings LanguageSettings() {
    return QSettings(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix"));
}

const QString kLanguageKey = QStringLiteral("Sprache");

}  // namespace

std::string TrUtf8(const Text& text, const QTranslator* catalogue) {
    const std::string pattern = TranslatedPattern(text, catalogue);
    if (text.Values().empty()) return pattern;
    std::vector<std::string> values;
    values.reserve(text.Values().size());
    // Each value is itself a Text and is translated recursively through the same catalogue before
    // FillPattern puts it in place.
    for (const Text& value : text.Values()) values.push_back(TrUtf8(value, catalogue));
    return FillPattern(pattern, values);
}

QString Tr(const Text& text) {
    return QString::fromStdString(TrUtf8(text));
}

bool LoadProgramCatalogue(QTranslator& catalogue, Language language) {
    if (language != Language::English) return false;
    return catalogue.load(QStringLiteral(":/i18n/kalomedrix_en.qm"));
}

Language InstallLanguage(QCoreApplication& app, Language language) {
    auto* catalogue = new QTranslator(&app);
    const bool loaded = language == Language::English
                            ? LoadProgramCatalogue(*catalogue, language)
                            : catalogue->load(QStringLiteral("qtbase_de"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // For example, if English is asked for and the compiled-in catalogue fails to load, the
    // translator is deleted and Installed falls back to German. German without qtbase_de still
    // counts as German.
    if (loaded)
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue;
    // Without its catalogue English would show German texts: the program stays German then.
    Installed = loaded || language == Language::German ? language : Language::German;
    return Installed;
}

Language InstalledLanguage() {
    return Installed;
}

std::optional<Language> SavedLanguage() {
    return ParseLanguageCode(LanguageSettings().value(kLanguageKey).toString().toStdString());
}

void SaveLanguage(Language language) {
    QSettings settings = LanguageSettings();
    settings.setValue(kLanguageKey, QString::fromUtf8(LanguageCode(language).data()));
    settings.sync();
}

Language StartLanguage(std::optional<Language> option) {
    LanguageSources sources = LanguageSourcesFromEnvironment();
    sources.Option = option;
    // A --lang option wins, so the saved choice is read only when there is no option.
    if (!option) sources.Saved = SavedLanguage();
    return ChooseLanguage(sources);
}

}  // namespace kmx::gui
