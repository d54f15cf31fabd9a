#include "hardware/audio_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio_rig.h"

namespace kmx::hardware {
namespace {

using device::ChannelReady;
using device::ChannelStart;
using device::ChannelStop;
using device::ChannelWindowEnd;
using testing::AudioRig;
using testing::Loaded;
using testing::Off;
using testing::ToneSpec;

constexpr double FullScaleDb = 120.0;

// The frequency from the upward zero crossings of samples [from, to): a straight line through
// the crossing times, interpolated between samples.
double MeasuredHz(const std::vector<float>& x, std::size_t from, std::size_t to, double rate) {
    std::vector<double> times;
    for (std::size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    const auto n = static_cast<double>(times.size());
    double sk = 0, st = 0, skk = 0, skt = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const auto kd = static_cast<double>(k);
        sk += kd;
        st += times[k];
        skk += kd * kd;
        skt += kd * times[k];
    }
    const double period = (n * skt - sk * st) / (n * skk - sk * sk);
    return rate / period;
}

double PeakDb(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(x[i]));
    return 20.0 * std::log10(peak);
}

std::size_t FirstSound(const std::vector<float>& x, std::size_t from = 0) {
    for (std::size_t i = from; i < x.size(); ++i)
        if (x[i] != 0.0f) return i;
    return x.size();
}

// One tone as played, checked from its samples: silence before its onset, the onset within
// one sample of its start delay, both raised-cosine ramps, frequency and level on the
// plateau, silence after the fall.
void ExpectTone(const AudioRig& rig, const std::vector<float>& x, const ToneSpec& tone,
                double onsetMs, std::uint16_t frequencyValue, std::uint16_t levelValue) {
    const double rate = rig.Host.Rate;
    const double hz = frequencyValue / 0.4096;
    const double amplitude = std::pow(10.0, ((levelValue & 0xFF) * 0.75 - FullScaleDb) / 20.0);
    const std::size_t onset = rig.FramesOf(onsetMs);
    const std::size_t rise = rig.FramesOf(tone.T1Ms);
    const std::size_t plateauEnd = rig.FramesOf(tone.T1Ms + tone.T2Ms);
    const std::size_t fall = rig.FramesOf(tone.T1Ms + tone.T2Ms + tone.T3Ms) - plateauEnd;
    ASSERT_GT(x.size(), onset + plateauEnd + fall + 10);

    const std::size_t first = FirstSound(x);
    EXPECT_LE(first, onset + 1);
    EXPECT_GE(first + 1, onset);

    auto expected = [&](std::size_t j, double envelope) {
        return amplitude * envelope * std::sin(2.0 * std::numbers::pi * hz * j / rate);
    };
    double worst = 0.0;
    for (std::size_t j = 0; j < rise; ++j) {
        const double s = std::sin(0.5 * std::numbers::pi * j / rise);
        worst = std::max(worst, std::abs(x[onset + j] - expected(j, s * s)));
    }
    for (std::size_t j = 0; j < fall; ++j) {
        const double c = std::cos(0.5 * std::numbers::pi * j / fall);
        worst =
            std::max(worst, std::abs(x[onset + plateauEnd + j] - expected(plateauEnd + j, c * c)));
    }
    EXPECT_LT(worst, 1e-5 * amplitude) << "the ramps are not raised cosines";

    EXPECT_NEAR(MeasuredHz(x, onset + rise, onset + plateauEnd, rate), hz, 0.01);
    EXPECT_NEAR(PeakDb(x, onset + rise, onset + plateauEnd), 20.0 * std::log10(amplitude), 0.05);
    EXPECT_EQ(FirstSound(x, onset + plateauEnd + fall), x.size()) << "sound after the fall";
}

// T1 in whole 0.2 ms: the plateau's end is sent as T1 + T2 in those units.
struct WaveformCase {
    double Rate;
    ToneSpec Sine1, Sine2;
};

class Waveform : public ::testing::TestWithParam<WaveformCase> {};

TEST_P(Waveform, BothTonesAsSentFromTheirSamples) {
    const WaveformCase& c = GetParam();
    AudioRig rig(c.Rate);
    const LoadedStimulus stimulus = Loaded(c.Sine1, c.Sine2);
    rig.Load(stimulus);
    rig.Send(ChannelStart, 0);
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 2));
    rig.Send(ChannelStop, 0);

    ExpectTone(rig, rig.Host.Out1, c.Sine1, c.Sine1.DelayMs, stimulus[16], stimulus[17]);
    // Sine 2's start delay counts from sine 1's.
    ExpectTone(rig, rig.Host.Out2, c.Sine2, c.Sine1.DelayMs + c.Sine2.DelayMs, stimulus[24],
               stimulus[25]);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Waveform,
    ::testing::Values(
        WaveformCase{48000.0, {1000, 81, 5, 2, 100, 3, 10}, {5000, 60, 7, 1, 60, 4, 5}},
        WaveformCase{192000.0, {1000, 81, 5, 2, 100, 3, 10}, {40000, 120, 0.2, 0.4, 50, 0.25, 2}},
        WaveformCase{192000.0, {12345, 45, 1.4, 1.2, 80, 2.1, 0}, {300, 90, 3, 5, 70, 5, 0}}));

