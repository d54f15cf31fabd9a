// Any bytes as a calibration file: never more than 501 points, the table replaced only by a whole
// file, and a saved table reads back to the same text. The lookup runs on whatever was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calibration/calibration_file.h"
#include "fuzz_support.h"

using namespace kmx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::CalibrationTable table;
    table.CalibCount = 1;
    table.CalibFreq[0] = 123;
    const engine::CalibrationTable before = table;

    files::TextLineSource source(text);
    const auto outcome = calibration::ReadCalibration(source, table);
    if (outcome != calibration::ReadOutcome::Read) {
        fuzz::Require(table == before, "a refused file leaves the table");
        return 0;
    }
    fuzz::Require(table.CalibCount >= 0 && table.CalibCount <= engine::MaxCalibPoints,
                  "at most 501 points");
    for (double f : {-1.0, 0.0, 50.0, 1000.0, 1234.5, 100000.0, 1e300})
        engine::CalibCorrection(table, true, f);

    const std::string once = calibration::CalibrationText(table);
    engine::CalibrationTable again;
    files::TextLineSource written(once);
    fuzz::Require(calibration::ReadCalibration(written, again) == calibration::ReadOutcome::Read,
                  "a written table reads");
    fuzz::Require(calibration::CalibrationText(again) == once, "save, read, save is stable");
    return 0;
}
