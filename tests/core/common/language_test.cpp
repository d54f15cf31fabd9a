/*
 * Tests how the user interface language is chosen. A command-line option wins over a saved choice,
 * and that wins over the first non-empty locale variable, with German whenever nothing decides for
 * English. Also tests parsing and printing the two language codes, and removing the --lang option
 * and its value from an argument list.
 */
#include "common/language.h"

#include <gtest/gtest.h>

namespace kmx {
namespace {

constexpr auto De = Language::German;
constexpr auto En = Language::English;

struct Case {
    const char* Name;
    // In order: option, saved choice, then LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as the cases
    // below show.
    LanguageSources Sources;
    Language Expected;
};

// An empty string counts as not set. The first set variable decides alone, even when it is C.
// English is chosen only when its language part before "_", ".", "@" or ":" is exactly "en"; C,
// POSIX and any other language give German.
TEST(ChooseLanguage, FollowsOptionThenSavedChoiceThenTheFirstLocaleVariableSet) {
    const Case cases[] = {
        {"nothing set", {}, De},
        {"option wins over everything", {En, De, "de", "de_DE", "de_DE", "de_DE"}, En},
        {"option German over an English locale", {De, En, "en", "en", "en", "en"}, De},
        {"saved choice without option", {{}, En, "de", "", "", "de_DE.UTF-8"}, En},
        {"saved German over an English locale", {{}, De, "", "", "", "en_US.UTF-8"}, De},
        {"LANG English", {{}, {}, "", "", "", "en_US.UTF-8"}, En},
        {"LANG plain en", {{}, {}, "", "", "", "en"}, En},
        {"LANG German", {{}, {}, "", "", "", "de_DE.UTF-8"}, De},
        {"LANG French is German", {{}, {}, "", "", "", "fr_FR.UTF-8"}, De},
        {"LANG C", {{}, {}, "", "", "", "C"}, De},
        {"LANG C.UTF-8", {{}, {}, "", "", "", "C.UTF-8"}, De},
        {"LANG POSIX", {{}, {}, "", "", "", "POSIX"}, De},
        {"LC_MESSAGES before LANG", {{}, {}, "", "", "en_GB.UTF-8", "de_DE.UTF-8"}, En},
        {"LC_ALL before LC_MESSAGES", {{}, {}, "", "de_AT", "en_GB", "en_GB"}, De},
        {"LC_ALL C hides an English LANG", {{}, {}, "", "C", "", "en_US.UTF-8"}, De},
        {"LANGUAGE first", {{}, {}, "en", "de_DE", "de_DE", "de_DE"}, En},
        {"LANGUAGE list takes its first entry", {{}, {}, "en_GB:de", "", "", ""}, En},
        {"LANGUAGE list with German first", {{}, {}, "de:en", "", "", "en_US"}, De},
        {"modifier after the language", {{}, {}, "", "", "", "en@euro"}, En},
        {"a language merely starting with en", {{}, {}, "", "", "", "eng"}, De},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseLanguage(c.Sources), c.Expected) << c.Name;
}

// Only the exact lowercase two-letter codes are accepted.
TEST(LanguageCode, ParsesOnlyTheTwoCodesAndSpellsThemBack) {
    EXPECT_EQ(ParseLanguageCode("de"), De);
    EXPECT_EQ(ParseLanguageCode("en"), En);
    for (const char* wrong : {"", "EN", "english", "en_US", "fr", "d"})
        EXPECT_FALSE(ParseLanguageCode(wrong).has_value()) << wrong;
    EXPECT_EQ(LanguageCode(De), "de");
    EXPECT_EQ(LanguageCode(En), "en");
}

// Both "--lang value" and "--lang=value" are removed wherever they stand, and the last one wins. A
// bad or missing value sets Error but is still removed. Scanning stops at "--", and "--language"
// is not the option.
TEST(TakeLanguageOption, TakesTheOptionAndItsValueOutWhereverItStands) {
    struct Case {
        std::vector<std::string> Args;
        std::optional<Language> Chosen;
        bool Error;
        std::vector<std::string> Rest;
    };
    const Case cases[] = {
        {{}, {}, false, {}},
        {{"a.KMX"}, {}, false, {"a.KMX"}},
        {{"--lang", "en"}, En, false, {}},
        {{"--lang=de", "a.KMX"}, De, false, {"a.KMX"}},
        {{"run", "--lang", "en", "x.KMX"}, En, false, {"run", "x.KMX"}},
        {{"--lang", "de", "--lang", "en"}, En, false, {}},
        // The value is the option's, never a file to open.
        {{"--lang", "fr", "a.KMX"}, {}, true, {"a.KMX"}},
        {{"--lang"}, {}, true, {}},
        {{"--lang="}, {}, true, {}},
        {{"--language", "en"}, {}, false, {"--language", "en"}},
        {{"--", "--lang", "en"}, {}, false, {"--", "--lang", "en"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        const LanguageOption option = TakeLanguageOption(args);
        // The first original argument labels a failing case.
        const std::string name = c.Args.empty() ? "(none)" : c.Args.front();
        EXPECT_EQ(option.Chosen, c.Chosen) << name;
        // Error is a text that is empty when the option was fine.
        EXPECT_EQ(!option.Error.empty(), c.Error) << name << ": " << option.Error;
        EXPECT_EQ(args, c.Rest) << name;
    }
}

}  // namespace
}  // namespace kmx
