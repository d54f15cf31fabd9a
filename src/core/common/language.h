#pragma once
// The one language the program speaks: German (its source texts) unless English is asked for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmx {

enum class Language { German, English };

// "de" or "en" (as --lang and the saved choice spell it); nothing for anything else.
std::optional<Language> ParseLanguageCode(std::string_view code);
std::string_view LanguageCode(Language language);

// Where the choice can come from, strongest first. Empty strings count as not set.
struct LanguageSources {
    std::optional<Language> Option;  // --lang
    std::optional<Language> Saved;   // "Hilfe -> Sprache / Language", as stored
    // The locale variables as gettext reads them, in its order.
    std::string LanguageList, LcAll, LcMessages, Lang;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
};

// --lang, then the saved choice, then the first non-empty locale variable: English when its
// language is English ("en", "en_GB.UTF-8", LANGUAGE "en:de"), German for everything else, C and
// POSIX included.
Language ChooseLanguage(const LanguageSources& sources);

// Takes "--lang CODE" or "--lang=CODE" out of the arguments (not after "--"; the last one
// counts). Nothing when none is given; Error names what is wrong with a bad one ("--lang" without
// a code, a code other than de or en), and the option is taken out either way.
struct LanguageOption {
    std::optional<Language> Chosen;
    std::string Error;
};
LanguageOption TakeLanguageOption(std::vector<std::string>& args);

// The locale variables of this process's environment.
LanguageSources LanguageSourcesFromEnvironment();

}  // namespace kmx
