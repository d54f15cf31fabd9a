#include "hardware/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio_limits.h"
#include "hardware/signal_recorder.h"

namespace kmx::hardware {

namespace {

// The hardware's units: delays, T2 and T4 in 0.2 ms; T1 and T3 in 0.05 ms. The T2 register holds T1
// + T2; sine 2's delay register holds its onset (counted from the point's start) in 0.2 ms, less
// one.
constexpr std::uint16_t OffCode = 0xFFFF;
constexpr double Coarse = 0.2;
constexpr double Fine = 0.05;

ToneFrames ToneOf(const LoadedStimulus& s, int sine, double rate, double fullScaleDb) {
    const std::size_t base = sine == 0 ? 16 : 24;
    ToneFrames tone;
    const std::uint16_t level = s[base + 1];
    tone.On = level != OffCode;
    tone.CyclesPerFrame = engine::AudioToneFrequencyHz(s[base]) / rate;
    tone.Amplitude = engine::AudioToneAmplitude(level, fullScaleDb);
    const double onsetMs =
        sine == 0 ? s[18] * Coarse : static_cast<std::uint16_t>(s[26] + 1) * Coarse;
    const double riseMs = s[base + 3] * Fine;
    const double plateauEndMs = std::max(riseMs, s[base + 4] * Coarse);
    const double fallEndMs = plateauEndMs + s[base + 5] * Fine;
    const double endMs = fallEndMs + s[base + 6] * Coarse;
    // Each moment rounded to its nearest sample, so no duration is off by more than one.
    const std::uint64_t rise = FramesOfMs(riseMs, rate);
    const std::uint64_t plateauEnd = FramesOfMs(plateauEndMs, rate);
    const std::uint64_t fallEnd = FramesOfMs(fallEndMs, rate);
    const std::uint64_t end = FramesOfMs(endMs, rate);
    tone.Delay = FramesOfMs(onsetMs, rate);
    tone.Rise = rise;
    tone.Plateau = plateauEnd - rise;
    tone.Fall = fallEnd - plateauEnd;
    tone.Rest = end - fallEnd;
    return tone;
}

}  // namespace
std::uint64_t FramesOfMs(double ms, double sampleRate) {
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, ms) * sampleRate / 1000.0));
}

PointFrames FramesOf(const LoadedStimulus& stimulus, double sampleRate, double fullScaleDb) {
    PointFrames point;
    point.Tones = {ToneOf(stimulus, 0, sampleRate, fullScaleDb),
                   ToneOf(stimulus, 1, sampleRate, fullScaleDb)};
    // The cycle is the timing's, tone on or off: sine 1 always counts; sine 2 when it sounds.
    point.Cycle = point.Tones[0].CycleEnd();
    if (point.Tones[1].On) point.Cycle = std::max(point.Cycle, point.Tones[1].CycleEnd());
    point.Cycle = std::max<std::uint64_t>(point.Cycle, 1);
    return point;
}

void AudioEngine::Xrun() noexcept {
    XrunPending.store(true, std::memory_order_release);
}

void AudioEngine::Report(EngineReport::Kind kind, std::uint32_t id, std::uint64_t frame) noexcept {
    if (!Reports.TryPush({kind, id, frame})) Lost.fetch_add(1, std::memory_order_relaxed);
}

void AudioEngine::Begin(const EngineCommand& command, std::uint64_t frame,
                        EngineReport::Kind kind) noexcept {
    Current = command;
    Playing = true;
    Position = 0;
    Tones = {};
    Report(kind, command.Id, frame);
}

float AudioEngine::ToneSample(const ToneFrames& tone, ToneState& state, std::uint64_t k) noexcept {
    if (!tone.On || k < tone.Delay) return 0.0f;
    std::uint64_t j = k - tone.Delay;
    double envelope = 1.0;
    if (j < tone.Rise) {
        const double s = std::sin(0.5 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(tone.Rise));
        envelope = s * s;
    } else if ((j -= tone.Rise) < tone.Plateau) {
        envelope = 1.0;
    } else if ((j -= tone.Plateau) < tone.Fall) {
        const double c = std::cos(0.5 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(tone.Fall));
        envelope = c * c;
    } else {
        return 0.0f;
    }
    const double value = tone.Amplitude * envelope * std::sin(2.0 * std::numbers::pi * state.Phase);
    state.Phase += tone.CyclesPerFrame;
    if (state.Phase >= 1.0) state.Phase -= std::floor(state.Phase);
    return static_cast<float>(value);
}

void AudioEngine::Process(const float* in, float* out1, float* out2,
                          std::uint32_t frames) noexcept {
    // A missed period spoiled what the point playing sounded and heard: it plays again from its
    // start, and only the clean presentation counts.
    if (XrunPending.exchange(false, std::memory_order_acq_rel) && Playing)
        Begin(Current, Frame, EngineReport::Kind::Replayed);

    EngineCommand command;
    while (Commands.TryPop(command)) {
        switch (command.What) {
            case EngineCommand::Kind::Play:
                if (Playing) {
                    Next = command;
                    HasNext = true;
                } else {
                    Begin(command, Frame, EngineReport::Kind::Started);
                }
                break;
            case EngineCommand::Kind::Stop:
                Playing = false;
                HasNext = false;
                break;
            case EngineCommand::Kind::Detect:
                Detecting = true;
                Detector.Set(command.Threshold, command.DeadFrames);
                break;
        }
    }

    for (std::uint32_t i = 0; i < frames; ++i) {
        float s1 = 0.0f;
        float s2 = 0.0f;
        if (Playing) {
            s1 = ToneSample(Current.Point.Tones[0], Tones[0], Position);
            s2 = ToneSample(Current.Point.Tones[1], Tones[1], Position);
            if (++Position >= Current.Point.Cycle) {
                Playing = false;
                if (HasNext) {
                    HasNext = false;
                    Begin(Next, Frame + i + 1, EngineReport::Kind::Started);
                }
            }
        }
        if (out2) {
            out1[i] = s1;
            out2[i] = s2;
        } else {
            out1[i] = s1 + s2;
        }

        const float x = in ? in[i] : 0.0f;
        if (!Detecting)
            Detector.Hear(x);
        else if (Detector.Feed(x, Frame + i))
            Report(EngineReport::Kind::Spike, 0, Frame + i);
    }
    if (Recorder != nullptr) Recorder->Record(in, Frame, frames);
    Frame += frames;
    Done.store(Frame, std::memory_order_release);
}

}  // namespace kmx::hardware
