#pragma once
// The two-tone stimulus: 14 values interleaved by parameter (element 2*p + s for parameter p of
// sine s) and the phase flags of both tones. Internal units: mHz, thousandths of a dB, ms.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace kmx::engine {

inline constexpr int ParamCount = 14;
inline constexpr int ParamsPerSine = 7;

// Parameter numbers p (the sweep axes store them in XWasBinIch / YWasBinIch).
enum Param : int {
    Frequency = 0,
    Amplitude = 1,
    StartDelay = 2,
    T1Rise = 3,
    T2Plateau = 4,
    T3Fall = 5,
    T4Pause = 6,
};

// An amplitude of sine 2 of exactly 95 dB means "sine 2 off": the hardware gets the off code.
inline constexpr double SineOffAmplitude = 95000.0;

struct TStimulusParams {
    std::array<double, ParamCount> Value{};
    std::int32_t MessWin1 = 0;  // phase flags of sine 1: bit 0 T1, bit 1 T2, bit 2 T3, bit 3 T4
    std::int32_t MessWin2 = 0;  // phase flags of sine 2

    // Element-wise exact comparison of the doubles: programming relies on it to find what changed.
    bool operator==(const TStimulusParams&) const = default;
};

constexpr int ParamIndex(int p, int s) {
    return 2 * p + s;
}

// The four parameter tables are ordered tone by tone: entry 7*s + p.
constexpr int TableIndex(int p, int s) {
    return ParamsPerSine * s + p;
}

extern const std::array<TextSource, ParamCount> ParamNames;
extern const std::array<double, ParamCount> ParamMin;         // display units: Hz, dB, ms
extern const std::array<double, ParamCount> ParamMax;         // display units
extern const std::array<double, ParamCount> ParamResolution;  // display units

TStimulusParams DefaultParams();

// All 14 values -1.0: "nothing known", differs from every real value, so the next programming
// sends every parameter.
TStimulusParams UnknownParams();

}  // namespace kmx::engine