TEST(AudioDevice, TheOffCodeIsSilenceAndTheOtherToneStillPlays) {
    AudioRig rig(48000.0);
    rig.Load(Loaded({1000, 81, 5, 2, 20, 3, 10}, Off()));
    rig.Send(ChannelStart, 0);
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 2));
    EXPECT_EQ(FirstSound(rig.Host.Out2), rig.Host.Out2.size());
    EXPECT_LT(FirstSound(rig.Host.Out1), rig.Host.Out1.size());
}

TEST(AudioDevice, OneToneOutputMixesBothTones) {
    AudioRig rig(48000.0);
    rig.Host.Mono = true;
    rig.Load(Loaded({1000, 81, 0, 0, 10, 0, 0}, {3000, 81, 20, 0, 10, 0, 0}));
    rig.Send(ChannelStart, 0);
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 2));
    const auto& x = rig.Host.Out1;
    // Sine 1 alone in its 10 ms, sine 2 alone from 20 ms on.
    EXPECT_NEAR(MeasuredHz(x, 0, rig.FramesOf(10), 48000.0), 1000.0 * 410 / 409.6, 0.01);
    EXPECT_NEAR(MeasuredHz(x, rig.FramesOf(20), rig.FramesOf(30), 48000.0), 1229 / 0.4096, 0.01);
}

// Points loaded in time play back to back: each starts on the sample after the previous one's
// cycle, so the run lasts the sum of its cycles. A spike belongs to the point whose cycle it
// fell in.
TEST(AudioDevice, PointsLoadedInTimePlayBackToBack) {
    AudioRig rig(48000.0);
    const std::vector<double> pauses = {10.0, 23.4, 31.0};
    std::vector<ToneSpec> points;
    for (double t4 : pauses) points.push_back({2000, 81, 5, 2, 20, 3, t4});
    const double cycle1Ms = 5.0 + 2.0 + 20.0 + 3.0 + pauses[0];
    rig.Host.Input.assign(rig.FramesOf(200.0), 0.0f);
    rig.Host.Input[rig.FramesOf(cycle1Ms - 0.5)] = 1.0f;
    rig.Host.Input[rig.FramesOf(cycle1Ms + 10.5)] = 1.0f;
    rig.Load(Loaded(points[0], Off()));
    rig.Send(ChannelStart, 0);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(rig.RunUntil(ChannelReady, k));
        if (k < 3) rig.Load(Loaded(points[static_cast<std::size_t>(k)], Off()));
    }
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 4));

    std::size_t start = 0;
    std::size_t searchFrom = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t onset = FirstSound(rig.Host.Out1, searchFrom);
        EXPECT_LE(onset - (start + rig.FramesOf(5.0)), 1u) << "point " << k + 1;
        const double cycleMs = 5.0 + 2.0 + 20.0 + 3.0 + pauses[k];
        start += rig.FramesOf(cycleMs);
        searchFrom = start;
    }
    EXPECT_EQ(rig.Device->Model().PointsStarted(), 3);
    using Bins = std::vector<std::pair<int, int>>;
    EXPECT_EQ(rig.Spikes(1), (Bins{{static_cast<int>(cycle1Ms) - 1, 1}}));
    EXPECT_EQ(rig.Spikes(2), (Bins{{10, 1}}));
    EXPECT_EQ(rig.Spikes(3), Bins{});
}

