#pragma once
// Everything that would show a message box or ask the user a question goes through Prompts, so that
// every behaviour can be driven without a window (the window implements it with Qt's dialogs; tests
// use a script of expected questions; the command-line tool prints to standard error).

#include <optional>
#include <string>

#include "common/text.h"

namespace kmx {

// The caption of most of the program's messages.
inline constexpr TextSource CautionCaption = KMX_TR("common", "Achtung");

class Prompts {
public:
    virtual ~Prompts() = default;
    // A modal message box with one OK button.
    // The texts are the program's German source texts with their values; the window translates
    // them, other seams show their German form.
    virtual void Message(const Text& caption, const Text& text) = 0;
    // A Yes/No box; true for Yes.
    virtual bool YesNo(const Text& caption, const Text& text) = 0;
    // An input query; the entered text on OK, nothing on Cancel.
    virtual std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                             const std::string& value) = 0;
};

// Shows nothing: messages are dropped, questions answered No, input queries cancelled. For batch
// work where no one is there to answer (benchmarks, fuzzing).
class SilentPrompts final : public Prompts {
public:
    void Message(const Text&, const Text&) override {}
    bool YesNo(const Text&, const Text&) override { return false; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace kmx
