#pragma once
// The real-time half of the device in software: renders the latched point's two tones sample by
// sample and detects the spikes on the input. It runs inside the audio host's period callback
// and talks to the protocol side (AudioDevice) only through lock-free queues and a frame
// counter: commands in (play a point, stop, the detector's settings, the lag), host events in
// (AudioHost's queue), reports out (a point started, one played again, a window closed, a
// spike), and a word of faults that ends the line.
//
// Tones: sine s at (sent value) / 0.4096 Hz with phase 0 at its onset, peak amplitude
// 10^((L - full-scale level) / 20) of full scale with L = 0.75 dB x the level byte; the off code
// is silence. Envelope: silent for the start delay (sine 2's counted from sine 1's start), a
// raised-cosine rise over T1, the plateau to the end of T2, a raised-cosine fall over T3, silent
// for T4; every time rounded to the nearest sample. A point that arrives while another plays
// starts on the sample after that one's cycle.
//
// Frames are the card's (the host's firstFrame): a lost period is a gap in them. A point's window
// is [start, start + cycle + lag) with lag = the latency in force at its start plus the extra
// delay. Frames lost (a gap, an xrun event, a buffer size or latency change) spoil every point
// whose window they touch: a point playing fades out over a cos² ramp, and every spoiled point
// plays again, in order, after at least max(100 ms, its T4) of silence; only the last
// presentation counts. A window closes (Closed) once the frames processed have passed its end by
// the periods a host event may come late, so nothing can touch it any more.

#include <array>
#include <atomic>
#include <cstdint>

#include "hardware/audio_host.h"
#include "hardware/mpsc_ring.h"
#include "hardware/response_model.h"
#include "hardware/spike_detector.h"
#include "hardware/spsc_ring.h"

namespace kmx::hardware {

class SignalRecorder;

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
    enum class Kind : std::uint8_t { Play, Stop, Detect, Lag };
    Kind What = Kind::Stop;
    std::uint32_t Id = 0;  // Play: the point's number
    PointFrames Point{};   // Play
    // Detect: a crossing of the threshold in its direction (its sign) is a spike; none again
    // within the dead time.
    float Threshold = 0.5f;
    std::uint64_t DeadFrames = 0;
    // Lag: the latency the host reports now (a later LatencyChanged event wins), the extra delay
    // the user gives, and the periods a host event may come late by.
    std::uint32_t LatencyFrames = 0;
    std::uint64_t ExtraFrames = 0;
    std::uint32_t LatePeriods = 0;
    // Lag: the fade-out of a cut tone, and the least silence before a point plays again.
    std::uint64_t FadeFrames = 1;
    std::uint64_t QuietFrames = 0;
};

struct EngineReport {
    enum class Kind : std::uint8_t { Started, Replayed, Spike, Closed };
    Kind What = Kind::Spike;
    std::uint32_t Id = 0;  // Started, Replayed, Closed: the point
    // Started, Replayed, Closed: the first frame of the point's (last) presentation; a spike's
    // frame as heard on the input.
    std::uint64_t Frame = 0;
    // Started, Replayed, Closed: the latency in force at that presentation's start.
    std::uint32_t LatencyFrames = 0;
};

// Why the engine gave up; once set, it plays nothing more (what has closed stays valid).
enum EngineFault : std::uint32_t {
    FaultNone = 0,
    FaultReportsLost = 1u << 0,  // a report queue was full: spikes or a point's start unknown
    FaultEventsLost = 1u << 1,   // the host event queue was full
    FaultFreewheel = 1u << 2,    // the server runs faster than real time, without sound
    FaultRateChanged = 1u << 3,  // every tone's pitch moved
    FaultServerGone = 1u << 4,
};

class AudioEngine final : public AudioProcess {
public:
    static constexpr std::size_t MaxPoints = 8;  // points whose windows are open at once

    void Process(const float* in, float* out1, float* out2, std::uint32_t frames,
                 std::uint64_t firstFrame) noexcept override;
    void Post(const HostEvent& event) noexcept override;

