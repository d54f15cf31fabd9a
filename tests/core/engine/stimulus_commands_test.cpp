/*
 * Checks how stimulus parameters become numbered hardware commands. HardwareStimulusCommands
 * compares a point with SentParams, emits commands only for changed values and counts failed
 * levels in the workspace. SimulateStimulusProgramming only tests the levels and counts a failing
 * point once. The Commands helper feeds each result back into SentParams, so calls in a row behave
 * like programming the device again.
 */
#include "engine/stimulus_commands.h"

#include <gtest/gtest.h>

#include "support/stimulus_command_print.h"

namespace kmx::engine {
namespace {

// Stores the working record as SentParams, as sending a point would, so the next call compares
// against it.
std::vector<StimulusCommand> Commands(Workspace& ws, const TStimulusParams& point,
                                      const LevelCorrection& correction = {}) {
    TStimulusParams working;
    auto out = HardwareStimulusCommands(ws, point, correction, working);
    ws.SentParams = working;
    return out;
}

TEST(StimulusCommands, DefaultsAfterUnknownSendEveryParameterInOrder) {
    Workspace ws;
    ws.SentParams = UnknownParams();
    // Every default differs from UnknownParams, so all fourteen values go out: commands 16 to 22
    // for sine 1 and 24 to 30 for sine 2.
    const std::vector<StimulusCommand> expected = {
        {16, 2048}, {17, 1285}, {18, 25}, {19, 200}, {20, 300}, {21, 200}, {22, 5000},
        {24, 2048}, {25, 0},    {26, 25}, {27, 200}, {28, 300}, {29, 200}, {30, 0},
    };
    EXPECT_EQ(Commands(ws, DefaultParams()), expected);
    EXPECT_EQ(ws.FailedPoints, 0);
    // Programmed again unchanged: nothing goes out.
    EXPECT_TRUE(Commands(ws, DefaultParams()).empty());
}

TEST(StimulusCommands, ScalingAndLevelSteps) {
    struct Case {
        int Element;
        double Value;
        std::vector<StimulusCommand> Sent;
        int Failures;
    };
    // Each case changes one value of the defaults. The amplitude cases fit n = value / 375, with n
    // allowed from 0 to 320 and halves rounded to even, as the 187.5 and 562.5 rows show.
    const Case cases[] = {
        {ParamIndex(Frequency, 0), 100000000, {{16, 40960}}, 0},  // 100 kHz
        {ParamIndex(Frequency, 0), 50000, {{16, 20}}, 0},         // 50 Hz
        {ParamIndex(Amplitude, 0), 120000, {{17, 41120}}, 0},     // n = 320
        {ParamIndex(Amplitude, 0), 120200, {}, 1},                // n = 321 fails
        {ParamIndex(Amplitude, 0), -200, {}, 1},                  // n < 0 fails
        {ParamIndex(Amplitude, 0), 187.5, {{17, 0}}, 0},          // n = Round(0.5) = 0
        {ParamIndex(Amplitude, 0), 562.5, {{17, 257}}, 0},        // n = Round(1.5) = 2
        {ParamIndex(Amplitude, 1), 95000, {{25, 0xFFFF}}, 0},     // sine 2 off
        {ParamIndex(T1Rise, 0), 0.25, {{19, 5}, {20, 251}}, 0},   // T1 moves T2's end
        {ParamIndex(StartDelay, 1), 0.0, {{26, 24}}, 0},
        {ParamIndex(T4Pause, 1), -0.2, {{30, 0xFFFF}}, 0},  // modulo 65536
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.SentParams = DefaultParams();
        TStimulusParams point = DefaultParams();
        point.Value[static_cast<std::size_t>(c.Element)] = c.Value;
        EXPECT_EQ(Commands(ws, point), c.Sent) << c.Element << " = " << c.Value;
        EXPECT_EQ(ws.FailedPoints, c.Failures) << c.Element << " = " << c.Value;
        // PointFailed is set whenever a level failed.
        EXPECT_EQ(ws.PointFailed, c.Failures > 0);
    }
}

TEST(StimulusCommands, AFailedLevelKeepsTheLastSentLevel) {
    Workspace ws;
    ws.SentParams = DefaultParams();
    TStimulusParams point = DefaultParams();
    point.Value[ParamIndex(Amplitude, 0)] = 130000;
    point.Value[ParamIndex(Amplitude, 1)] = 130000;
    // 130000 lies above n = 320 for both sines, so nothing is sent and SentParams keeps 4000 and
    // 0.
    EXPECT_TRUE(Commands(ws, point).empty());
    EXPECT_EQ(ws.FailedPoints, 2);  // both tones count in hardware mode
    EXPECT_EQ(ws.SentParams.Value[ParamIndex(Amplitude, 0)], 4000);
    EXPECT_EQ(ws.SentParams.Value[ParamIndex(Amplitude, 1)], 0);
}

TEST(StimulusCommands, CalibrationSendsBothLevelsAtEveryPoint) {
    Workspace ws;
    ws.CalibUse = true;
    ws.SentParams = DefaultParams();
    // The correction is asked with the frequency of sine 1 in Hz, and its 2 dB shifts both levels.
    double askedHz = 0;
    auto correction = [&](double hz) {
        askedHz = hz;
        return 2.0;
    };
    const std::vector<StimulusCommand> expected = {{17, 2056}, {25, 514}};  // 6 dB: n 16, 2 dB: n 5
    EXPECT_EQ(Commands(ws, DefaultParams(), correction), expected);
    EXPECT_EQ(askedHz, 5000.0);
    // With calibration, unchanged levels are sent again at every point.
    EXPECT_EQ(Commands(ws, DefaultParams(), correction), expected);
}

TEST(SimulatedProgramming, TestsTheLevelsOnlyAndCountsAPointOnce) {
    struct Case {
        double Amp1, Amp2;
        int Failures;
    };
    const Case cases[] = {
        {4000, 0, 0}, {130000, 0, 1}, {4000, 130000, 1}, {130000, 130000, 1}, {4000, 95000, 0},
    };
    for (const auto& c : cases) {
        Workspace ws;
        TStimulusParams point = DefaultParams();
        point.Value[ParamIndex(Amplitude, 0)] = c.Amp1;
        point.Value[ParamIndex(Amplitude, 1)] = c.Amp2;
        SimulateStimulusProgramming(ws, point, {});
        // A point with both levels failing still counts once, and SentParams takes the point as it
        // is.
        EXPECT_EQ(ws.FailedPoints, c.Failures) << c.Amp1 << " " << c.Amp2;
        EXPECT_EQ(ws.SentParams, point);
    }
}

}  // namespace
}  // namespace kmx::engine
