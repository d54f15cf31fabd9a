#pragma once
// A Prompts fake that plays a script of expected boxes and answers and fails the test on any
// surprise: an unexpected box, a different caption or text, or a box left unshown.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "common/prompts.h"

namespace kmx::testing {

class ScriptedPrompts final : public Prompts {
public:
    enum class Kind { Message, YesNo, Input };
    struct Step {
        Kind What;
        std::string Caption;
        std::string Text;                  // message text, question, or input prompt
        bool Yes = false;                  // answer of a YesNo box
        std::optional<std::string> Entry;  // answer of an input query; nothing is Cancel
        std::optional<std::string> Value;  // expected default value of an input query
    };

    ScriptedPrompts& ExpectMessage(std::string caption, std::string text) {
        Script.push_back({Kind::Message, std::move(caption), std::move(text), false, {}, {}});
        return *this;
    }
    ScriptedPrompts& ExpectYesNo(std::string caption, std::string text, bool yes) {
        Script.push_back({Kind::YesNo, std::move(caption), std::move(text), yes, {}, {}});
        return *this;
    }
    ScriptedPrompts& ExpectInput(std::string caption, std::string prompt,
                                 std::optional<std::string> entry,
                                 std::optional<std::string> value = std::nullopt) {
        Script.push_back({Kind::Input, std::move(caption), std::move(prompt), false,
                          std::move(entry), std::move(value)});
        return *this;
    }

    ~ScriptedPrompts() override {
        EXPECT_TRUE(Script.empty()) << Script.size() << " expected box(es) never shown, next: "
                                    << (Script.empty() ? "" : Script.front().Text);
    }

    // The boxes are compared by their German form, as the program shows them by default.
    void Message(const Text& caption, const Text& text) override {
        Next(Kind::Message, caption, text);
    }
    bool YesNo(const Text& caption, const Text& text) override {
        return Next(Kind::YesNo, caption, text).Yes;
    }
    std::optional<std::string> Input(const Text& caption, const Text& prompt,
                                     const std::string& value) override {
        Step step = Next(Kind::Input, caption, prompt);
        if (step.Value) {
            EXPECT_EQ(*step.Value, value) << "default value of \"" << prompt.German() << "\"";
        }
        return step.Entry;
    }

    bool Done() const { return Script.empty(); }

private:
    Step Next(Kind kind, const std::string& caption, const std::string& text) {
        if (Script.empty()) {
            ADD_FAILURE() << "unexpected box: " << caption << ": " << text;
            return Step{kind, caption, text, false, {}, {}};
        }
        Step step = Script.front();
        Script.pop_front();
        EXPECT_EQ(static_cast<int>(step.What), static_cast<int>(kind)) << "kind of box: " << text;
        EXPECT_EQ(step.Caption, caption);
        EXPECT_EQ(step.Text, text);
        return step;
    }

    std::deque<Step> Script;
};

}  // namespace kmx::testing
