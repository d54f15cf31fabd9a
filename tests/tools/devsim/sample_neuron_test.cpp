#include "tools/devsim/sample_neuron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kmx::devsim {
namespace {

// A sine of the given peak (full-scale units) for `ms`, fed in blocks of 1024 frames; returns
// the count of pulses (rising edges) the neuron sent.
long long Feed(SampleNeuron& neuron, double rate, double hz, double peak, double ms) {
    std::vector<float> in(1024), out(1024);
    const auto total = static_cast<long long>(ms * rate / 1000.0);
    long long edges = 0;
    float last = 0.0f;
    double phase = 0.0;
    for (long long done = 0; done < total; done += 1024) {
        for (float& s : in) {
            s = static_cast<float>(peak * std::sin(phase));
            phase += 2.0 * std::numbers::pi * hz / rate;
        }
        neuron.Process(in.data(), out.data(), 1024);
        for (float s : out) {
            if (s > 0.5f && last <= 0.5f) ++edges;
            last = s;
        }
    }
    return edges;
}

struct HeardCase {
    double Rate, Hz, LevelDb;
};

TEST(SampleNeuron, HearsFrequencyAndLevelFromTheSamples) {
    const HeardCase cases[] = {{48000, 2000, 80}, {48000, 16000, 30},  {48000, 21000, 110},
                               {192000, 2000, 5}, {192000, 31999, 60}, {192000, 86000, 95}};
    for (const HeardCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz rate, " + std::to_string(c.Hz) + " Hz");
        SampleNeuron neuron({}, c.Rate, 120.0, 1);
        Feed(neuron, c.Rate, c.Hz, std::pow(10.0, (c.LevelDb - 120.0) / 20.0), 50);
        ASSERT_TRUE(neuron.HeardSound());
        EXPECT_NEAR(neuron.HeardHz(), c.Hz, c.Hz * 0.002);
        EXPECT_NEAR(neuron.HeardDb(), c.LevelDb, 0.1);
    }
    SampleNeuron quiet({}, 48000, 120.0, 1);
    Feed(quiet, 48000, 5000, 0.0, 50);
    EXPECT_FALSE(quiet.HeardSound());
    EXPECT_EQ(quiet.Onsets(), 0);
}

TEST(SampleNeuron, FiresAtTheModelsRateWithShortFullScalePulses) {
    hardware::NeuronParams params;
    params.CharacteristicHz = 5000;
    params.ThresholdDb = 30;
    params.SpontaneousPerS = 10;
    params.MaxDrivenPerS = 200;
    params.DynamicRangeDb = 20;
    const double rate = 48000;
    // At most one pulse a millisecond: the chance per millisecond is 1 - exp(-rate / 1000).
    auto perSecond = [](double spikesPerS) {
        return 1000.0 * (1.0 - std::exp(-spikesPerS / 1000));
    };
    struct Case {
        double Hz, LevelDb, Expected;
    };
    const Case cases[] = {
        {5000, 90, perSecond(210)},  // full drive at CF
        {5000, 40, perSecond(110)},  // half way up the dynamic range
        {10000, 40, perSecond(10)},  // an octave off: below the threshold there (55 dB)
        {5000, 20, perSecond(10)},   // below threshold at CF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Hz) + " Hz at " + std::to_string(c.LevelDb) + " dB");
        SampleNeuron neuron(params, rate, 120.0, 7);
        const double seconds = 20;
        const long long pulses =
            Feed(neuron, rate, c.Hz, std::pow(10.0, (c.LevelDb - 120.0) / 20.0), seconds * 1000);
        const double expected = c.Expected * seconds;
        EXPECT_NEAR(static_cast<double>(pulses), expected, 4 * std::sqrt(expected) + 2);
        EXPECT_EQ(neuron.Pulses(), pulses);  // every pulse ends before the next begins
    }

    // A pulse is PulseValue for PulseMs, then silence.
    params.SpontaneousPerS = 1000000;  // fires every millisecond
    SampleNeuron busy(params, rate, 120.0, 1);
    std::vector<float> in(96, 0.0f), out(96, -1.0f);
    busy.Process(in.data(), out.data(), 96);
    const auto pulseFrames =
        static_cast<std::size_t>(std::lround(rate * SampleNeuron::PulseMs / 1000));
    for (std::size_t i = 48; i < 96; ++i)
        EXPECT_EQ(out[i], i < 48 + pulseFrames ? SampleNeuron::PulseValue : 0.0f) << i;
}

}  // namespace
}  // namespace kmx::devsim
