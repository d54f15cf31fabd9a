#pragma once
// The port through which the program talks to the hardware, as the hardware dialog and
// `kmx --port` name it: the serial port, or for "JACK" the device in software on JACK (its audio
// host a JACK client named "kalomedrix").

#include <memory>
#include <string>

#include "engine/audio_settings.h"
#include "hardware/audio_serial_port.h"
#include "platform/jack/jack_audio_host.h"
#include "platform/port_by_name.h"
#include "platform/posix_serial_port.h"

namespace kmx::platform {

class DevicePort {
public:
    explicit DevicePort(const engine::AudioSettings& settings = {});
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;
    ~DevicePort();

    device::SerialPort& Port() { return *ByName; }
    PosixSerialPort& Serial() { return SerialPort; }
    // The settings the next open of "JACK" uses (the port is closed first when it is the audio
    // device's).
    void SetAudioSettings(const engine::AudioSettings& settings);
    const engine::AudioSettings& AudioSettings() const { return Settings; }
    // True while the device in software is the port in use.
    bool IsAudio() const { return ByName->IsAudio(); }
    // Points the device in software played again after an xrun since it was opened.
    int Replayed() const { return Audio->Replayed(); }

private:
    PosixSerialPort SerialPort;
    engine::AudioSettings Settings;
    JackAudioHost Host;
    std::unique_ptr<hardware::AudioSerialPort> Audio;
    std::unique_ptr<PortByName> ByName;
};

}  // namespace kmx::platform
