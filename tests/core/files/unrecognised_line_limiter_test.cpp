#include "files/unrecognised_line_limiter.h"

#include <gtest/gtest.h>

#include "files/parameter_file.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using engine::Workspace;
using testing::ScriptedPrompts;

std::string Garbage(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "Zeile" + std::to_string(i) + " \x01\xff\r\n";
    return text;
}

TEST(UnrecognisedLineLimiter, ALoadShowsFiveLinesThenOneSummary) {
    struct Case {
        int Lines;
        const char* Summary;  // nullptr: none
    } cases[] = {
        {3, nullptr},
        {5, nullptr},
        {6, "Eine weitere Zeile konnte nicht interpretiert werden!"},
        {100, "Weitere 95 Zeilen konnten nicht interpretiert werden!"},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ScriptedPrompts prompts;
        for (int i = 1; i <= std::min(c.Lines, 5); ++i)
            prompts.ExpectMessage(
                "Achtung", "Kann Zeile" + std::to_string(i) + " \x01\xff nicht interpretieren!");
        if (c.Summary != nullptr) prompts.ExpectMessage("Achtung", c.Summary);
        // What the file holds is applied as before, also after the lines that were only counted.
        const std::string text = std::string(ParameterFileHeader) + "\r\nXStart 3\r\n" +
                                 Garbage(c.Lines) + "XStop 9\r\nMessList\r\n1;2\r\nEndList\r\n";
        TextLineSource source(text);
        EXPECT_EQ(LoadParameterLines(ws, source, prompts), LoadOutcome::Loaded) << c.Lines;
        EXPECT_EQ(ws.XStart, 3.0) << c.Lines;
        EXPECT_EQ(ws.XStop, 9.0) << c.Lines;
        EXPECT_EQ(ws.MessList, std::vector<std::string>{"1;2"}) << c.Lines;
    }
}

// The command file's tick: the same limiter around its lines, finished at the end of the tick;
// the next tick shows its first lines again. Other boxes pass unchanged and are not counted.
TEST(UnrecognisedLineLimiter, OneTickAtATimeAndOtherBoxesPassThrough) {
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", "Kann a nicht interpretieren!")
        .ExpectMessage("Achtung", "Kann b nicht interpretieren!")
        .ExpectMessage("Achtung", "Parameterfile hat ungültiges Format!")
        .ExpectYesNo("Frage", "Weiter?", true)
        .ExpectMessage("Achtung", "Eine weitere Zeile konnte nicht interpretiert werden!")
        .ExpectMessage("Achtung", "Kann d nicht interpretieren!");
    Workspace ws;
    TextLineSource none("");
    UnrecognisedLineLimiter limiter(prompts, 2);
    for (const char* line : {"a", "b", "c"})
        EXPECT_FALSE(InterpretParameterLine(ws, line, none, limiter));
    limiter.Message("Achtung", "Parameterfile hat ungültiges Format!");
    EXPECT_TRUE(limiter.YesNo("Frage", "Weiter?"));
    EXPECT_EQ(limiter.Unrecognised(), 3);
    limiter.Finish();
    limiter.Finish();  // nothing more to tell
    EXPECT_FALSE(InterpretParameterLine(ws, "d", none, limiter));
    limiter.Finish();
}

}  // namespace
}  // namespace kmx::files
