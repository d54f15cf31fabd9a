// kmx calibration: the level correction of a calibration file at given frequencies.
#include <iostream>

#include "calibration/calibration_file.h"
#include "cli_support.h"
#include "common/number_text.h"

namespace kmx::cli {

// Every operand after the file must parse as a frequency before the file is opened. A typo such as
// "1k" is therefore a usage error (exit 2) without any load message on standard error.
int CalibrationCommand(const Args& args) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    // Operands[0] is the calibration file and the rest are frequencies, so "kmx calibration
    // FILE.CAL" alone (one operand) is refused.
    if (parsed.Operands.size() < 2)
        return UsageError("calibration takes a calibration file and at least one frequency");

    std::vector<double> freqsHz;
    for (std::size_t i = 1; i < parsed.Operands.size(); ++i) {
        auto freqHz = ParseDotDouble(parsed.Operands[i]);
        if (!freqHz) return UsageError("not a frequency in Hz: " + parsed.Operands[i]);
        freqsHz.push_back(*freqHz);
    }

    StderrPrompts prompts;
    engine::CalibrationTable table;
    if (calibration::LoadCalibration(table, parsed.Operands[0], prompts) !=
        calibration::LoadOutcome::Loaded)
        return ExitFailed;
    // As with "Kal. benutzen" checked.
    for (double freqHz : freqsHz)
        std::cout << FloatToDotStr(engine::CalibCorrection(table, true, freqHz)) << '\n';
    // The corrections are all computed, but output that could not be written still turns the
    // result into ExitFailed.
    return std::cout.flush() ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