    // The protocol side. False when the queue is full.
    bool Send(const EngineCommand& command) noexcept { return Commands.TryPush(command); }
    // The points' reports first, then the spikes: a Closed window's spikes are all there by then.
    bool TakeReport(EngineReport& report) noexcept {
        return Points.TryPop(report) || Spikes.TryPop(report);
    }
    // Frames processed so far (the card's frame after the last period); the reports of all of
    // them are in the queues by then.
    std::uint64_t FramesDone() const noexcept { return Done.load(std::memory_order_acquire); }
    // Reports lost to a full queue.
    std::uint64_t LostReports() const noexcept { return Lost.load(std::memory_order_relaxed); }
    // EngineFault bits; FaultNone while all is well.
    std::uint32_t Faults() const noexcept { return Fault.load(std::memory_order_acquire); }
    // Where every period's input is copied, on the card's frames, while a recording is on; set
    // before the host starts.
    void SetRecorder(SignalRecorder* recorder) noexcept { Recorder = recorder; }

private:
    struct ToneState {
        double Phase = 0.0;  // in cycles, 0 at the onset
    };
    enum class SlotState : std::uint8_t { Waiting, Playing, Played, Closed };
    struct Slot {
        EngineCommand Command{};
        SlotState State = SlotState::Waiting;
        bool Presented = false;  // played (at least partly) before: the next start is a replay
        std::uint64_t Start = 0;
        std::uint32_t Latency = 0;
    };

    void TakeEvent(const HostEvent& event, std::uint64_t frame, std::uint32_t frames) noexcept;
    void Spoil(std::uint64_t from, std::uint64_t to) noexcept;
    void Cut() noexcept;
    void GiveUp(std::uint32_t fault) noexcept;
    bool StartNext(std::uint64_t frame) noexcept;
    // True when a point before slot k plays or waits to.
    bool Ahead(std::size_t k) const noexcept;
    void CloseWindows(std::uint64_t end, std::uint32_t frames) noexcept;
    void Report(EngineReport::Kind kind, std::uint32_t id, std::uint64_t frame,
                std::uint32_t latency) noexcept;
    Slot& At(std::size_t k) noexcept { return Slots[(Head + k) % MaxPoints]; }
    static float ToneSample(const ToneFrames& tone, ToneState& state, std::uint64_t k) noexcept;

    SpscRing<EngineCommand, 16> Commands;
    MpscRing<HostEvent, 64> Events;
    SpscRing<EngineReport, 256> Points;
    SpscRing<EngineReport, 8192> Spikes;
    std::atomic<std::uint64_t> Done{0};
    std::atomic<std::uint64_t> Lost{0};
    std::atomic<std::uint32_t> Fault{FaultNone};
    std::atomic<bool> EventsLost{false};

    // Real-time thread only.
    bool Clocked = false;          // a period has been processed
    std::uint64_t Frame = 0;       // the card's frame the next period is expected to start at
    std::uint32_t LastFrames = 0;  // the last period's length
    std::uint32_t Latency = 0;
    bool LatencyFromHost = false;  // a LatencyChanged event came: the Lag command's is older
    std::uint64_t ExtraFrames = 0;
    std::uint32_t LatePeriods = 0;
    std::array<Slot, MaxPoints> Slots{};
    std::size_t Head = 0, Count = 0;
    std::size_t Current = 0;  // Slots index of the point playing
    PointFrames Sounding{};   // what plays (a copy: a cut point fades out after its slot moved on)
    std::uint64_t Position = 0;  // frames since the sounding point's start
    std::array<ToneState, 2> Tones{};
    bool Sound = false;          // Sounding renders
    bool PlayingSlot = false;    // Current is a slot in the Playing state
    bool Waiting = false;        // a slot may wait to play
    std::uint64_t FadeLeft = 0;  // >0: fading out, frames to go
    std::uint64_t FadeFrames = 1;
    std::uint64_t QuietFrames = 0;
    bool HasHeld = false;  // a Play command that found every slot taken
    EngineCommand Held{};
    bool Sounded = false;         // a sample was ever non-zero
    std::uint64_t LastSound = 0;  // the last frame with a non-zero sample
    bool Detecting = false;
    ThresholdDetector Detector;
    SignalRecorder* Recorder = nullptr;
};

}  // namespace kmx::hardware
