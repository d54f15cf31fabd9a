/*
 * Converts a calibration table to and from its line text, and wraps file reading and writing with
 * the user's messages. LoadCalibration opens the file, runs ReadCalibration and turns each outcome
 * into a message. SaveCalibration hands CalibrationText to the safe writer. The caller's table is
 * assigned only after a complete read, so every failed load leaves it unchanged.
 */
#include "calibration/calibration_file.h"

#include <algorithm>

#include "common/leading_dot_double.h"
#include "common/number_text.h"

namespace kmx::calibration {

std::string CalibrationText(const engine::CalibrationTable& table) {
    // The clamp keeps the loop inside the arrays: a count above MaxCalibPoints writes only that
    // many points, and a negative count writes nothing.
    const int count = std::clamp(table.CalibCount, 0, engine::MaxCalibPoints);
    std::string out;
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        files::AppendLine(
            out, FormatFixed(table.CalibFreq[k], 0) + "/" + FormatFixed(table.CalibDelta[k], 2));
    }
    return out;
}

ReadOutcome ReadCalibration(files::LineSource& source, engine::CalibrationTable& table) {
    engine::CalibrationTable scratch;
    std::string line;
    int count = 0;
    while (source.ReadLine(line)) {
        // The check runs before a line is stored. A file of exactly MaxCalibPoints lines is read,
        // and one more line returns TooManyPoints.
        if (count == engine::MaxCalibPoints) return ReadOutcome::TooManyPoints;
        const auto slash = line.find('/');
        const auto k = static_cast<std::size_t>(count);
        // Without a slash the whole line is the correction: "4.7" gives 0 Hz and 4.7 dB.
        if (slash == std::string::npos) {
            scratch.CalibFreq[k] = 0.0;
            scratch.CalibDelta[k] = LeadingDotDouble(line);
        } else {
            const std::string_view text = line;
            scratch.CalibFreq[k] = LeadingDotDouble(text.substr(0, slash));
            scratch.CalibDelta[k] = LeadingDotDouble(text.substr(slash + 1));
        }
        ++count;
    }
    // A read error ends the loop just like the end of the file, so it is checked here; otherwise a
    // partial read would replace the table.
    if (source.Error() != 0) return ReadOutcome::ReadError;
    scratch.CalibCount = count;
    table = scratch;
    return ReadOutcome::Read;
}

LoadOutcome LoadCalibration(engine::CalibrationTable& table, const std::string& fileName,
                            Prompts& prompts) {
    if (!files::FileExists(fileName)) {
        prompts.Message(
            CautionCaption,
            Text(KMX_TR("calibration", "Kann %1 Kalibrierung nicht öffnen!")).Arg(fileName));
        return LoadOutcome::NotFound;
    }
    files::FileLineSource source;
    ReadOutcome outcome = ReadOutcome::ReadError;
    // A file that exists but will not open falls through to the read-error message, with the
    // source's error code.
    if (source.Open(fileName)) outcome = ReadCalibration(source, table);
    switch (outcome) {
        case ReadOutcome::Read:
            return LoadOutcome::Loaded;
        case ReadOutcome::TooManyPoints:
            prompts.Message(CautionCaption,
                            Text(KMX_TR("calibration",
                                        "Kalibrierung %1 hat mehr als %2 Punkte und wurde nicht "
                                        "geladen!"))
                                .Arg(fileName)
                                .Arg(std::to_string(engine::MaxCalibPoints)));
            return LoadOutcome::TooManyPoints;
        case ReadOutcome::ReadError:
            break;
    }
    prompts.Message(CautionCaption,
                    Text(KMX_TR("calibration", "Kann Kalibrierung %1 nicht lesen (%2)!"))
                        .Arg(fileName)
                        .Arg(files::ErrorText(source.Error())));
    return LoadOutcome::ReadError;
}

bool SaveCalibration(const engine::CalibrationTable& table, const std::string& fileName,
                     Prompts& prompts, files::FileOps& fileOps) {
    return files::SafeWriteFile(fileName, CalibrationText(table), fileOps, prompts);
}

}  // namespace kmx::calibration
