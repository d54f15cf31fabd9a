#pragma once
// A file of the wrong kind, or one damaged after its first line, would otherwise show one modal
// "Kann <line> nicht interpretieren!" box per line: thousands of clicks. The limiter stands
// between the interpreter and the real Prompts for one load (or one tick of the command file):
// the first few of these messages pass as they are, the rest are only counted, and Finish shows
// one box telling how many further lines were not interpreted. Every other box passes unchanged.

#include <string>

#include "common/prompts.h"

namespace kmx::files {

// The message InterpretParameterLine shows for a line with an unknown key.
Text UnrecognisedLineMessage(const std::string& line);

class UnrecognisedLineLimiter final : public Prompts {
public:
    static constexpr int ShownLines = 5;

    explicit UnrecognisedLineLimiter(Prompts& inner, int shownLines = ShownLines)
        : Inner(inner), Shown(shownLines) {}

    void Message(const Text& caption, const Text& text) override;
    bool YesNo(const Text& caption, const Text& text) override {
        return Inner.YesNo(caption, text);
    }
    std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                     const std::string& value) override {
        return Inner.Input(caption, prompt, value);
    }

    // The one summary box ("Achtung") when messages were held back; then counting starts again.
    void Finish();

    int Unrecognised() const { return Count; }

private:
    Prompts& Inner;
    int Shown;
    int Count = 0;
};

}  // namespace kmx::files
