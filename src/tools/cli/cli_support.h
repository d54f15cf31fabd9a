#pragma once
// What every kmx command shares: exit codes, message output, argument splitting and the reading
// of a parameter file as the window reads "Default.KMX" at start-up.

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "commands.h"
#include "common/prompts.h"
#include "engine/workspace.h"

namespace kmx::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;  // a file missing, invalid or not written
inline constexpr int ExitUsage = 2;   // the command line itself is wrong
// kmx run: the save where asked failed at the end; the result is in the fallback file named on
// standard error.
inline constexpr int ExitSavedElsewhere = 3;

// The boxes of the window as lines on standard error, "Caption: text". Yes/No questions take
// their preset answer silently; a question without one is shown and answered No, and an input
// query is shown and cancelled, so nothing is ever overwritten unasked.
class StderrPrompts final : public Prompts {
public:
    void PresetAnswer(std::string question, bool yes) { Answers[std::move(question)] = yes; }

    void Message(const std::string& caption, const std::string& text) override;
    bool YesNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override;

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
