#pragma once
// What every kmx command shares: exit codes, message output, argument splitting and the reading
// of a parameter file as the window reads "Default.KMX" at start-up.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "commands.h"
#include "common/language.h"
#include "common/prompts.h"
#include "engine/workspace.h"

namespace kmx::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;  // a file missing, invalid or not written
inline constexpr int ExitUsage = 2;   // the command line itself is wrong
// kmx run: the save where asked failed at the end; the result is in the fallback file named on
// standard error.
inline constexpr int ExitSavedElsewhere = 3;

// How kmx's messages read: set once by main from --lang and the locale (unset: German).
std::function<std::string(const Text&)>& MessageLanguage();

// Sets MessageLanguage by the language rule from --lang (`option`) and the locale, without the
// window's saved choice (kmx reads no settings): English messages when the rule says so. What kmx
// writes into files and onto standard output for scripts stays as it is; a text for people there
// (the report of `kmx analyze`) follows the messages. The option is kept for
// MessageLanguageOption.
void SetMessageLanguage(std::optional<Language> option);
// The --lang given, for a program kmx starts on its behalf.
std::optional<Language> MessageLanguageOption();

// A message text in kmx's language.
std::string InMessageLanguage(const Text& text);

// The boxes of the window as lines on standard error, "Caption: text". Yes/No questions take
// their preset answer silently; a question without one is shown and answered No, and an input
// query is shown and cancelled, so nothing is ever overwritten unasked.
class StderrPrompts final : public Prompts {
public:
    StderrPrompts() : Translate(MessageLanguage()) {}

    void PresetAnswer(std::string question, bool yes) { Answers[std::move(question)] = yes; }

    // The texts in the language kmx speaks (German unless a translation is set).
    void Message(const Text& caption, const Text& text) override;
    bool YesNo(const Text& caption, const Text& text) override;
    std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                     const std::string& value) override;

    // How a text reads in kmx's language; unset, the German form.
    std::function<std::string(const Text&)> Translate;
    std::string Shown(const Text& text) const {
        return Translate ? Translate(text) : text.German();
    }

private:
    std::map<std::string, bool> Answers;
};

// Defaults first, then the file, as at start-up. False (with the message on standard error) when
// the file is missing, its header is invalid or it cannot be read.
bool LoadSettings(engine::Workspace& ws, const std::string& fileName, Prompts& prompts);

// The arguments split into operands and "--" options; an option outside `known` is an error.
struct ParsedArgs {
    std::vector<std::string> Operands;
    std::set<std::string> Options;
    std::string Error;  // empty when the arguments were understood
    bool Has(std::string_view option) const { return Options.count(std::string(option)) != 0; }
};
ParsedArgs ParseArgs(const Args& args, std::initializer_list<std::string_view> known);

// Operands and the options that take a value, written "--name VALUE" or "--name=VALUE"; an option
// outside `names` or without its value is an error.
struct ValueArgs {
    std::vector<std::string> Operands;
    std::map<std::string, std::string, std::less<>> Values;
    std::string Error;  // empty when the arguments were understood
    std::optional<std::string> Value(std::string_view name) const {
        const auto found = Values.find(name);
        if (found == Values.end()) return std::nullopt;
        return found->second;
    }
};
ValueArgs ParseValueArgs(const Args& args, std::initializer_list<std::string_view> names);

// Prints "kmx: <message>" to standard error and returns ExitUsage; main adds the usage line.
int UsageError(const std::string& message);

}  // namespace kmx::cli
