#include "hardware/response_model.h"

#include <gtest/gtest.h>

namespace kmx::hardware {
namespace {

// The default stimulus as the program programs it: 5 kHz, 4 dB (level code 5 * 257), start
// 5 ms, T1 10 ms, T2 50 ms, T3 10 ms, T4 1000 ms; sine 2 at 0 dB from 0.2 ms after sine 1.
LoadedStimulus DefaultStimulus() {
    LoadedStimulus s{};
    const std::uint16_t sine1[] = {2048, 1285, 25, 200, 300, 200, 5000};
    const std::uint16_t sine2[] = {2048, 0, 25, 200, 300, 200, 0};
    for (int i = 0; i < 7; ++i) {
        s[static_cast<std::size_t>(16 + i)] = sine1[i];
        s[static_cast<std::size_t>(24 + i)] = sine2[i];
    }
    return s;
}

TEST(ToneOf, ReadsTheToneBackFromTheHardwareUnits) {
    const Tone one = ToneOf(DefaultStimulus(), 0);
    EXPECT_TRUE(one.On);
    EXPECT_NEAR(one.FrequencyHz, 5000.0, 0.01);
    EXPECT_DOUBLE_EQ(one.LevelDb, 3.75);  // 4 dB is 11 steps of 0.375 dB; the attenuator takes 10
    EXPECT_DOUBLE_EQ(one.OnsetMs, 5.0);
    EXPECT_DOUBLE_EQ(one.T1Ms, 10.0);
    EXPECT_DOUBLE_EQ(one.T2Ms, 50.0);
    EXPECT_DOUBLE_EQ(one.T3Ms, 10.0);
    EXPECT_DOUBLE_EQ(one.T4Ms, 1000.0);
    EXPECT_NEAR(ToneOf(DefaultStimulus(), 1).OnsetMs, 5.2, 1e-9);
    EXPECT_EQ(WindowMs(DefaultStimulus()), 1075);

    LoadedStimulus off = DefaultStimulus();
    off[25] = 0xFFFF;
    EXPECT_FALSE(ToneOf(off, 1).On);
    EXPECT_DOUBLE_EQ(ToneOf(off, 0).Envelope(10.0), 0.5);                     // half way up T1
    EXPECT_DOUBLE_EQ(ToneOf(off, 0).Envelope(5.0 + 10.0 + 50.0 + 5.0), 0.5);  // half way down
    EXPECT_DOUBLE_EQ(ToneOf(off, 0).Envelope(76.0), 0.0);
}

TEST(NeuronResponse, FiresOnlyInsideATonePlayedAboveItsTuningCurve) {
    NeuronParams neuron;
    neuron.CharacteristicHz = 5000.0;
    neuron.ThresholdDb = 20.0;
    neuron.SpontaneousPerS = 0.0;
    neuron.MaxDrivenPerS = 400.0;
    struct Case {
        double FrequencyHz, LevelDb;
        bool Fires;
    };
    const Case cases[] = {
        {5000.0, 60.0, true},    // at CF, well above threshold
        {5000.0, 15.0, false},   // at CF, below threshold
        {20000.0, 60.0, false},  // two octaves off: threshold 70 dB
        {7000.0, 60.0, true},    // half an octave off: threshold 32 dB
    };
    for (const Case& c : cases) {
        LoadedStimulus s = DefaultStimulus();
        s[16] = static_cast<std::uint16_t>(std::lround(c.FrequencyHz * 0.4096));
        const int code = static_cast<int>(c.LevelDb / 0.75);
        s[17] = static_cast<std::uint16_t>(code * 257);
        ResponseRng rng(3);
        const auto spikes = NeuronResponse(s, neuron, rng);
        EXPECT_EQ(!spikes.empty(), c.Fires) << c.FrequencyHz << " Hz " << c.LevelDb << " dB";
        for (const SpikeBin& bin : spikes) {
            EXPECT_GE(bin.TimeMs, 5);   // the tone starts at 5 ms ...
            EXPECT_LT(bin.TimeMs, 75);  // ... and is silent after 75 ms
        }
    }
}

TEST(NeuronResponse, FiresSpontaneouslyAcrossTheWholeWindow) {
    NeuronParams neuron;
    neuron.SpontaneousPerS = 100.0;
    neuron.ThresholdDb = 200.0;  // no tone is heard
    ResponseRng rng(5);
    const auto spikes = NeuronResponse(DefaultStimulus(), neuron, rng);
    int total = 0;
    for (const auto& bin : spikes) total += bin.Count;
    EXPECT_GT(total, 60);  // about 107 expected in 1075 ms
    EXPECT_LT(total, 160);
    EXPECT_GT(spikes.back().TimeMs, 900);
}

TEST(RandomResponse, GivesOneToTenSpikesInsideTheWindow) {
    ResponseRng rng(11);
    for (int i = 0; i < 200; ++i) {
        const auto spikes = RandomResponse(DefaultStimulus(), rng);
        int total = 0;
        for (const auto& bin : spikes) {
            EXPECT_GE(bin.TimeMs, 0);
            EXPECT_LT(bin.TimeMs, 1075);
            total += bin.Count;
        }
        EXPECT_GE(spikes.size(), 1u);
        EXPECT_LE(spikes.size(), 10u);
        EXPECT_LE(total, 50);
    }
}

}  // namespace
}  // namespace kmx::hardware
