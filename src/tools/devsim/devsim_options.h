#pragma once
// The command line of kmx-devsim.

#include <string>
#include <vector>

#include "hardware/device_model.h"

namespace kmx::devsim {

struct DevsimCommandLine {
    hardware::DeviceOptions Device;
    std::string LogPath;     // empty: no log
    std::string PlayedPath;  // empty: the number of points played is not written
    bool Help = false;
    bool Version = false;
    std::string Error;  // empty when the arguments were understood
};

// Arguments without the program name. "--name value" and "--name=value" are both accepted.
DevsimCommandLine ParseDevsimArgs(const std::vector<std::string>& args);

std::string DevsimHelp();

}  // namespace kmx::devsim
