#pragma once
// The real-time half of the device in software: renders the latched point's two tones sample by
// sample and detects the spikes on the input. It runs inside the audio host's period callback
// and talks to the protocol side (AudioDevice) only through two lock-free queues and a frame
// counter: commands in (play a point, stop, the detector's settings), reports out (a point
// started, one played again after an xrun, a spike).
//
// Tones: sine s at (sent value) / 0.4096 Hz with phase 0 at its onset, peak amplitude
// 10^((L - full-scale level) / 20) of full scale with L = 0.75 dB x the level byte; the off code
// is silence. Envelope: silent for the start delay (sine 2's counted from sine 1's start), a
// raised-cosine rise over T1, the plateau to the end of T2, a raised-cosine fall over T3, silent
// for T4; every time rounded to the nearest sample. A point that arrives while another plays
// starts on the sample after that one's cycle.

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/spike_detector.h"
#include "hardware/audio_host.h"
#include "hardware/response_model.h"
#include "hardware/spsc_ring.h"

namespace kmx::hardware {
class SignalRecorder;
}

namespace kmx::hardware {

// One tone of a point on the sample clock; times in frames from the point's start (Delay) and
// from the tone's onset (the rest).
struct ToneFrames {
    bool On = false;
    double CyclesPerFrame = 0.0;  // frequency / sample rate
    double Amplitude = 0.0;       // peak, in full-scale units
    std::uint64_t Delay = 0, Rise = 0, Plateau = 0, Fall = 0, Rest = 0;

    std::uint64_t CycleEnd() const { return Delay + Rise + Plateau + Fall + Rest; }
};

struct PointFrames {
    std::array<ToneFrames, 2> Tones{};
    // The point's cycle: the longer tone's, at least one frame.
    std::uint64_t Cycle = 1;
};

// A time in frames, rounded to the nearest sample.
std::uint64_t FramesOfMs(double ms, double sampleRate);

// The loaded stimulus as the engine plays it at a sample rate (frequencies and amplitudes as
// engine::AudioToneFrequencyHz and engine::AudioToneAmplitude give them).
PointFrames FramesOf(const LoadedStimulus& stimulus, double sampleRate, double fullScaleDb);

struct EngineCommand {
    enum class Kind : std::uint8_t { Play, Stop, Detect };
    Kind What = Kind::Stop;
    std::uint32_t Id = 0;  // Play: the point's number
    PointFrames Point{};   // Play
    // Detect: a crossing of the threshold in its direction (its sign) is a spike; none again
    // within the dead time.
    float Threshold = 0.5f;
    std::uint64_t DeadFrames = 0;
};

struct EngineReport {
    enum class Kind : std::uint8_t { Started, Replayed, Spike };
    Kind What = Kind::Spike;
    std::uint32_t Id = 0;     // Started, Replayed: the point
    std::uint64_t Frame = 0;  // the point's first frame; a spike's frame as heard on the input
};

class AudioEngine final : public AudioProcess {
public:
    void Process(const float* in, float* out1, float* out2, std::uint32_t frames) noexcept override;
    void Xrun() noexcept override;

    // The protocol side. False when the queue is full.
    bool Send(const EngineCommand& command) noexcept { return Commands.TryPush(command); }
    bool TakeReport(EngineReport& report) noexcept { return Reports.TryPop(report); }
    // Frames processed so far; the reports of all of them are in the queue by then.
    std::uint64_t FramesDone() const noexcept { return Done.load(std::memory_order_acquire); }
    // Reports lost to a full queue.
    std::uint64_t LostReports() const noexcept { return Lost.load(std::memory_order_relaxed); }
    // Where every period's input is copied while a recording is on; set before the host starts.
    void SetRecorder(SignalRecorder* recorder) noexcept { Recorder = recorder; }

private:
    struct ToneState {
        double Phase = 0.0;  // in cycles, 0 at the onset
    };

    void Begin(const EngineCommand& command, std::uint64_t frame, EngineReport::Kind kind) noexcept;
    void Report(EngineReport::Kind kind, std::uint32_t id, std::uint64_t frame) noexcept;
    static float ToneSample(const ToneFrames& tone, ToneState& state, std::uint64_t k) noexcept;

    SpscRing<EngineCommand, 16> Commands;
    SpscRing<EngineReport, 8192> Reports;
    std::atomic<std::uint64_t> Done{0};
    std::atomic<std::uint64_t> Lost{0};
    std::atomic<bool> XrunPending{false};

    // Real-time thread only.
    std::uint64_t Frame = 0;
    bool Playing = false;
    EngineCommand Current{};
    std::uint64_t Position = 0;  // frames since the current point's start
    std::array<ToneState, 2> Tones{};
    bool HasNext = false;
    EngineCommand Next{};
    bool Detecting = false;
    engine::SpikeDetector Detector;
    SignalRecorder* Recorder = nullptr;
};

}  // namespace kmx::hardware
