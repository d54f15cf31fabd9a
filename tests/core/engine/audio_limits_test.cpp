/*
 * Checks CheckAudioLimits on a workspace whose parameter table holds sine 2's frequency and level
 * while the plan points carry sine 1's, each case naming the fault kind, point and sine it
 * expects, or none. A second test checks the German text that AudioLimitMessage builds from a
 * fault.
 */
#include "engine/audio_limits.h"

#include <gtest/gtest.h>

#include <memory>

namespace kmx::engine {
namespace {

// Rate is the sample rate in Hz and FullScaleDb the level at full scale; an empty Fault expects no
// fault, and Point and Sine are then not read.
struct LimitCase {
    const char* Name;
    double Rate, FullScaleDb;
    std::vector<double> Sine1Hz;  // the plan's X axis, one point each
    double Sine1Db, Sine2Hz, Sine2Db;
    std::optional<AudioLimitFault::Kind> Fault;
    std::size_t Point = 0;
    int Sine = 0;
};

class AudioLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AudioLimits, FindTheFirstPointThatDoesNotFit) {
    const LimitCase& c = GetParam();
    auto ws = std::make_unique<Workspace>();
    // Sine index 1 holds the second tone: the Sine2Over case expects its frequency to be reported
    // as sine 2.
    auto at = [&](int param, int sine) -> double& {
        return ws->Params.Value[static_cast<std::size_t>(ParamIndex(param, sine))];
    };
    // Values go into the table multiplied by 1000, so 1000 Hz is stored as 1000000, and the plan
    // points below are built the same way.
    at(Frequency, 1) = c.Sine2Hz * 1000.0;
    at(Amplitude, 1) = c.Sine2Db * 1000.0;
    PointList points;
    // The plan's X is sine 1's frequency, its Y sine 1's level.
    for (double hz : c.Sine1Hz) points.push_back(PointText(hz * 1000.0, c.Sine1Db * 1000.0));
    const auto fault = CheckAudioLimits(*ws, points, nullptr, {c.Rate, c.FullScaleDb});
    // ASSERT ends the case when only one side has a fault, so the dereferences below run only on a
    // fault that exists.
    ASSERT_EQ(fault.has_value(), c.Fault.has_value());
    if (!fault) return;
    EXPECT_EQ(fault->What, *c.Fault);
    EXPECT_EQ(fault->Point, c.Point);
    if (fault->What == AudioLimitFault::Kind::Frequency) {
        EXPECT_EQ(fault->Sine, c.Sine);
    }
}

using Kind = AudioLimitFault::Kind;

// Points count from 1: in OverIt the second point, 21610 Hz, is reported and the later 30000 Hz is
// not. At 96 kHz the limit is 43.2 kHz, so sine 2's 50 kHz fails at point 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioLimits,
    ::testing::Values(
        // 0.45 x 48 kHz = 21.6 kHz: 21600 Hz is sent as 8847 (21599.1 Hz), 21610 Hz as 21601.6 Hz.
        LimitCase{"AtTheFrequencyLimit", 48000, 120, {1000, 21600}, 60, 1000, 95, {}},
        LimitCase{"OverIt", 48000, 120, {1000, 21610, 30000}, 60, 1000, 95, Kind::Frequency, 2, 1},
        LimitCase{"Sine2OffIsNotChecked", 48000, 120, {1000}, 60, 40000, 95, {}},
        LimitCase{"Sine2Over", 96000, 120, {1000}, 60, 50000, 30, Kind::Frequency, 1, 2},
        LimitCase{"OneToneAtFullScale", 48000, 120, {1000}, 120, 1000, 95, {}},
        LimitCase{"TwoTonesAddAboveIt", 48000, 120, {1000}, 120, 1000, 60, Kind::Clipping, 1},
        LimitCase{"TwoTonesBelowIt", 48000, 130, {1000}, 120, 1000, 120, {}},
        LimitCase{"ALevelOutOfRangeFailsAnyway", 48000, 100, {1000}, 121, 1000, 95, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Point and sine are named as given, and both frequencies are printed with one decimal.
TEST(AudioLimits, TheMessageNamesThePointAndTheLimit) {
    AudioLimitFault fault;
    fault.What = AudioLimitFault::Kind::Frequency;
    fault.Point = 7;
    fault.Sine = 2;
    fault.FrequencyHz = 23000.0;
    fault.LimitHz = 21600.0;
    EXPECT_EQ(AudioLimitMessage(fault).German(),
              "Messung nicht gestartet: Punkt 7, Sinus 2: 23000.0 Hz liegt über der Grenze von "
              "21600.0 Hz (0.45 × Abtastrate).");
}

}  // namespace
}  // namespace kmx::engine
