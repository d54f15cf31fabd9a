/*
 * Sets up a measurement sweep from a fixed table per menu entry. Each Generator names the axes'
 * parameter kinds, the questions to ask, the axis captions and the default values. RunGenerator
 * asks each question through AskGeneratorValue, which scales the typed integer into stored units.
 * A cancel makes every later question give 0 and puts the defaults in place of the answers. Only a
 * run that was not cancelled shows its message, calls the parameter and axis-caption commands and
 * sets the captions.
 */
#include "params/generators.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "engine/stimulus_params.h"

namespace kmx::params {

namespace {

using engine::ParamIndex;
using engine::Workspace;

// Where an answer or a default goes.
enum class Target { XStart, XStep, XStop, YStart, YStep, YStop, FreqS2, AmplS1, AmplS2, StartS2 };

// Returns a reference to the field a Target names, so answers and defaults share one write path.
// The final return only serves a value outside the enumeration.
double& Ref(Workspace& ws, Target t) {
    switch (t) {
        case Target::XStart:
            return ws.XStart;
        case Target::XStep:
            return ws.XStep;
        case Target::XStop:
            return ws.XStop;
        case Target::YStart:
            return ws.YStart;
        case Target::YStep:
            return ws.YStep;
        case Target::YStop:
            return ws.YStop;
        case Target::FreqS2:
            return ws.Params.Value[ParamIndex(engine::Frequency, 1)];
        case Target::AmplS1:
            return ws.Params.Value[ParamIndex(engine::Amplitude, 0)];
        case Target::AmplS2:
            return ws.Params.Value[ParamIndex(engine::Amplitude, 1)];
        case Target::StartS2:
            return ws.Params.Value[ParamIndex(engine::StartDelay, 1)];
    }
    return ws.XStart;
}

struct Question {
    TextSource Prompt;
    Target Into;
    std::int32_t Factor;  // 1000 for Hz and dB (stored in mHz and thousandths of a dB), 1 for ms
};

struct Generator {
    int XKind, XSine, YKind, YSine;
    bool DefaultsFirst;  // the defaults are set before the prompts too
    std::vector<Question> Questions;
    TextSource XCaption;
    TextSource YCaption;
    std::vector<std::pair<Target, double>> Defaults;  // stored units
};

// The axis kinds are set before any prompt, so they stay set even after a cancel. On a cancel,
// targets listed in Defaults get their default, while unlisted ones keep what the questions wrote.
// In PG2SinkPhaClick, for example, AmplS2 keeps its answer, or 0 when the cancel came first.
void RunGenerator(const Generator& g, Workspace& ws, Prompts& ask,
                  const GeneratorCommands& commands) {
    bool generatorRunning = true;
    ws.XWasBinIch = g.XKind;
    ws.XSinusNum = g.XSine;
    ws.YWasBinIch = g.YKind;
    ws.YSinusNum = g.YSine;
    const auto setDefaults = [&] {
        for (const auto& [target, value] : g.Defaults) Ref(ws, target) = value;
    };
    if (g.DefaultsFirst) setDefaults();

    // Every prompt is asked in turn; after a cancel the rest give 0 without asking.
    for (const Question& q : g.Questions)
        Ref(ws, q.Into) =
            static_cast<double>(AskGeneratorValue(ask, generatorRunning, q.Prompt, q.Factor)) *
            q.Factor;

    if (!generatorRunning) {
        setDefaults();
        return;
    }
    // Reached only when every question was answered.
    ask.Message(GeneratorCaption, KMX_TR("params", "Bitte die Tx Parameter einstellen"));
    // Both commands are optional, and an empty one is skipped.
    if (commands.ParameterCommand) commands.ParameterCommand();
    ws.XAchsenString = ws.InLanguage(g.XCaption);
    ws.YAchsenString = ws.InLanguage(g.YCaption);
    if (commands.AxisCaptionCommand) commands.AxisCaptionCommand();
}

// The product of an int32 and a factor of 1 or 1000 always fits in int64, so the check itself
// cannot overflow.
bool FitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// Asks until the answer reads as an int32 whose product with factor still fits an int32, offering
// a rejected answer again for editing. 3000000 Hz with factor 1000 gives 3·10^9, which is past
// 2147483647, so the question is asked again. A cancel clears generatorRunning and returns 0, and
// while it is false later calls return 0 without asking.
std::int32_t AskGeneratorValue(Prompts& ask, bool& generatorRunning, const Text& prompt,
                               std::int32_t factor) {
    std::string answer;
    while (generatorRunning) {
        const auto entry = ask.Input(GeneratorCaption, prompt, answer);
        if (!entry) {
            generatorRunning = false;
            break;
        }
        answer = *entry;
        std::string_view body = answer;
        // Leading spaces are dropped before parsing. For an answer of only spaces,
        // find_first_not_of gives npos, and min keeps the cut within the string.
        body.remove_prefix(std::min(body.find_first_not_of(' '), body.size()));
        const auto value = ParseInt32(body);
        if (value && FitsInt32(std::int64_t{*value} * factor)) return *value;
    }
    return 0;
}

void PGEinMessClick(Workspace& ws, Prompts& ask, const GeneratorCommands& commands) {
    // The static table is built only once. Defaults are in stored units: 1000000 is 1000 Hz and
    // 5000 is 5 dB.
    static const Generator g{
        engine::Frequency,
        0,
        engine::Amplitude,
        0,
        true,
        {{KMX_TR("params", "Frequenzstart (in Hz):"), Target::XStart, 1000},
         {KMX_TR("params", "Frequenzschrittweite (in Hz):"), Target::XStep, 1000},
         {KMX_TR("params", "Frequenzstop (in Hz):"), Target::XStop, 1000},
         {KMX_TR("params", "Amplitudenstart (in dB):"), Target::YStart, 1000},
         {KMX_TR("params", "Amplitudenstep (in dB):"), Target::YStep, 1000},
         {KMX_TR("params", "Amplitudenstop (in dB):"), Target::YStop, 1000}},
        engine::DefaultXCaption,
        engine::DefaultYCaption,
        {{Target::XStart, 1000000},
         {Target::XStep, 500000},
         {Target::XStop, 5000000},
         {Target::YStart, 0},
         {Target::YStep, 5000},
         {Target::YStop, 10000}}};
    RunGenerator(g, ws, ask, commands);
}

// Unlike the single-sine table, defaults are written only after a cancel. The second sine's
// frequency, amplitude and start pause are asked after the sweep.
void PG2SinkPhaClick(Workspace& ws, Prompts& ask, const GeneratorCommands& commands) {
    static const Generator g{
        engine::Frequency,
        0,
        engine::Amplitude,
        0,
        false,
        {{KMX_TR("params", "Sinus 1: Frequenzstart (in Hz):"), Target::XStart, 1000},
         {KMX_TR("params", "Sinus 1: Frequenzschrittweite (in Hz):"), Target::XStep, 1000},
         {KMX_TR("params", "Sinus 1: Frequenzstop (in Hz):"), Target::XStop, 1000},
         {KMX_TR("params", "Sinus 1: Amplitudenstart (in dB):"), Target::YStart, 1000},
         {KMX_TR("params", "Sinus 1: Amplitudenstep (in dB):"), Target::YStep, 1000},
         {KMX_TR("params", "Sinus 1: Amplitudenstop (in dB):"), Target::YStop, 1000},
         {KMX_TR("params", "Sinus 2: Frequenz (in Hz):"), Target::FreqS2, 1000},
         {KMX_TR("params", "Sinus 2: Amplitude (in dB):"), Target::AmplS2, 1000},
         {KMX_TR("params", "Sinus 2: Startpause (in ms):"), Target::StartS2, 1}},
        engine::DefaultXCaption,
        engine::DefaultYCaption,
        {{Target::FreqS2, 1000000},
         {Target::StartS2, 1000},
         {Target::XStart, 1000000},
         {Target::XStep, 500000},
         {Target::XStop, 5000000},
         {Target::YStart, 1000},
         {Target::YStep, 5000},
         {Target::YStop, 10000}}};
    RunGenerator(g, ws, ask, commands);
}

// The Y axis is the second sine's start pause (kind StartDelay, sine 1), asked in ms with factor
// 1. Sine 1 keeps one amplitude for the whole sweep.
void PG2SinkAmpClick(Workspace& ws, Prompts& ask, const GeneratorCommands& commands) {
    static const Generator g{
        engine::Frequency,
        0,
        engine::StartDelay,
        1,
        false,
        {{KMX_TR("params", "Sinus 1: Frequenzstart (in Hz):"), Target::XStart, 1000},
         {KMX_TR("params", "Sinus 1: Frequenzschrittweite (in Hz):"), Target::XStep, 1000},
         {KMX_TR("params", "Sinus 1: Frequenzstop (in Hz):"), Target::XStop, 1000},
         {KMX_TR("params", "Sinus 1: Amplitude (in dB):"), Target::AmplS1, 1000},
         {KMX_TR("params", "Sinus 2: Frequenz (in Hz):"), Target::FreqS2, 1000},
         {KMX_TR("params", "Sinus 2: Amplitude (in dB):"), Target::AmplS2, 1000},
         {KMX_TR("params", "Sinus 2: Startpausestart (in ms):"), Target::YStart, 1},
         {KMX_TR("params", "Sinus 2: Startpausestep (in ms):"), Target::YStep, 1},
         {KMX_TR("params", "Sinus 2: Startpausestop (in ms):"), Target::YStop, 1}},
        engine::DefaultXCaption,
        KMX_TR("params", "Startoffset / in s"),
        {{Target::FreqS2, 1000000},
         {Target::XStart, 1000000},
         {Target::XStep, 500000},
         {Target::XStop, 5000000},
         {Target::YStart, 1000},
         {Target::YStep, 5000},
         {Target::YStop, 10000}}};
    RunGenerator(g, ws, ask, commands);
}

// Each caption is asked with its current text preset. A cancel leaves that caption as it was, and
// the second question is asked either way.
void EditAxisCaptions(Workspace& ws, Prompts& ask) {
    if (auto x = ask.Input(KMX_TR("params", "X-Achsenbezeichner"),
                           KMX_TR("params", "Bitte geben Sie den X-Achsen Bezeichner ein: "),
                           ws.XAchsenString))
        ws.XAchsenString = *x;
    if (auto y = ask.Input(KMX_TR("params", "Y-Achsenbezeichner"),
                           KMX_TR("params", "Bitte geben Sie den Y-Achsen Bezeichner ein: "),
                           ws.YAchsenString))
        ws.YAchsenString = *y;
}

}  // namespace kmx::params
