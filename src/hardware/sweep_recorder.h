#pragma once
// A calibration sweep on the audio host: the tones are played by the device's own AudioEngine
// (the same tone generator, envelopes and sample clock as a run), and the microphone, connected
// as the engine's input, is recorded on that clock.
//
// SweepProcess is the AudioProcess: it runs the engine's period and copies the input period into
// a lock-free ring of fixed-size chunks, each with its first frame; an xrun the host reports is
// passed to the engine (which plays the tone again from its start) and marked in the ring at the
// frame it reached, so a recording that a missed period may have spoiled is taken again.
// SweepRecorder is the calibration::SweepDevice on top: one tone at a time, its recording window
// cut out of the input by frame number, the latency JACK reports and the user's extra delay taken
// off.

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
    std::uint64_t Frame = 0;  // of Samples[0]; for an xrun mark the frame the engine had reached
    std::uint32_t Count = 0;
    bool XrunMark = false;
    std::array<float, Size> Samples{};
};

class SweepProcess final : public AudioProcess {
public:
    void Process(const float* in, float* out1, float* out2, std::uint32_t frames) noexcept override;
    void Xrun() noexcept override;

    AudioEngine Engine;
    SpscRing<InputChunk, 2048> Input;
    // Chunks that found the ring full: the recording has a hole.
    std::atomic<std::uint64_t> Dropped{0};

private:
    std::atomic<bool> XrunPending{false};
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
    Outcome Take(const calibration::SweepTone& tone, const calibration::ToneTiming& timing,
                 const std::atomic<bool>& stop, std::vector<float>& window, Text& why) override;

    // Tones taken again after an xrun or a hole in the recording.
    int Retaken() const { return RetakeCount; }

private:
    // Moves what the process recorded into Recorded (by frame) and notes xruns.
    void Drain();

    AudioHost& Host;
    engine::AudioSettings Settings;
    std::unique_ptr<SweepProcess> ProcessPtr;
    bool Started = false;
    std::uint32_t NextId = 0;
    // The input since the current take's command was sent: Recorded[i] is frame RecordedFrom + i.
    std::uint64_t RecordedFrom = 0;
    bool HaveFrom = false;
    std::vector<float> Recorded;
    std::vector<std::uint64_t> Xruns;  // frames where the host missed a period
    std::uint64_t DroppedSeen = 0;
    int RetakeCount = 0;
};

// The reason a take ends when the host is gone.
inline constexpr TextSource SweepHostGone =
    KMX_TR("calibration", "der JACK-Server oder ein Port ist nicht mehr da");
inline constexpr TextSource SweepHostStalled =
    KMX_TR("calibration", "das Audiogerät liefert keine Perioden mehr");

}  // namespace kmx::hardware
