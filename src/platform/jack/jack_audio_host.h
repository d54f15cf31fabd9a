#pragma once
// The audio host on JACK: a client of the server JACK's own rules choose (JACK_DEFAULT_SERVER,
// else "default"); it never starts a server itself.
//
// Ports: "sine1" and "sine2" (or one "sines" when the settings name one output port for both
// tones, which JACK then mixes), "spikes", and "monitor" when the settings name a monitor port.
// Connections: the settings' ports; empty, the first two physical playback ports (one only when
// the server has one) and the first physical capture port.
//
// Threads: JACK's real-time thread runs the process callback, which only fetches the buffers and
// the cycle's first frame (jack_last_frame_time, widened to 64 bits and counted from the first
// cycle), calls AudioProcess::Process and copies the input to the monitor port. JACK's other
// threads post the host events: an xrun (the frames of the last periods before JACK's frame
// time now: the callback says no more), a latency, buffer size or sample rate change, freewheel,
// the server's shutdown. The latency is read in the latency callback only (PipeWire's figures
// mean nothing before it) and published atomically. Losing one of the connections this host
// made (the monitor's apart) loses the line; a wire the user added is none of its business.

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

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
    Text LostReason() const override;
    Text Warning() const override { return TwoClocks; }
    // JACK tells of an xrun from its notification thread, a period or two after it happened.
    std::uint32_t LateEventPeriods() const override { return 2; }

    // The full names of our ports as JACK knows them ("kalomedrix:sine1"); empty when stopped.
    std::string OutputPortName(int sine) const;
    std::string InputPortName() const;

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static int OnXrun(void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);
    static void OnConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self);
    static void OnLatency(jack_latency_callback_mode_t mode, void* self);
    static int OnBufferSize(jack_nframes_t frames, void* self);
    static int OnSampleRate(jack_nframes_t rate, void* self);
    static void OnFreewheel(int starting, void* self);
    bool Connect(const engine::AudioSettings& settings, Text& why);
    bool Wire(const std::string& from, const std::string& to, bool needed, Text& why);
    void Post(const hardware::HostEvent& event);
    std::uint32_t PortsLatency() const;
    Text ClockWarning(const engine::AudioSettings& chosen) const;
    void Close();

    // A connection this host made: losing a needed one loses the line.
    struct Wired {
        std::string From, To;
        bool Needed = true;
    };

    std::string ClientName;
    jack_client_t* Client = nullptr;
    jack_port_t* Out1 = nullptr;
    jack_port_t* Out2 = nullptr;  // null: both tones on Out1
    jack_port_t* In = nullptr;
    jack_port_t* Monitor = nullptr;
    std::atomic<hardware::AudioProcess*> Process{nullptr};
    std::atomic<bool> Running{false};  // connections made; a lost one now means a lost link
    std::atomic<bool> Gone{false};
    std::vector<Wired> Wires;  // written before Running, read after
    Text TwoClocks;            // set by Start
    std::atomic<std::uint32_t> Latency{0};
    std::atomic<std::uint32_t> LatencyCalls{0};
    std::atomic<bool> ServerGone{false};
    std::atomic<int> LostWire{-1};  // the Wires entry whose loss lost the line
    std::atomic<std::uint32_t> Period{0};
    std::atomic<std::uint32_t> Rate{0};
    // The card's clock as the process callback last saw it: JACK's 32-bit frame time and ours.
    std::atomic<std::uint32_t> ClockJack{0};
    std::atomic<std::uint64_t> ClockOurs{0};
    bool Clocked = false;  // real-time thread only
};

}  // namespace kmx::platform
