#pragma once
// What the settings dialog of the device in software asks of the audio system (JACK): whether a
// server answers, its ports, and a live look at the spike input while the user sets the
// threshold. The real one is a JACK client (platform); tests put a fake here.

#include <cstddef>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/audio_settings.h"

namespace kmx::engine {

class AudioInterface {
public:
    virtual ~AudioInterface() = default;

    // True while a server answers (checked anew on every call).
    virtual bool ServerAnswers() = 0;
    // The ports a tone can play on, and those a spike input can come from, physical ones first.
    virtual std::vector<std::string> PlaybackPorts() = 0;
    virtual std::vector<std::string> CapturePorts() = 0;

    // Starts watching the input the settings name, with their threshold and dead time, and
    // copies it to their monitor port when one is set. Called again with changed settings, it
    // follows them. False, with a reason for the user in `why`, when it cannot.
    virtual bool StartMonitor(const AudioSettings& settings, Text& why) = 0;
    virtual void StopMonitor() = 0;
    // The input of the last `count` display columns, each column's minimum and maximum in
    // full-scale units (2 × count values: min, max, min, max, ...), oldest first. Returns the
    // columns filled; 0 while not monitoring.
    virtual std::size_t RecentInput(float* minMax, std::size_t count) = 0;
    // Spikes per second detected on the input over about the last second.
    virtual double SpikesPerSecond() = 0;
};

}  // namespace kmx::engine
