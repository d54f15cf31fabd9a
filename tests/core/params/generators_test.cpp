/*
 * Tests the parameter generators. Each click handler asks a series of values through Prompts and
 * maps them onto the X and Y sweeps and sine parameters of the Workspace. It then shows the Tx
 * message and calls the two GeneratorCommands, the first for the parameter step and the second for
 * the axis captions. A cancel at the first prompt leaves each generator's defaults and calls
 * neither command. AskGeneratorValue asks again, offering the rejected answer, until it gets a
 * whole number that fits 32 bits after scaling; a cancel ends the series with 0. EditAxisCaptions
 * keeps a caption whose prompt is cancelled.
 */
#include "params/generators.h"

#include <gtest/gtest.h>

#include "params/param_form.h"
#include "support/scripted_prompts.h"

namespace kmx::params {
namespace {

using engine::ParamIndex;
using engine::Workspace;
using kmx::testing::ScriptedPrompts;

// Title of every generator prompt.
constexpr const char* G = "Parametergenerator";

using Handler = void (*)(Workspace&, Prompts&, const GeneratorCommands&);

// Command pair that counts its calls. The caption command also runs EditAxisCaptions, so the
// caption prompts a test scripts are consumed. The lambdas capture this, so a Counted must outlive
// the commands it returns.
struct Counted {
    int Parameter = 0;
    int Captions = 0;
    GeneratorCommands Commands(Workspace& ws, Prompts& ask) {
        return {[this] { ++Parameter; },
                [this, &ws, &ask] {
                    ++Captions;
                    EditAxisCaptions(ws, ask);
                }};
    }
};

// Each answer is also the expected default, so the generator must have set the caption it wants
// before the caption command runs.
void ExpectCaptionPrompts(ScriptedPrompts& ask, const std::string& x, const std::string& y) {
    ask.ExpectInput("X-Achsenbezeichner", "Bitte geben Sie den X-Achsen Bezeichner ein: ", x, x)
        .ExpectInput("Y-Achsenbezeichner", "Bitte geben Sie den Y-Achsen Bezeichner ein: ", y, y);
}

TEST(Generators, EinfacheMessSetsAFrequencyLevelMapThenDialogAndCaptions) {
    Workspace ws;
    // These presets differ from the expected 0, 0, 1, 0, showing that the generator overwrites the
    // axis choice.
    ws.XWasBinIch = 4;
    ws.YSinusNum = 1;
    ScriptedPrompts ask;
    const char* prompts[] = {
        "Frequenzstart (in Hz):",   "Frequenzschrittweite (in Hz):", "Frequenzstop (in Hz):",
        "Amplitudenstart (in dB):", "Amplitudenstep (in dB):",       "Amplitudenstop (in dB):"};
    const char* answers[] = {"500", "250", "2000", "20", "10", "80"};
    // Every generator prompt starts with an empty default.
    for (int i = 0; i < 6; ++i) ask.ExpectInput(G, prompts[i], answers[i], "");
    ask.ExpectMessage(G, "Bitte die Tx Parameter einstellen");
    ExpectCaptionPrompts(ask, "Frequenz / in Hz", "Amplitude / in dB");
    Counted counted;
    PGEinMessClick(ws, ask, counted.Commands(ws, ask));
    EXPECT_EQ(counted.Parameter, 1);
    EXPECT_EQ(counted.Captions, 1);
    EXPECT_EQ((std::array{ws.XWasBinIch, ws.XSinusNum, ws.YWasBinIch, ws.YSinusNum}),
              (std::array{0, 0, 1, 0}));
    // Hz and dB answers are stored times 1000: 500 Hz gives 500000 and 20 dB gives 20000.
    EXPECT_EQ((std::array{ws.XStart, ws.XStep, ws.XStop, ws.YStart, ws.YStep, ws.YStop}),
              (std::array<double, 6>{500000, 250000, 2000000, 20000, 10000, 80000}));
}

TEST(Generators, ACancelAtTheFirstPromptSetsTheDefaultsAndOpensNothing) {
    struct Case {
        Handler Click;
        const char* FirstPrompt;
        std::array<int, 4> Axes;      // XWasBinIch, XSinusNum, YWasBinIch, YSinusNum
        std::array<double, 6> Sweep;  // XStart .. YStop
        std::array<double, 4> Sine;   // FreqS2, AmplS1, AmplS2, StartS2
    };
    // Each generator writes its own defaults before its first prompt. A cancel there keeps them,
    // calls no command, and leaves the old caption.
    const Case cases[] = {
        {PGEinMessClick,
         "Frequenzstart (in Hz):",
         {0, 0, 1, 0},
         {1000000, 500000, 5000000, 0, 5000, 10000},
         {5000000, 4000, 30000, 0.2}},
        {PG2SinkPhaClick,
         "Sinus 1: Frequenzstart (in Hz):",
         {0, 0, 1, 0},
         {1000000, 500000, 5000000, 1000, 5000, 10000},
         {1000000, 4000, 0, 1000}},
        {PG2SinkAmpClick,
         "Sinus 1: Frequenzstart (in Hz):",
         {0, 0, 2, 1},
         {1000000, 500000, 5000000, 1000, 5000, 10000},
         {1000000, 0, 0, 0.2}},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.Params.Value[ParamIndex(1, 1)] = 30000;  // prompted without a default: 0
        ws.XAchsenString = "alt";
        ScriptedPrompts ask;
        // A nullopt answer is a cancel.
        ask.ExpectInput(G, c.FirstPrompt, std::nullopt, "");
        Counted counted;
        c.Click(ws, ask, counted.Commands(ws, ask));
        EXPECT_EQ(counted.Parameter + counted.Captions, 0);
        EXPECT_EQ(ws.XAchsenString, "alt");
        EXPECT_EQ((std::array{ws.XWasBinIch, ws.XSinusNum, ws.YWasBinIch, ws.YSinusNum}), c.Axes);
        EXPECT_EQ((std::array{ws.XStart, ws.XStep, ws.XStop, ws.YStart, ws.YStep, ws.YStop}),
                  c.Sweep)
            << c.FirstPrompt;
        // ParamIndex takes the kind first, then the sine: (0, 1) is the frequency of sine 2, (1,
        // 0) the amplitude of sine 1, and (2, 1) the start pause of sine 2.
        EXPECT_EQ(
            (std::array{ws.Params.Value[ParamIndex(0, 1)], ws.Params.Value[ParamIndex(1, 0)],
                        ws.Params.Value[ParamIndex(1, 1)], ws.Params.Value[ParamIndex(2, 1)]}),
            c.Sine)
            << c.FirstPrompt;
    }
}

TEST(Generators, AnswersThatAreNoWholeNumberComeBackInThePrompt) {
    bool running = true;
    ScriptedPrompts ask;
    const std::string p = "Frequenzstart (in Hz):";
    // Each rejected answer comes back as the next default. 12.5, empty and abc are no whole
    // numbers. 2147484 times 1000 exceeds 2147483647, and -2147484 times 1000 falls below the
    // 32-bit minimum. The padded -2147483 passes.
    ask.ExpectInput(G, p, "12.5", "")
        .ExpectInput(G, p, "", "12.5")
        .ExpectInput(G, p, "abc", "")
        .ExpectInput(G, p, "2147484", "abc")  // x 1000 leaves the 32-bit range
        .ExpectInput(G, p, "-2147484", "2147484")
        .ExpectInput(G, p, "  -2147483", "-2147484");
    // The factor only bounds the range; the value returned is the answer as typed.
    EXPECT_EQ(AskGeneratorValue(ask, running, p, 1000), -2147483);
    EXPECT_TRUE(running);

    // Times are stored as entered: any 32-bit answer is taken.
    ScriptedPrompts ms;
    // A plus sign is accepted, and with no factor the whole 32-bit range is open.
    ms.ExpectInput(G, "Sinus 2: Startpause (in ms):", "+2147484", "");
    EXPECT_EQ(AskGeneratorValue(ms, running, "Sinus 2: Startpause (in ms):"), 2147484);

    // A cancel after a rejected answer gives 0 and ends the series.
    ScriptedPrompts cancel;
    // A comma makes 1,5 no number, so it is offered again before the cancel.
    cancel.ExpectInput(G, p, "1,5", "").ExpectInput(G, p, std::nullopt, "1,5");
    EXPECT_EQ(AskGeneratorValue(cancel, running, p, 1000), 0);
    EXPECT_FALSE(running);
    // Once running is false, further asks return 0 without prompting; the empty script would fail
    // on any prompt.
    ScriptedPrompts silent;
    EXPECT_EQ(AskGeneratorValue(silent, running, p, 1000), 0);
}

// A sine 2 amplitude of 95 dB is stored as SineOffAmplitude. The frequency is stored times 1000,
// while the 20 ms start pause is stored as typed.
TEST(Generators, NinetyFiveDbSwitchesSineTwoOffInTheDialog) {
    Workspace ws;
    ScriptedPrompts ask;
    const char* prompts[] = {
        "Sinus 1: Frequenzstart (in Hz):",  "Sinus 1: Frequenzschrittweite (in Hz):",
        "Sinus 1: Frequenzstop (in Hz):",   "Sinus 1: Amplitudenstart (in dB):",
        "Sinus 1: Amplitudenstep (in dB):", "Sinus 1: Amplitudenstop (in dB):",
        "Sinus 2: Frequenz (in Hz):",       "Sinus 2: Amplitude (in dB):",
        "Sinus 2: Startpause (in ms):"};
    const char* answers[] = {"1000", "500", "3000", "10", "10", "50", "4000", "95", "20"};
    for (int i = 0; i < 9; ++i) ask.ExpectInput(G, prompts[i], answers[i], "");
    ask.ExpectMessage(G, "Bitte die Tx Parameter einstellen");
    ExpectCaptionPrompts(ask, "Frequenz / in Hz", "Amplitude / in dB");
    std::string shownAmplS2;
    // The parameter command fills a form at the moment the generator calls it, so it records what
    // the dialog would show then.
    GeneratorCommands commands{[&] {
                                   ScriptedPrompts none;
                                   ParamForm form;
                                   form.Fill(ws, false, none);
                                   shownAmplS2 = form.Fields[1][1];
                               },
                               [&] { EditAxisCaptions(ws, ask); }};
    PG2SinkPhaClick(ws, ask, commands);
    EXPECT_EQ(ws.Params.Value[ParamIndex(1, 1)], engine::SineOffAmplitude);
    EXPECT_EQ(shownAmplS2, "#");
    EXPECT_EQ(ws.Params.Value[ParamIndex(0, 1)], 4000000);
    EXPECT_EQ(ws.Params.Value[ParamIndex(2, 1)], 20);
}

// Here Y sweeps the start offset of sine 2 in ms, stored as typed, while both amplitudes are
// stored times 1000.
TEST(Generators, TwoSinesConstantAmplitudeSweepsTheOffsetOfSineTwoInMs) {
    Workspace ws;
    ScriptedPrompts ask;
    const char* prompts[] = {
        "Sinus 1: Frequenzstart (in Hz):",   "Sinus 1: Frequenzschrittweite (in Hz):",
        "Sinus 1: Frequenzstop (in Hz):",    "Sinus 1: Amplitude (in dB):",
        "Sinus 2: Frequenz (in Hz):",        "Sinus 2: Amplitude (in dB):",
        "Sinus 2: Startpausestart (in ms):", "Sinus 2: Startpausestep (in ms):",
        "Sinus 2: Startpausestop (in ms):"};
    const char* answers[] = {"1000", "500", "3000", "40", "2000", "30", "5", "10", "100"};
    for (int i = 0; i < 9; ++i) ask.ExpectInput(G, prompts[i], answers[i], "");
    ask.ExpectMessage(G, "Bitte die Tx Parameter einstellen");
    ExpectCaptionPrompts(ask, "Frequenz / in Hz", "Startoffset / in s");
    Counted counted;
    PG2SinkAmpClick(ws, ask, counted.Commands(ws, ask));
    EXPECT_EQ((std::array{ws.YStart, ws.YStep, ws.YStop}), (std::array<double, 3>{5, 10, 100}));
    EXPECT_EQ(ws.Params.Value[ParamIndex(1, 0)], 40000);
    EXPECT_EQ(ws.Params.Value[ParamIndex(1, 1)], 30000);
    EXPECT_EQ(counted.Parameter, 1);
}

TEST(Generators, AxisCaptionsKeepTheirTextOnCancel) {
    Workspace ws;
    ScriptedPrompts ask;
    // The X cancel keeps the offered text, while the Y answer replaces its default.
    ask.ExpectInput("X-Achsenbezeichner",
                    "Bitte geben Sie den X-Achsen Bezeichner ein: ", std::nullopt,
                    "Frequenz / in Hz")
        .ExpectInput("Y-Achsenbezeichner", "Bitte geben Sie den Y-Achsen Bezeichner ein: ", "Pegel",
                     "Amplitude / in dB");
    EditAxisCaptions(ws, ask);
    EXPECT_EQ(ws.XAchsenString, "Frequenz / in Hz");
    EXPECT_EQ(ws.YAchsenString, "Pegel");
}

}  // namespace
}  // namespace kmx::params
