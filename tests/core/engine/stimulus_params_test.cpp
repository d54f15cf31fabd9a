/*
 * Checks the parameter record. Value indexes interleave the two sines, while the name, limit and
 * resolution tables keep each sine's entries together. DefaultParams and UnknownParams differ in
 * every value, and records compare their doubles exactly.
 */
#include "engine/stimulus_params.h"

#include <gtest/gtest.h>

namespace kmx::engine {
namespace {

TEST(StimulusParams, IndexRulesOfValuesAndTables) {
    // The cases fit kind * 2 + sine for values and sine * 7 + kind for tables.
    EXPECT_EQ(ParamIndex(Frequency, 0), 0);
    EXPECT_EQ(ParamIndex(Amplitude, 0), 2);  // the default Y axis sweeps element 2
    EXPECT_EQ(ParamIndex(T4Pause, 1), 13);
    EXPECT_EQ(TableIndex(Amplitude, 1), 8);
    EXPECT_EQ(ParamNames[TableIndex(Amplitude, 1)], "Amplitude Sinus 2");
    EXPECT_EQ(ParamNames[TableIndex(T1Rise, 0)], "T1 von Sinus 1");
    EXPECT_EQ(ParamMax[TableIndex(Amplitude, 1)], 120.0);
    EXPECT_EQ(ParamResolution[TableIndex(Frequency, 1)], 2.048);
    EXPECT_EQ(ParamMin[TableIndex(T4Pause, 0)], 0.0);
}

TEST(StimulusParams, DefaultsAndTheUnknownRecord) {
    const TStimulusParams p = DefaultParams();
    const double expected[ParamCount] = {5000000, 5000000, 4000, 0,    5.0,  0.2,    10.0,
                                         10.0,    50.0,    50.0, 10.0, 10.0, 1000.0, 0.0};
    for (int i = 0; i < ParamCount; ++i) EXPECT_EQ(p.Value[i], expected[i]) << i;
    EXPECT_EQ(p.MessWin1, 7);
    EXPECT_EQ(p.MessWin2, 0);
    // Sine 2 at 0 dB is a real level, not the off value.
    EXPECT_NE(p.Value[ParamIndex(Amplitude, 1)], SineOffAmplitude);

    const TStimulusParams unknown = UnknownParams();
    // Because no value matches, the first programming after UnknownParams sends every value.
    for (int i = 0; i < ParamCount; ++i) EXPECT_NE(unknown.Value[i], p.Value[i]);
    TStimulusParams copy = p;
    EXPECT_EQ(copy, p);
    copy.Value[3] = 1e-12;
    EXPECT_NE(copy, p);  // exact comparison of the doubles
}

}  // namespace
}  // namespace kmx::engine
