#pragma once
// The command line of kmx calibrate mic|speaker|verify, read into the records the window's
// "Lautsprecher einmessen" dialog fills too.

#include <string>

#include "calibration/speaker_sweep.h"
#include "commands.h"
#include "engine/audio_settings.h"

namespace kmx::cli {

struct CalibrateCommandLine {
    enum class Mode { Mic, Speaker, Verify };
    Mode What = Mode::Speaker;
    std::string File;             // speaker: the table to write; verify: the table to play through
    engine::AudioSettings Audio;  // outputs, full scale, extra delay; InputPort: the microphone
    calibration::SweepSettings Sweep;
    calibration::MicrophoneSettings Microphone;
    double CalibratorDb = 94.0;    // mic
    double CalibratorHz = 1000.0;  // mic
    double CalibratorSeconds = 2.0;
    double ToleranceDb = 1.0;  // verify
    std::string Error;         // empty when the arguments were understood
};

// The arguments after "calibrate". Every value is checked here for what it is (a port name, a
// number in its range); the sweep as a whole is checked against the sample rate once the server
// answers.
CalibrateCommandLine ParseCalibrateArgs(const Args& args);

}  // namespace kmx::cli
