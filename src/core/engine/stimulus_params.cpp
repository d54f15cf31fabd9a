/*
 * Defines the names, limits and resolutions of the 14 parameters, plus the default and unknown
 * parameter sets. These tables are ordered tone by tone (TableIndex), while TStimulusParams::Value
 * is interleaved (ParamIndex). So one parameter sits at different indexes in each.
 */
#include "engine/stimulus_params.h"

namespace kmx::engine {

const std::array<TextSource, ParamCount> ParamNames = {
    KMX_TR("engine", "Frequenz Sinus 1"),  KMX_TR("engine", "Amplitude Sinus 1"),
    KMX_TR("engine", "Start Sinus 1"),     KMX_TR("engine", "T1 von Sinus 1"),
    KMX_TR("engine", "T2 von Sinus 1"),    KMX_TR("engine", "T3 von Sinus 1"),
    KMX_TR("engine", "T4 von Sinus 1"),    KMX_TR("engine", "Frequenz Sinus 2"),
    KMX_TR("engine", "Amplitude Sinus 2"), KMX_TR("engine", "Start Sinus 2"),
    KMX_TR("engine", "T1 von Sinus 2"),    KMX_TR("engine", "T2 von Sinus 2"),
    KMX_TR("engine", "T3 von Sinus 2"),    KMX_TR("engine", "T4 von Sinus 2"),
};

// Both tones share limits and resolutions.
const std::array<double, ParamCount> ParamMin = {50, 0, 0.2, 0.25, 50, 0.25, 0,
                                                 50, 0, 0.2, 0.25, 50, 0.25, 0};
// The 120 dB level limit matches 320 attenuator steps of 0.375 dB.
const std::array<double, ParamCount> ParamMax = {100000, 120, 10000, 12.8, 5000, 12.8, 10000,
                                                 100000, 120, 10000, 12.8, 5000, 12.8, 10000};
const std::array<double, ParamCount> ParamResolution = {2.048, 0.375, 0.2, 0.05, 0.2, 0.05, 0.2,
                                                        2.048, 0.375, 0.2, 0.05, 0.2, 0.05, 0.2};

TStimulusParams DefaultParams() {
    TStimulusParams p;
    // sine 1 / sine 2, parameter by parameter
    p.Value = {5000000, 5000000,  // frequency, mHz
               4000,    0,        // amplitude, 1/1000 dB
               5.0,     0.2,      // start delay, ms
               10.0,    10.0,     // T1
               50.0,    50.0,     // T2
               10.0,    10.0,     // T3
               1000.0,  0.0};     // T4
    // Bits 0 to 2 are set, so the T4 pause of sine 1 is not counted.
    p.MessWin1 = 7;               // rise, plateau and fall of sine 1
    p.MessWin2 = 0;
    return p;
}

TStimulusParams UnknownParams() {
    TStimulusParams p;
    // -1.0 lies below every entry of ParamMin, so no point within the limits equals it.
    p.Value.fill(-1.0);
    return p;
}

}  // namespace kmx::engine
