#pragma once
// The speaker's calibration on JACK: what the dialog "Lautsprecher einmessen" needs of the audio
// system (the microphone's candidate ports, the sample rate) and the sweep device itself, a client
// "kalomedrix-calibration" whose engine plays the tones and records the microphone.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "calibration/speaker_sweep.h"
#include "engine/audio_settings.h"
#include "hardware/sweep_recorder.h"
#include "platform/jack/jack_audio_host.h"

namespace kmx::platform {

struct JackCaptureView {
    bool Answers = false;
    double SampleRate = 0.0;
    std::vector<std::string> Ports;  // physical ones first
    std::size_t Physical = 0;        // how many of Ports, from the front
};

// A look through a short-lived client; Answers false when no server answers.
JackCaptureView LookAtJackCaptures();

// A SweepRecorder on its own JACK host.
class JackSweepDevice final : public calibration::SweepDevice {
public:
    explicit JackSweepDevice(const engine::AudioSettings& settings)
        : Host("kalomedrix-calibration"), Recorder(Host, settings) {}
    // False with the reason (no server, a port missing): nothing is played then.
    bool Start(Text& why) { return Recorder.Start(why); }
    double SampleRate() const override { return Recorder.SampleRate(); }
    double FullScaleDb() const override { return Recorder.FullScaleDb(); }
    void Next(const calibration::SweepTone& tone, const calibration::ToneTiming& timing) override {
        Recorder.Next(tone, timing);
    }
    Outcome Take(const calibration::SweepTone& tone, const calibration::ToneTiming& timing,
                 const std::atomic<bool>& stop, std::vector<float>& window, Text& why) override {
        return Recorder.Take(tone, timing, stop, window, why);
    }
    int Retaken() const { return Recorder.Retaken(); }

private:
    JackAudioHost Host;
    hardware::SweepRecorder Recorder;
};

}  // namespace kmx::platform
