#pragma once
// What the emulated hardware reports for a played stimulus: the spikes of one response window,
// as counts per millisecond. Two models: a seeded random one, and a model neuron with a
// characteristic frequency, a threshold and a spontaneous rate.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace kmx::hardware {

// The stimulus as the hardware holds it: the last value received on each channel (16..22 for
// sine 1, 24..30 for sine 2), in the hardware's units.
using LoadedStimulus = std::array<std::uint16_t, 32>;

// One tone of a loaded stimulus in Hz, dB and ms from the start of the response window.
struct Tone {
    bool On = false;  // sine 2 can be off (level code 0xFFFF)
    double FrequencyHz = 0.0;
    double LevelDb = 0.0;
    double OnsetMs = 0.0;
    double T1Ms = 0.0, T2Ms = 0.0, T3Ms = 0.0, T4Ms = 0.0;

    double CycleEndMs() const { return OnsetMs + T1Ms + T2Ms + T3Ms + T4Ms; }
    // Envelope 0..1: silent before the onset, rising in T1, full in T2, falling in T3, silent in
    // T4.
    double Envelope(double tMs) const;
};

// sine: 0 or 1.
Tone ToneOf(const LoadedStimulus& stimulus, int sine);

// The response window: one cycle of the longer tone, at least 1 ms and at most 51200 ms (the
// program keeps 200 time bases of 256 ms per response).
int WindowMs(const LoadedStimulus& stimulus);

struct SpikeBin {
    int TimeMs = 0;  // from the start of the window
    int Count = 0;   // 1..255
    bool operator==(const SpikeBin&) const = default;
};

enum class ResponseKind { Random, Neuron };

struct NeuronParams {
    double CharacteristicHz = 5000.0;
    double ThresholdDb = 30.0;        // at the characteristic frequency
    double SpontaneousPerS = 5.0;     // throughout the window
    double MaxDrivenPerS = 150.0;     // added at full drive while the tone sounds
    double TuningDbPerOctave = 25.0;  // the threshold rises with distance from CF
    double DynamicRangeDb = 30.0;     // from threshold to full drive
    // A non-monotonic rate-level function: from this far above the tuning curve's threshold the
    // drive falls again, over the dynamic range, to DeclineToShare of the full drive. 0: the
    // drive stays full up to any level.
    double DeclineFromDb = 0.0;
    double DeclineToShare = 1.0;
};

// Deterministic for a given generator state on every platform (only the raw engine output is
// used, never a library distribution).
using ResponseRng = std::mt19937_64;

// Random: 1 to 10 spikes at random milliseconds of the window, 1 to 5 per millisecond.
std::vector<SpikeBin> RandomResponse(const LoadedStimulus& stimulus, ResponseRng& rng);

// The neuron's driven rate in spikes/s for a tone of this frequency and level: 0 at the tuning
// curve's threshold (the threshold at CF plus the rise per octave away from it), growing to the
// full driven rate over the dynamic range (and, for a non-monotonic neuron, falling again above
// DeclineFromDb).
double DrivenRate(const NeuronParams& neuron, double frequencyHz, double levelDb);

// Neuron: each millisecond draws a Poisson count at the spontaneous rate plus, for each tone that
// sounds at that moment, its drive scaled by the envelope. The drive grows from 0 at the tuning
// curve's threshold to full over the dynamic range. Driven spikes fall only inside the played
// tones.
std::vector<SpikeBin> NeuronResponse(const LoadedStimulus& stimulus, const NeuronParams& neuron,
                                     ResponseRng& rng);

}  // namespace kmx::hardware
