#pragma once
// Where the device in software meets the sound card. The audio host (JACK in the program, a loop
// over buffers in tests) calls an AudioProcess once per period on its real-time thread; the
// process renders both tones and reads the spike input. Everything else of the device runs on
// the protocol side and talks to the process through lock-free queues.

#include <cstdint>
#include <string>

#include "common/text.h"
#include "engine/audio_settings.h"

namespace kmx::hardware {

class AudioProcess {
public:
    virtual ~AudioProcess() = default;
    // One period: `in` holds the spike input's samples; sine 1 goes to out1, sine 2 to out2.
    // out2 is null when both tones share one port: then both are mixed into out1. Runs on the
    // real-time thread: allocates nothing, takes no lock, makes no system call.
    virtual void Process(const float* in, float* out1, float* out2,
                         std::uint32_t frames) noexcept = 0;
    // The host missed a period (an xrun): what was played or heard around now is not to be
    // trusted. Called on a thread of the host's, never the real-time one; must not block.
    virtual void Xrun() noexcept = 0;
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
    // from the input buffer, as the host knows them (the playback latency of the tone ports plus
    // the capture latency of the spike input).
    virtual std::uint32_t LatencyFrames() const = 0;
    // False once the server or one of the connected ports has gone away.
    virtual bool Alive() const = 0;
};

}  // namespace kmx::hardware
