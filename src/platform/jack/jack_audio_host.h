#pragma once
// The audio host on JACK: a client of the server JACK's own rules choose (JACK_DEFAULT_SERVER,
// else "default"); it never starts a server itself.
//
// Ports: "sine1" and "sine2" (or one "sines" when the settings name one output port for both
// tones, which JACK then mixes), "spikes", and "monitor" when the settings name a monitor port.
// Connections: the settings' ports; empty, the first two physical playback ports (one only when
// the server has one) and the first physical capture port.
//
// Threads: JACK's real-time thread runs the process callback, which only fetches the buffers,
// calls AudioProcess::Process and copies the input to the monitor port. JACK's notification
// thread reports xruns (AudioProcess::Xrun) and the loss of the server or of a connection to one
// of our ports (Alive turns false).

#include <jack/jack.h>

#include <atomic>
#include <string>

#include "hardware/audio_host.h"

namespace kmx::platform {

class JackAudioHost final : public hardware::AudioHost {
public:
    explicit JackAudioHost(std::string clientName = "kalomedrix")
        : ClientName(std::move(clientName)) {}
    JackAudioHost(const JackAudioHost&) = delete;
    JackAudioHost& operator=(const JackAudioHost&) = delete;
    ~JackAudioHost() override { Stop(); }

    bool Start(hardware::AudioProcess& process, const engine::AudioSettings& settings,
               Text& why) override;
    void Stop() override;
    double SampleRate() const override;
    std::uint32_t LatencyFrames() const override;
    bool Alive() const override;

    // The full names of our ports as JACK knows them ("kalomedrix:sine1"); empty when stopped.
    std::string OutputPortName(int sine) const;
    std::string InputPortName() const;

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static int OnXrun(void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);
    static void OnConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self);
    bool Connect(const engine::AudioSettings& settings, Text& why);
    void Close();

    std::string ClientName;
    jack_client_t* Client = nullptr;
    jack_port_t* Out1 = nullptr;
    jack_port_t* Out2 = nullptr;  // null: both tones on Out1
    jack_port_t* In = nullptr;
    jack_port_t* Monitor = nullptr;
    hardware::AudioProcess* Process = nullptr;
    std::atomic<bool> Running{false};  // connections made; a lost one now means a lost link
    std::atomic<bool> Gone{false};
};

}  // namespace kmx::platform
