#pragma once
// Where the device in software meets the sound card. The audio host (JACK in the program, a loop
// over buffers in tests) calls an AudioProcess once per period on its real-time thread; the
// process renders both tones and reads the spike input. Everything else of the device runs on
// the protocol side and talks to the process through lock-free queues.
//
// The clock: every period comes with the card's frame number of its first sample (JACK's frame
// time, made 64 bits wide and counted from the host's start). A missed period is a gap in those
// numbers, never a shift: the process keeps its frames on the card's clock.
//
// What happens to the server the host tells the process through one lock-free queue of events
// (Post), from whichever of its threads learns it: a missed period with the frames it lost, a
// new latency, buffer size or sample rate, freewheeling, the server gone.

#include <cstdint>
#include <string>

#include "common/text.h"
#include "engine/audio_settings.h"

namespace kmx::hardware {

struct HostEvent {
    enum class Kind : std::uint8_t {
        Xrun,               // [From, To): frames whose input or output was lost
        LatencyChanged,     // Value: the round trip in frames (LatencyFrames from now on)
        BufferSizeChanged,  // Value: frames per period from now on
        RateChanged,        // Value: the new sample rate in Hz
        Freewheel,          // Value: 1 on, 0 off
        ServerGone,
    };
    Kind What = Kind::Xrun;
    // Frames on the card's clock, as Process is given them; an empty range: the host does not
    // know which, the process takes the periods an event may come late by (LateEventPeriods).
    std::uint64_t From = 0, To = 0;
    std::uint32_t Value = 0;
};

class AudioProcess {
public:
    virtual ~AudioProcess() = default;
    // One period: `in` holds the spike input's samples; sine 1 goes to out1, sine 2 to out2.
    // out2 is null when both tones share one port: then both are mixed into out1. `firstFrame`
    // is the card's frame number of the period's first sample; it runs on by `frames` from one
    // period to the next unless periods were lost. Runs on the real-time thread: allocates
    // nothing, takes no lock, makes no system call.
    virtual void Process(const float* in, float* out1, float* out2, std::uint32_t frames,
                         std::uint64_t firstFrame) noexcept = 0;
    // An event of the host's, from any of its threads (the real-time one included); never
    // blocks. The process takes it at its next period.
    virtual void Post(const HostEvent& event) noexcept = 0;
    // The host missed a period and does not know which frames it lost.
    void Xrun() noexcept { Post({HostEvent::Kind::Xrun, 0, 0, 0}); }
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // Connects to the ports the settings name (their defaults when empty) and starts calling
    // `process`. False, with a reason for the user in `why`, when there is no server or a port
    // is missing.
    virtual bool Start(AudioProcess& process, const engine::AudioSettings& settings, Text& why) = 0;
    // Stops calling the process; harmless when not started.
    virtual void Stop() = 0;
    virtual double SampleRate() const = 0;
    // Samples between a sample written to the output buffer and the same moment's sample read
    // from the input buffer, as the host knows them now (the playback latency of the tone ports
    // plus the capture latency of the spike input). A change is also posted as an event.
    virtual std::uint32_t LatencyFrames() const = 0;
    // False once the server or one of the connections the host made has gone away.
    virtual bool Alive() const = 0;
    // Why Alive turned false, for the user; empty when the host cannot say.
    virtual Text LostReason() const { return {}; }
    // What the user should know about the ports started on (two clocks); empty when nothing.
    virtual Text Warning() const { return {}; }
    // How many periods after the lost frames an xrun may reach the process at the latest: a
    // point's window stays open that much longer.
    virtual std::uint32_t LateEventPeriods() const { return 0; }
};

}  // namespace kmx::hardware
