#pragma once
// The command line of kmx-devsim.

#include <string>
#include <vector>

#include "hardware/device_model.h"
#include "tools/devsim/speaker_model.h"

namespace kmx::devsim {

struct DevsimCommandLine {
    hardware::DeviceOptions Device;
    std::string LogPath;     // empty: no log
    std::string PlayedPath;  // empty: the number of points played is not written
    // --jack: the model neuron as a JACK client instead of the device on a pseudo-terminal.
    bool Jack = false;
    std::string Server;          // empty: JACK's own rule (JACK_DEFAULT_SERVER, else "default")
    double FullScaleDb = 120.0;  // the level of a full-scale sine
    int StallAtOnset = 0;        // 0: never; else the process callback stalls at that onset
    // --speaker, --calibrator (with --jack): the speaker and microphone model, or the sound
    // calibrator on the microphone, instead of the neuron alone.
    bool Speaker = false;
    SpeakerModelParams SpeakerModel;
    // --waveform: analogue spikes of two units (the neuron's large ones, a small unit firing on
    // its own) over a little noise, as an amplifier's signal, instead of TTL pulses.
    bool Waveform = false;
    // The neuron's output and input written as FLAC signals (empty: not), for tests to compare
    // with what the program recorded.
    std::string RecordOutputPath;
    std::string RecordInputPath;
    bool Help = false;
    bool Version = false;
    std::string Error;  // empty when the arguments were understood
};

// Arguments without the program name. "--name value" and "--name=value" are both accepted.
DevsimCommandLine ParseDevsimArgs(const std::vector<std::string>& args);

std::string DevsimHelp();

}  // namespace kmx::devsim
