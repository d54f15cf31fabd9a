#pragma once
// A calibration table from (frequency in Hz, correction in dB) pairs, in the order given.

#include <initializer_list>
#include <utility>

#include "engine/calibration_table.h"

namespace kmx::testing {

inline engine::CalibrationTable CalibTable(
    std::initializer_list<std::pair<double, double>> points) {
    engine::CalibrationTable table;
    for (auto [f, d] : points) {
        table.CalibFreq[static_cast<std::size_t>(table.CalibCount)] = f;
        table.CalibDelta[static_cast<std::size_t>(table.CalibCount)] = d;
        ++table.CalibCount;
    }
    return table;
}

}  // namespace kmx::testing
