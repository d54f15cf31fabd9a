#pragma once
// The calibration table: per-frequency corrections of the output level, and the lookup that the
// stimulus programming applies to both sines.

#include <array>
#include <cstdint>

namespace kmx::engine {

inline constexpr int MaxCalibPoints = 501;  // indices 0..500

// Point i (0 <= i < CalibCount) is (CalibFreq[i] Hz, CalibDelta[i] dB), the "Dämpfungsdelta":
// wanted level minus measured level. The points need not be sorted and a frequency may repeat.
// The table is replaced whole, never edited point by point.
struct CalibrationTable {
    std::int32_t CalibCount = 0;
    std::array<double, MaxCalibPoints> CalibFreq{};
    std::array<double, MaxCalibPoints> CalibDelta{};

    bool operator==(const CalibrationTable&) const = default;
};

// The correction in dB to add to a sine's level at freqHz. 0 when the table is not in use
// ("Kal. benutzen" unchecked) or holds fewer than two points; below the lowest and above the
// highest point the correction of that end point; between two points linear in frequency.
// Among points of equal frequency the first in table order counts. A NaN frequency gives 0.
double CalibCorrection(const CalibrationTable& table, bool useCalibration, double freqHz);

}  // namespace kmx::engine
