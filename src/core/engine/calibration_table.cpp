#include "engine/calibration_table.h"

#include <algorithm>
#include <cmath>

namespace kmx::engine {

double CalibCorrection(const CalibrationTable& table, bool useCalibration, double freqHz) {
    const int count = std::clamp(table.CalibCount, 0, MaxCalibPoints);
    if (!useCalibration || count < 2 || std::isnan(freqHz)) return 0.0;

    // The comparisons with the running values are strict: of several points at one frequency
    // the first in table order is used, and a point at 0 Hz or below is never the lower bracket.
    double lowF = 0.0, lowD = 0.0;
    double highF = 1e100, highD = 0.0;
    double minF = 1e100, maxF = 0.0;
    for (int i = 0; i < count; ++i) {
        const double f = table.CalibFreq[static_cast<std::size_t>(i)];
        const double d = table.CalibDelta[static_cast<std::size_t>(i)];
        if (f <= freqHz && f > lowF) {
            lowF = f;
            lowD = d;
        }
        if (f >= freqHz && f < highF) {
            highF = f;
            highD = d;
        }
        if (f < minF) minF = f;
        if (f > maxF) maxF = f;
    }
    if (freqHz < minF) return highD;  // below the lowest point: its correction, no extrapolation
    if (freqHz > maxF) return lowD;   // above the highest point: its correction
    if (lowF == highF) return lowD;   // exactly a table frequency
    return lowD + (highD - lowD) * (freqHz - lowF) / (highF - lowF);
}

}  // namespace kmx::engine
