/*
 * Picks the program's language: TakeLanguageOption pulls --lang out of the arguments,
 * LanguageSourcesFromEnvironment reads the locale variables, and ChooseLanguage applies the order
 * option, saved choice, locale.
 */
#include "common/language.h"

#include <cstdlib>

namespace kmx {

std::optional<Language> ParseLanguageCode(std::string_view code) {
    if (code == "de") return Language::German;
    if (code == "en") return Language::English;
    return std::nullopt;
}

std::string_view LanguageCode(Language language) {
    // Anything other than English is spelled "de".
    return language == Language::English ? "en" : "de";
}

namespace {
// The language part of a locale name: "en" of "en_US.UTF-8@euro"; of LANGUAGE's list
// ("en_GB:de") its first entry.
std::string_view LocaleLanguage(std::string_view locale) {
    // "en_GB:de" first becomes "en_GB", then "en"; "C" and "POSIX" pass through unchanged and end
    // as German.
    locale = locale.substr(0, locale.find(':'));
    return locale.substr(0, locale.find_first_of("_.@"));
}
}  // namespace

Language ChooseLanguage(const LanguageSources& sources) {
    if (sources.Option) return *sources.Option;
    if (sources.Saved) return *sources.Saved;
    for (const std::string* locale :
         {&sources.LanguageList, &sources.LcAll, &sources.LcMessages, &sources.Lang}) {
        // Only the first non-empty variable decides; a later one naming English cannot outweigh an
        // earlier one naming another language.
        if (locale->empty()) continue;
        return LocaleLanguage(*locale) == "en" ? Language::English : Language::German;
    }
    return Language::German;
}

LanguageOption TakeLanguageOption(std::vector<std::string>& args) {
    LanguageOption option;
    constexpr std::string_view name = "--lang";
    for (std::size_t i = 0; i < args.size();) {
        const std::string& arg = args[i];
        // Arguments after "--" are left alone even when they look like --lang.
        if (arg == "--") break;
        std::optional<std::string> code;
        std::size_t taken = 1;
        if (arg == name) {
            if (i + 1 < args.size()) {
                code = args[i + 1];
                taken = 2;
            } else {
                // "--lang" as the last argument yields an empty code, which produces the error
                // text; the argument is still removed.
                code = std::string();
            }
        } else if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                   arg[name.size()] == '=') {
            code = arg.substr(name.size() + 1);
        }
        if (!code) {
            ++i;
            continue;
        }
        // `i` is not advanced after the erase, so the argument moved into slot i is checked next;
        // each later --lang overwrites Chosen and Error, which is why the last one counts.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        option.Chosen = ParseLanguageCode(*code);
        option.Error = option.Chosen   ? std::string()
                       : code->empty() ? std::string("--lang needs a language: de or en")
                                       : "unknown language " + *code + " (--lang takes de or en)";
    }
    return option;
}

LanguageSources LanguageSourcesFromEnvironment() {
    auto read = [](const char* name) {
        const char* value = std::getenv(name);
        // An unset variable reads as empty, the same as not set.
        return std::string(value != nullptr ? value : "");
    };
    LanguageSources sources;
    sources.LanguageList = read("LANGUAGE");
    sources.LcAll = read("LC_ALL");
    sources.LcMessages = read("LC_MESSAGES");
    sources.Lang = read("LANG");
    return sources;
}

}  // namespace kmx
