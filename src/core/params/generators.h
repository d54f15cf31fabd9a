#pragma once
// The three parameter generators: a short series of prompts that sets up a common kind of map,
// then the parameter dialog for the times, then the axis captions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/prompts.h"
#include "engine/workspace.h"

namespace kmx::params {

inline constexpr TextSource GeneratorCaption = KMX_TR("params", "Parametergenerator");

// What a generator runs of the main window: the "Parameter" command (the dialog on the
// workspace, then the duration estimate) and the "Achsenbezeich." command (both captions, then
// the plot repainted).
struct GeneratorCommands {
    std::function<void()> ParameterCommand;
    std::function<void()> AxisCaptionCommand;
};

// A whole-number answer: optional leading blanks, an optional sign, decimal digits, nothing else.
// An answer that does not read, or whose product with `factor` leaves the 32-bit range, brings
// the prompt back with the rejected text in it. Cancel clears `generatorRunning` and gives 0;
// with `generatorRunning` already clear the result is 0 without a prompt.
std::int32_t AskGeneratorValue(Prompts& ask, bool& generatorRunning, const Text& prompt,
                               std::int32_t factor = 1);

// "Einfache Mess.", "2 Sin kon. Phase", "2 Sin kon. Ampl.".
void PGEinMessClick(engine::Workspace& ws, Prompts& ask, const GeneratorCommands& commands);
void PG2SinkPhaClick(engine::Workspace& ws, Prompts& ask, const GeneratorCommands& commands);
void PG2SinkAmpClick(engine::Workspace& ws, Prompts& ask, const GeneratorCommands& commands);

// "Achsenbezeich.": both axis captions in two prompts pre-filled with the current ones; Cancel
// keeps a caption. The caller repaints the plot.
void EditAxisCaptions(engine::Workspace& ws, Prompts& ask);

}  // namespace kmx::params
