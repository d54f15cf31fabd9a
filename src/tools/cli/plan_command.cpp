// kmx plan: the points a run would measure, or the duration estimate.
#include <iostream>

#include "cli_support.h"
#include "engine/plan.h"

namespace kmx::cli {

int PlanCommand(const Args& args) {
    const ParsedArgs parsed = ParseArgs(args, {"--duration"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 1) return UsageError("plan takes one parameter file");

    StderrPrompts prompts;
    engine::Workspace ws;
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;

    if (parsed.Has("--duration")) {
        std::cout << engine::DurationLabelText(ws).German() << '\n';
        return ExitOk;
    }
    // A fresh workspace holds the random source as after a program start, so a shuffled plan
    // comes out in the order of the first run.
    const engine::Plan plan = engine::BuildPlan(ws);
    if (plan.TooLarge) {
        prompts.Message(CautionCaption, engine::PlanTooLargeMessage());
        return ExitFailed;
    }
    for (const auto& point : plan.Points) std::cout << point << '\n';
    return std::cout.flush() ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
