#pragma once
// A speaker and a measurement microphone in memory, behind the sweep's device seam: takes are
// synthesised from a known response, a second harmonic and white noise, so the sweep's logic and
// the dialog run without any audio host.

#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "calibration/speaker_sweep.h"

namespace kmx::testing {

// A sine of `amplitude` at freqHz with a starting phase, plus harmonics (share of the
// fundamental each) and white noise of RMS `noise`.
inline std::vector<float> Signal(std::size_t count, double rate, double freqHz, double amplitude,
                                 double phase, std::vector<double> harmonics = {},
                                 double noise = 0.0, std::uint64_t seed = 1) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0.0, noise);
    std::vector<float> x(count);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = 2.0 * std::numbers::pi * freqHz * static_cast<double>(n) / rate + phase;
        double v = amplitude * std::sin(t);
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += amplitude * harmonics[h] * std::sin(static_cast<double>(h + 2) * t + 0.3);
        if (noise > 0.0) v += normal(random);
        x[n] = static_cast<float>(v);
    }
    return x;
}

inline double DbOf(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The speaker and microphone in memory: a known response, a second harmonic, noise. Takes are
// synthesised directly, so the core's logic is tested without any audio host.
class ModelDevice final : public calibration::SweepDevice {
public:
    double Rate = 96000, FullScale = 120, MicFullScale = 130, NoiseRms = 1e-4, Harmonic = 20;
    // A resonance of +6 dB at 4 kHz and a roll-off of 40 dB per octave above 20 kHz, which takes
    // the top of the sweep under the noise floor (17 dB SPL in a bin).
    std::function<double(double)> Response = [](double f) {
        return 6.0 * std::exp(-std::pow(std::log2(f / 4000.0), 2)) -
               (f > 20000 ? 40.0 * std::log2(f / 20000.0) : 0.0);
    };
    int LostAtTake = 0;  // 0: never
    int Takes = 0;
    std::atomic<bool>* StopAtTake = nullptr;
    int StopTake = 0;

    double SampleRate() const override { return Rate; }
    double FullScaleDb() const override { return FullScale; }
    Outcome Take(const calibration::SweepTone& tone, const calibration::ToneTiming& timing,
                 const std::atomic<bool>& stop, std::vector<float>& window, Text& why) override {
        ++Takes;
        if (StopAtTake != nullptr && Takes == StopTake) StopAtTake->store(true);
        if (stop.load()) return Outcome::Stopped;
        if (Takes == LostAtTake) {
            why = "weg";
            return Outcome::Lost;
        }
        double a = 0.0;
        if (tone.Amplitude > 0.0) {
            const double spl = FullScale + DbOf(tone.Amplitude) + Response(tone.FrequencyHz);
            a = std::pow(10.0, (spl - MicFullScale) / 20.0);
        }
        window = Signal(timing.Window, Rate, tone.FrequencyHz, a, 0.7, {Harmonic * a / 2.0},
                        NoiseRms, static_cast<std::uint64_t>(Takes));
        return Outcome::Taken;
    }
};

}  // namespace kmx::testing
