#pragma once
// A Clock the test moves: milliseconds from an arbitrary start.

#include "common/clock.h"

namespace kmx::testing {

class FakeClock final : public Clock {
public:
    double NowDays() override { return Ms / 86400000.0; }
    void AdvanceMs(double ms) { Ms += ms; }
    // Clock units (1/100 s) of the current reading, as the device link computes them.
    double Units() const { return Ms / 86400000.0 * 8640000.0; }

    double Ms = 1000.0;
};

}  // namespace kmx::testing
