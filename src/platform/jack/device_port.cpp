#include "platform/jack/device_port.h"

namespace kmx::platform {

DevicePort::DevicePort(const engine::AudioSettings& settings) {
    SetAudioSettings(settings);
}

DevicePort::~DevicePort() {
    if (ByName) ByName->Close();
}

void DevicePort::SetAudioSettings(const engine::AudioSettings& settings) {
    if (ByName && ByName->IsAudio()) ByName->Close();
    Settings = settings;
    ByName.reset();
    Audio = std::make_unique<hardware::AudioSerialPort>(Host, Settings);
    hardware::AudioSerialPort* audio = Audio.get();
    ByName =
        std::make_unique<PortByName>(SerialPort, *Audio, [audio] { return audio->LastError(); });
}

}  // namespace kmx::platform
