#pragma once
// A calibration sweep on the audio host: the tones are played by the device's own AudioEngine
// (the same tone generator, envelopes, card clock and xrun rule as a run), and the microphone,
// connected as the engine's input, is recorded on that clock.
//
// SweepProcess is the AudioProcess: it runs the engine's period and copies the input period into
// a lock-free ring of fixed-size chunks, each stamped with its card frame; host events go to the
// engine, which plays a tone again when lost frames touch its window and reports the window
// Closed only once nothing can touch it any more. SweepRecorder is the calibration::SweepDevice
// on top: each tone a point of the engine's, the next one queued while the current plays (so the
// tones play back to back), and a tone's analysis window cut out of the recording by frame
// number once its window has closed, the latency in force at its start and the user's extra
// delay taken off.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/speaker_sweep.h"
#include "engine/audio_settings.h"
#include "hardware/audio_engine.h"
#include "hardware/audio_host.h"
#include "hardware/spsc_ring.h"

namespace kmx::hardware {

struct InputChunk {
    static constexpr std::uint32_t Size = 256;
    std::uint64_t Frame = 0;  // the card's frame of Samples[0]
    std::uint32_t Count = 0;
    std::array<float, Size> Samples{};
};

class SweepProcess final : public AudioProcess {
public:
    void Process(const float* in, float* out1, float* out2, std::uint32_t frames,
                 std::uint64_t firstFrame) noexcept override;
    void Post(const HostEvent& event) noexcept override { Engine.Post(event); }

    AudioEngine Engine;
    SpscRing<InputChunk, 2048> Input;
    // Chunks that found the ring full: the recording has a hole.
    std::atomic<std::uint64_t> Dropped{0};
};

class SweepRecorder final : public calibration::SweepDevice {
public:
    // `settings`: the output ports (the amplifier), the input port (the microphone), the
    // full-scale level and the extra delay, as for a run.
    SweepRecorder(AudioHost& host, engine::AudioSettings settings);
    ~SweepRecorder() override { Stop(); }
    SweepRecorder(const SweepRecorder&) = delete;
    SweepRecorder& operator=(const SweepRecorder&) = delete;

    // Starts the host with the sweep's process; false with the host's reason. Nothing is played
    // before the first Take.
    bool Start(Text& why);
    void Stop();

    double SampleRate() const override;
    double FullScaleDb() const override { return Settings.FullScaleDb; }
    void Next(const calibration::SweepTone& tone, const calibration::ToneTiming& timing) override;
    Outcome Take(const calibration::SweepTone& tone, const calibration::ToneTiming& timing,
                 const std::atomic<bool>& stop, std::vector<float>& window, Text& why) override;

    // Tones played again after an xrun (or a hole in the recording).
    int Retaken() const { return RetakeCount; }

private:
    // Moves what the process recorded into Recorded (by frame); frames the card's clock skipped
    // are silence there (the engine plays what they touched again).
    void Drain();
    EngineCommand PlayOf(const calibration::SweepTone& tone, const calibration::ToneTiming& timing);

    AudioHost& Host;
    engine::AudioSettings Settings;
    std::unique_ptr<SweepProcess> ProcessPtr;
    bool Started = false;
    std::uint32_t NextId = 0;
    std::uint64_t ExtraFrames = 0;
    // The tone queued behind the one being taken (Next), and whether it was sent to the engine
    // yet; after the take it becomes Current, the tone the next take finds playing.
    bool HasQueued = false, QueuedSent = false;
    calibration::SweepTone QueuedTone{};
    EngineCommand Queued{};
    bool HasCurrent = false, CurrentSent = false;
    calibration::SweepTone CurrentTone{};
    EngineCommand Current{};
    std::vector<EngineReport> Early;  // reports of the queued tone during the take before
    // The input recorded and not yet used: Recorded[i] is frame RecordedFrom + i.
    std::uint64_t RecordedFrom = 0;
    bool HaveFrom = false;
    std::vector<float> Recorded;
    int RetakeCount = 0;
};

// The reason a take ends when the host is gone.
inline constexpr TextSource SweepHostGone =
    KMX_TR("calibration", "der JACK-Server oder ein Port ist nicht mehr da");
inline constexpr TextSource SweepHostStalled =
    KMX_TR("calibration", "das Audiogerät liefert keine Perioden mehr");

// The fade of a tone cut by an xrun, and the least silence before it plays again.
inline constexpr double SweepFadeMs = 5.0;
inline constexpr double SweepQuietMs = 100.0;

}  // namespace kmx::hardware
