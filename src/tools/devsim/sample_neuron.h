#pragma once
// The model neuron as a listener: it hears the stimulus as samples (from a sound card or a JACK
// port), measures its frequency and level from them, and answers with TTL pulses, as a unit
// behind a spike discriminator would. Its response is the neuron model's (DrivenRate plus the
// spontaneous rate); only what it knows of the tone comes from the samples, never from the
// protocol.
//
// Every millisecond it looks at the last WindowMs of input: the level from the RMS (the peak of
// a sine is √2 × RMS, against the level of a full-scale sine), the frequency from the rising
// zero crossings (their count over the time between the first and the last, each placed between
// its two samples). Then it fires with the probability that the rate gives for that millisecond:
// a pulse of PulseValue for PulseMs at the start of the next millisecond.
//
// With the waveform on, it answers as an amplifier's signal instead: each spike a biphasic
// waveform of WaveMs (a positive lobe peaking at LargePeak, then a negative one), a second, small
// unit (SmallPeak, SmallRatePerS, deaf to the sound) and uniform noise of ±NoiseLevel. One
// waveform at a time: a large spike takes over from a small one, a small one waits for the
// large one's end, so the large unit alone ever reaches above SmallPeak + NoiseLevel.
//
// Process allocates nothing and makes no system call: it may run on a real-time thread.

#include <cstdint>
#include <vector>

#include "hardware/response_model.h"

namespace kmx::devsim {

class SampleNeuron {
public:
    static constexpr double WindowMs = 4.0;
    static constexpr double PulseMs = 0.2;
    static constexpr float PulseValue = 1.0f;
    // Below this RMS (full-scale units, about -130 dB under full scale) the input is silence.
    static constexpr double SilenceRms = 3e-7;

    static constexpr double WaveMs = 0.8;
    static constexpr float LargePeak = 0.8f;
    static constexpr float SmallPeak = 0.3f;
    static constexpr double SmallRatePerS = 20.0;
    static constexpr float NoiseLevel = 0.01f;

    SampleNeuron(const hardware::NeuronParams& neuron, double sampleRate, double fullScaleDb,
                 std::uint64_t seed, bool waveform = false);

    void Process(const float* in, float* out, std::uint32_t frames) noexcept;

    // What it heard over the last window (0 Hz and no level in silence), the pulses sent, and
    // how many times a sound began after silence.
    double HeardHz() const { return Heard.Hz; }
    double HeardDb() const { return Heard.Db; }
    bool HeardSound() const { return Heard.Sound; }
    long long Pulses() const { return PulseCount; }
    long long Onsets() const { return OnsetCount; }
    long long SmallSpikes() const { return SmallCount; }

private:
    struct Hearing {
        bool Sound = false;
        double Hz = 0.0;
        double Db = 0.0;
    };
    Hearing Listen() const;
    void Tick() noexcept;
    float WaveSample() noexcept;

    hardware::NeuronParams Neuron;
    double Rate;
    double FullScaleDb;
    hardware::ResponseRng Rng;
    std::vector<float> Window;  // the last WindowMs of input, a ring
    std::size_t Next = 0;
    std::uint32_t FramesPerMs;
    std::uint32_t PulseFrames;
    std::uint32_t InMs = 0;
    std::uint32_t PulseLeft = 0;
    Hearing Heard;
    bool Waveform;
    hardware::ResponseRng SmallRng;
    std::uint32_t NoiseState;
    std::uint32_t WaveFrames;
    std::uint32_t WaveAt = 0;  // frames into the waveform under way; WaveFrames: none
    float WavePeak = 0.0f;
    long long SmallCount = 0;
    long long PulseCount = 0;
    long long OnsetCount = 0;
};

}  // namespace kmx::devsim