struct Pulse {
    double Ms;  // from the point's start, as the unit fired
    float Height = 1.0f;
};

struct SpikeCase {
    const char* Name;
    double Threshold;
    double DeadTimeMs;
    std::vector<Pulse> Pulses;
    std::vector<std::pair<int, int>> Expected;  // (ms, count)
};

class Spikes : public ::testing::TestWithParam<SpikeCase> {};

// Pulses fed at known times, heard late by the host's latency and the extra delay, come back
// at the ms they were fired, once per crossing in the threshold's direction, none within the
// dead time, time bases before each further 256 ms.
TEST_P(Spikes, ComeBackAtTheMsTheyWereFired) {
    const SpikeCase& c = GetParam();
    engine::AudioSettings settings;
    settings.SpikeThreshold = c.Threshold;
    settings.DeadTimeMs = c.DeadTimeMs;
    settings.ExtraDelayMs = 1.5;
    AudioRig rig(48000.0, settings, 100);
    const std::size_t lag = 100 + rig.FramesOf(1.5);
    rig.Host.Input.assign(rig.FramesOf(400.0), 0.0f);
    for (const Pulse& p : c.Pulses)
        for (std::size_t i = 0; i < 5; ++i) rig.Host.Input[rig.FramesOf(p.Ms) + lag + i] = p.Height;
    rig.Load(Loaded({1000, 60, 5, 2, 280, 3, 10}, Off()));
    rig.Send(ChannelStart, 0);
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 2));
    EXPECT_EQ(rig.Spikes(1), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spikes,
    ::testing::Values(
        SpikeCase{
            "AtTheirMs", 0.5, 1.0, {{12.5}, {270.25}, {299.9}}, {{12, 1}, {270, 1}, {299, 1}}},
        SpikeCase{"WithinDeadTime", 0.5, 1.0, {{40.0}, {40.6}, {41.3}}, {{40, 1}, {41, 1}}},
        SpikeCase{"TwoInOneMs", 0.5, 0.1, {{60.1}, {60.6}}, {{60, 2}}},
        SpikeCase{"BelowThreshold", 0.5, 1.0, {{10.0, 0.4f}}, {}},
        SpikeCase{"FallingOnly", -0.3, 1.0, {{10.0, 1.0f}, {20.0, -1.0f}}, {{20, 1}}},
        SpikeCase{"AfterTheWindow", 0.5, 1.0, {{300.5}}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An xrun while a point plays, of which the host knows no frames: it plays again from its
// start after a silence, and only what was heard in the clean presentation is reported.
TEST(AudioDevice, AnXrunPlaysThePointAgainAndReportsTheCleanPresentation) {
    AudioRig rig(48000.0);
    // The neuron answers 40 ms after the tone's onset (5 ms into the point): at 45 ms.
    rig.Host.Answers = {rig.FramesOf(40.0)};
    const std::size_t xrunAt = 30 * 64;  // 40 ms into the point
    rig.Load(Loaded({1000, 81, 5, 2, 50, 3, 10}, Off()));
    rig.Send(ChannelStart, 0);
    while (rig.Host.FramesDone() < xrunAt) rig.Period();
    rig.Host.ForceXrun();
    ASSERT_TRUE(rig.RunUntil(ChannelWindowEnd, 2));

    EXPECT_EQ(rig.Spikes(1), (std::vector<std::pair<int, int>>{{45, 1}}));
    EXPECT_EQ(rig.Device->Replayed(), 1);
    // The tone fades out, and starts again after at least 100 ms of silence.
    std::size_t lastSound = xrunAt;
    while (rig.Host.Out1[lastSound + 1] != 0.0f) ++lastSound;
    EXPECT_GE(FirstSound(rig.Host.Out1, lastSound + 1), lastSound + 1 + rig.FramesOf(100.0));
    EXPECT_EQ(rig.Device->Model().PointsStarted(), 1);
}

}  // namespace
}  // namespace kmx::hardware
