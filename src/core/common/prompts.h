#pragma once
// Everything that would show a message box or ask the user a question goes through Prompts, so that
// every behaviour can be driven without a window (the window implements it with Qt's dialogs; tests
// use a script of expected questions; the command-line tool prints to standard error).

#include <optional>
#include <string>

namespace kmx {

class Prompts {
public:
    virtual ~Prompts() = default;
    // A modal message box with one OK button.
    virtual void Message(const std::string& caption, const std::string& text) = 0;
    // A Yes/No box; true for Yes.
    virtual bool YesNo(const std::string& caption, const std::string& text) = 0;
    // An input query; the entered text on OK, nothing on Cancel.
    virtual std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                             const std::string& value) = 0;
};

// Shows nothing: messages are dropped, questions answered No, input queries cancelled. For batch
// work where no one is there to answer (benchmarks, fuzzing).
class SilentPrompts final : public Prompts {
public:
    void Message(const std::string&, const std::string&) override {}
    bool YesNo(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Input(const std::string&, const std::string&,
                                     const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace kmx
