// kmx analyze: the tuning figures of a frequency/level map.
#include <iostream>
#include <optional>

#include "analysis/tuning_analysis.h"
#include "analysis/tuning_report.h"
#include "cli_support.h"
#include "common/number_text.h"

namespace kmx::cli {

namespace {

// A number of at least 0.
std::optional<double> NonNegative(const std::optional<std::string>& text, double fallback) {
    // An option that was not given keeps the criterion's default. A given value that is not a
    // number, or is negative, yields nullopt, which the caller turns into a usage error: "--floor
    // -1" fails, while a missing --floor keeps FloorSpikes.
    if (!text) return fallback;
    const auto v = ParseDotDouble(*text);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

}  // namespace

int AnalyzeCommand(const Args& args) {
    // "--criterion-sd K", "--floor N", "--format F" (also written "--floor=N").
    const ValueArgs parsed = ParseValueArgs(args, {"--criterion-sd", "--floor", "--format"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 1) return UsageError("analyze takes one parameter file");
    analysis::TuningCriterion criterion;
    const auto sd = NonNegative(parsed.Value("--criterion-sd"), criterion.CriterionSd);
    const auto floor = NonNegative(parsed.Value("--floor"), criterion.FloorSpikes);
    if (!sd) return UsageError("--criterion-sd takes a number of at least 0");
    if (!floor) return UsageError("--floor takes a number of spikes of at least 0");
    criterion.CriterionSd = *sd;
    criterion.FloorSpikes = *floor;
    // The format is checked before the file is loaded, so a bad --format fails as a usage error
    // without reading anything.
    const std::string format = parsed.Value("--format").value_or("text");
    if (format != "text" && format != "json" && format != "csv")
        return UsageError("unknown format " + format + " (text, json or csv)");

    StderrPrompts prompts;
    engine::Workspace ws;
    // A load failure returns ExitFailed; nothing more is printed here.
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    const analysis::TuningResult result = analysis::AnalyseTuning(ws, criterion);
    // A map that cannot be analysed prints the file name and the result's message on stderr, in
    // the message language, and fails; nothing goes to stdout.
    if (!result.Analysable) {
        std::cerr << "kmx: " << parsed.Operands[0] << ": " << InMessageLanguage(result.Message)
                  << '\n';
        return ExitFailed;
    }
    // Only the text report takes the message language; the JSON and CSV reports are written
    // without it.
    if (format == "json")
        std::cout << analysis::TuningReportJson(result);
    else if (format == "csv")
        std::cout << analysis::TuningReportCsv(result);
    else
        std::cout << analysis::TuningReportText(result, MessageLanguage());
    return ExitOk;
}

}  // namespace kmx::cli
