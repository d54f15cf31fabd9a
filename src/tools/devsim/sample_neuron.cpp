/*
 * Turns a stream of input samples into spike output. Process writes each input sample into the
 * ring Window and sets the matching output sample. Every FramesPerMs frames it calls Tick. Tick
 * measures the window through Listen and draws, from Rng, whether the neuron fires in that
 * millisecond. Firing sets PulseLeft for TTL output, or restarts the waveform (WaveAt, WavePeak)
 * that WaveSample plays in waveform mode.
 */
#include "tools/devsim/sample_neuron.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kmx::devsim {

// Derived from the rate, for example at 48 kHz: Window round(48000 × 4 / 1000) = 192 samples,
// FramesPerMs 48, PulseFrames round(9.6) = 10, WaveFrames round(38.4) = 38. Starting WaveAt at
// WaveFrames means no waveform is under way.
SampleNeuron::SampleNeuron(const hardware::NeuronParams& neuron, double sampleRate,
                           double fullScaleDb, std::uint64_t seed, bool waveform)
    : Neuron(neuron),
      Rate(sampleRate),
      FullScaleDb(fullScaleDb),
      Rng(seed),
      Window(std::max<std::size_t>(
                 8, static_cast<std::size_t>(std::lround(sampleRate * WindowMs / 1000.0))),
             0.0f),
      FramesPerMs(
          std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(sampleRate / 1000.0)))),
      PulseFrames(std::max<std::uint32_t>(
          1, static_cast<std::uint32_t>(std::lround(sampleRate * PulseMs / 1000.0)))),
      Waveform(waveform),
      SmallRng(seed + 1),
      NoiseState(static_cast<std::uint32_t>(seed) * 2654435761u + 1u),
      WaveFrames(std::max<std::uint32_t>(
          4, static_cast<std::uint32_t>(std::lround(sampleRate * WaveMs / 1000.0)))),
      WaveAt(WaveFrames) {}

SampleNeuron::Hearing SampleNeuron::Listen() const {
    Hearing heard;
    const std::size_t n = Window.size();
    double squares = 0.0;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    // Next is where Process writes the next sample, so it holds the oldest one, and the loop runs
    // from oldest to newest.
    float previous = Window[Next % n];
    squares += static_cast<double>(previous) * previous;
    for (std::size_t i = 1; i < n; ++i) {
        const float s = Window[(Next + i) % n];
        squares += static_cast<double>(s) * s;
        if (previous < 0.0f && s >= 0.0f) {
            // The crossing is placed by linear interpolation between samples i−1 and i: previous
            // −0.2 and s 0.6 give i − 1 + 0.25.
            const double at = static_cast<double>(i) - 1.0 + previous / (previous - s);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
        previous = s;
    }
    const double rms = std::sqrt(squares / static_cast<double>(n));
    // In silence, Hz and Db stay 0 and Sound stays false.
    if (rms < SilenceRms) return heard;
    heard.Sound = true;
    // rms × √2 is a sine's peak, and a peak of 1 gives FullScaleDb: rms 0.0707 gives FullScaleDb −
    // 20.
    heard.Db = FullScaleDb + 20.0 * std::log10(rms * std::sqrt(2.0));
    // The first and last crossings span crossings − 1 periods. For example, 4 crossings 144
    // samples apart at 48 kHz give 3 × 48000 / 144 = 1000 Hz. Fewer than two crossings leave Hz at
    // 0.
    if (crossings >= 2 && last > first) heard.Hz = (crossings - 1) * Rate / (last - first);
    return heard;
}

void SampleNeuron::Tick() noexcept {
    const bool before = Heard.Sound;
    Heard = Listen();
    if (Heard.Sound && !before) ++OnsetCount;
    double rate = std::max(0.0, Neuron.SpontaneousPerS);
    if (Heard.Sound) rate += hardware::DrivenRate(Neuron, Heard.Hz, Heard.Db);
    // This is the chance of at least one event in 1 ms at a Poisson rate: 100/s gives 1 − e^−0.1 ≈
    // 0.095.
    const double fire = 1.0 - std::exp(-rate / 1000.0);
    const double draw = static_cast<double>(Rng() >> 11) * (1.0 / 9007199254740992.0);
    if (draw < fire) {
        PulseLeft = PulseFrames;
        ++PulseCount;
        if (Waveform) {
            // A large spike restarts the waveform even in the middle of a small one.
            WaveAt = 0;
            WavePeak = LargePeak;
        }
    }
    if (!Waveform) return;
    const double smallDraw = static_cast<double>(SmallRng() >> 11) * (1.0 / 9007199254740992.0);
    // A small spike starts only when no waveform is under way, so it never cuts a large one short.
    if (smallDraw < 1.0 - std::exp(-SmallRatePerS / 1000.0) && WaveAt >= WaveFrames) {
        WaveAt = 0;
        WavePeak = SmallPeak;
        ++SmallCount;
    }
}

float SampleNeuron::WaveSample() noexcept {
    // A 32-bit linear congruential step that wraps. Its top 24 bits map to [−1, 1), scaled by
    // NoiseLevel.
    NoiseState = NoiseState * 1664525u + 1013904223u;
    float value = (static_cast<float>(NoiseState >> 8) / 16777216.0f * 2.0f - 1.0f) * NoiseLevel;
    if (WaveAt < WaveFrames) {
        // A positive lobe over the first half, a negative one of a third its height after it.
        const std::uint32_t half = WaveFrames / 2;
        // With WaveFrames 38, half is 19: frames 0–18 form the positive lobe, and frames 19–37 the
        // negative lobe, which peaks at −0.35 × WavePeak.
        const double shape = WaveAt < half
                                 ? std::sin(std::numbers::pi * WaveAt / static_cast<double>(half))
                                 : -0.35 * std::sin(std::numbers::pi * (WaveAt - half) /
                                                    static_cast<double>(WaveFrames - half));
        value += WavePeak * static_cast<float>(shape);
        ++WaveAt;
    }
    return value;
}

void SampleNeuron::Process(const float* in, float* out, std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A null input is taken as silence.
        Window[Next] = in != nullptr ? in[i] : 0.0f;
        Next = (Next + 1) % Window.size();
        // The output is set before Tick runs, so a pulse that Tick starts first appears on the
        // next frame.
        if (out != nullptr) out[i] = Waveform ? WaveSample() : PulseLeft > 0 ? PulseValue : 0.0f;
        if (PulseLeft > 0) --PulseLeft;
        // InMs carries over between calls, so block sizes need not be multiples of FramesPerMs.
        if (++InMs == FramesPerMs) {
            InMs = 0;
            Tick();
        }
    }
}

}  // namespace kmx::devsim
