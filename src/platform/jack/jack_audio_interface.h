#pragma once
// What the settings dialog of the device in software asks of JACK. The port lists and the
// server check open a short-lived client each time; the live monitor is a client of its own
// ("kalomedrix-monitor") with the spike input and, when asked, a monitor output, which its
// process callback feeds with the input.

#include <jack/jack.h>

#include <atomic>
#include <memory>

#include <string>

#include "engine/audio_interface.h"
#include "platform/jack/spike_monitor.h"

namespace kmx::platform {

class JackAudioInterface final : public engine::AudioInterface {
public:
    JackAudioInterface() = default;
    JackAudioInterface(const JackAudioInterface&) = delete;
    JackAudioInterface& operator=(const JackAudioInterface&) = delete;
    ~JackAudioInterface() override { StopMonitor(); }

    bool ServerAnswers() override;
    std::vector<std::string> PlaybackPorts() override;
    std::vector<std::string> CapturePorts() override;
    bool StartMonitor(const engine::AudioSettings& settings, Text& why) override;
    void StopMonitor() override;
    std::size_t RecentInput(float* minMax, std::size_t count) override;
    double SpikesPerSecond() override;

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);
    std::vector<std::string> Ports(bool inputs);

    jack_client_t* Client = nullptr;
    jack_port_t* In = nullptr;
    jack_port_t* Monitor = nullptr;
    std::unique_ptr<SpikeMonitor> Watch;
    engine::AudioSettings Watched;
    std::atomic<bool> Gone{false};
};

}  // namespace kmx::platform
