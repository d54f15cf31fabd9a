#pragma once
#include "engine/hardware_form.h"

namespace kmx::platform {

// The names in a folder of this machine's file system, in no particular order; nothing for a
// folder that is missing or cannot be read (/dev/serial/by-id exists only while a USB serial
// adapter is plugged in).
class SystemDeviceFolder final : public engine::DeviceFolder {
public:
    std::vector<std::string> Entries(const std::string& folder) const override;
};

}  // namespace kmx::platform
