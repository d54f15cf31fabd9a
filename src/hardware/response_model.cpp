/*
 * Turns the 32 stored channel values into two Tones in Hz, dB and ms, and takes the response
 * window from the longer tone's cycle. Spikes are then drawn either at random or from a model
 * neuron as Poisson counts per millisecond. All randomness comes from raw engine output through
 * Uniform and Below.
 */
#include "hardware/response_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kmx::hardware {

namespace {

// Hardware units (see the stimulus programming): frequency Hz * 0.4096; level (n div 2) in both
// bytes, n in steps of 0.375 dB; delays and T2, T4 in 0.2 ms; T1 and T3 in 0.05 ms; the T2
// register holds T1 + T2; the delay of sine 2 holds its onset - 1 (counted from the window).
constexpr double FrequencyScale = 0.4096;
// The level register holds n div 2, so one unit is two 0.375 dB steps.
constexpr double LevelStepDb = 0.75;
constexpr std::uint16_t ToneOffCode = 0xFFFF;
constexpr int MaxWindowMs = 200 * 256;

double Uniform(ResponseRng& rng) {
    // Keeps the top 53 bits and scales them by 2^-53, giving a value in [0, 1).
    return static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
}

std::uint32_t Below(ResponseRng& rng, std::uint32_t n) {
    return static_cast<std::uint32_t>(rng() % n);
}

// Multiplies uniforms until the product falls to e^-mean; the number of multiplications is the
// count. It is capped at 255, the largest bin count. With mean 0.005 the limit is about 0.995, so
// the count is mostly 0.
int Poisson(double mean, ResponseRng& rng) {
    if (mean <= 0.0) return 0;
    const double limit = std::exp(-mean);
    int k = 0;
    double p = Uniform(rng);
    while (p > limit && k < 255) {
        ++k;
        p *= Uniform(rng);
    }
    return k;
}

}  // namespace

double Tone::Envelope(double tMs) const {
    double t = tMs - OnsetMs;
    if (!On || t < 0.0) return 0.0;
    // With T1 0 this branch cannot be taken (t >= 0 here), so there is no division by zero.
    if (t < T1Ms) return t / T1Ms;
    t -= T1Ms;
    if (t < T2Ms) return 1.0;
    t -= T2Ms;
    if (t < T3Ms) return 1.0 - t / T3Ms;
    return 0.0;
}

Tone ToneOf(const LoadedStimulus& stimulus, int sine) {
    // Sine 1 uses channels 16..22 and sine 2 uses 24..30, in the same layout.
    const int base = sine == 0 ? 16 : 24;
    Tone tone;
    const std::uint16_t level = stimulus[base + 1];
    tone.On = !(sine == 1 && level == ToneOffCode);
    tone.FrequencyHz = stimulus[base] / FrequencyScale;
    tone.LevelDb = (level & 0xFF) * LevelStepDb;
    // Example: a sine 2 delay register of 49 gives an onset at 10 ms.
    tone.OnsetMs = sine == 0 ? stimulus[18] * 0.2 : (stimulus[26] + 1) * 0.2;
    tone.T1Ms = stimulus[base + 3] * 0.05;
    // Example: a T1 register of 40 (2 ms) and a T2 register of 50 (10 ms) give a plateau of 8 ms.
    tone.T2Ms = std::max(0.0, stimulus[base + 4] * 0.2 - tone.T1Ms);
    tone.T3Ms = stimulus[base + 5] * 0.05;
    tone.T4Ms = stimulus[base + 6] * 0.2;
    return tone;
}

int WindowMs(const LoadedStimulus& stimulus) {
    double end = ToneOf(stimulus, 0).CycleEndMs();
    const Tone second = ToneOf(stimulus, 1);
    if (second.On) end = std::max(end, second.CycleEndMs());
    // A cycle of 12.3 ms gives 13; an all-zero stimulus gives 1.
    return std::clamp(static_cast<int>(std::ceil(end)), 1, MaxWindowMs);
}

std::vector<SpikeBin> RandomResponse(const LoadedStimulus& stimulus, ResponseRng& rng) {
    const auto window = static_cast<std::uint32_t>(WindowMs(stimulus));
    std::map<int, int> bins;
    const std::uint32_t spikes = Below(rng, 10) + 1;
    for (std::uint32_t i = 0; i < spikes; ++i) {
        const int time = static_cast<int>(Below(rng, window));
        const int count = static_cast<int>(Below(rng, 5)) + 1;
        // Merging spikes that fall in the same millisecond in a map keeps the result sorted by
        // time and each count at most 255.
        bins[time] = std::min(255, bins[time] + count);
    }
    std::vector<SpikeBin> result;
    for (auto [time, count] : bins) result.push_back({time, count});
    return result;
}

double DrivenRate(const NeuronParams& neuron, double frequencyHz, double levelDb) {
    if (frequencyHz <= 0.0 || neuron.CharacteristicHz <= 0.0) return 0.0;
    // Example: CF 5000 Hz and a 10000 Hz tone at 70 dB give 1 octave and a threshold of 55 dB, so
    // the drive is 0.5, or 75 spikes/s.
    const double octaves = std::abs(std::log2(frequencyHz / neuron.CharacteristicHz));
    const double threshold = neuron.ThresholdDb + neuron.TuningDbPerOctave * octaves;
    const double range = std::max(neuron.DynamicRangeDb, 1e-9);
    double drive = std::clamp((levelDb - threshold) / range, 0.0, 1.0);
    if (neuron.DeclineFromDb > 0.0) {
        const double falling =
            std::clamp((levelDb - threshold - neuron.DeclineFromDb) / range, 0.0, 1.0);
        drive *= 1.0 - falling * (1.0 - std::clamp(neuron.DeclineToShare, 0.0, 1.0));
    }
    return drive * neuron.MaxDrivenPerS;
}

std::vector<SpikeBin> NeuronResponse(const LoadedStimulus& stimulus, const NeuronParams& neuron,
                                     ResponseRng& rng) {
    const int window = WindowMs(stimulus);
    std::array<Tone, 2> tones{ToneOf(stimulus, 0), ToneOf(stimulus, 1)};
    std::array<double, 2> drive{};
    for (int s = 0; s < 2; ++s) {
        const Tone& tone = tones[static_cast<std::size_t>(s)];
        if (!tone.On) continue;
        drive[static_cast<std::size_t>(s)] = DrivenRate(neuron, tone.FrequencyHz, tone.LevelDb);
    }
    std::vector<SpikeBin> result;
    for (int t = 0; t < window; ++t) {
        const double mid = t + 0.5;
        const double rate = std::max(0.0, neuron.SpontaneousPerS) +
                            drive[0] * tones[0].Envelope(mid) + drive[1] * tones[1].Envelope(mid);
        // The rate per second over one millisecond is the Poisson mean; the envelope is read at
        // the middle of the millisecond.
        const int count = Poisson(rate / 1000.0, rng);
        if (count > 0) result.push_back({t, count});
    }
    return result;
}

}  // namespace kmx::hardware
