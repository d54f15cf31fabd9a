/*
 * Decides whether a typed port name selects the device in software. Spaces are trimmed from both
 * ends, and each character is upper-cased and compared with JackPortName, which is all capitals.
 */
#include "engine/audio_settings.h"

#include <cctype>

namespace kmx::engine {

bool IsJackPort(std::string_view portName) {
    while (!portName.empty() && std::isspace(static_cast<unsigned char>(portName.front())))
        portName.remove_prefix(1);
    while (!portName.empty() && std::isspace(static_cast<unsigned char>(portName.back())))
        portName.remove_suffix(1);
    if (portName.size() != JackPortName.size()) return false;
    for (std::size_t i = 0; i < portName.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(portName[i])) != JackPortName[i]) return false;
    return true;
}

}  // namespace kmx::engine
