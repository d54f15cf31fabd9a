#include "platform/jack/device_port.h"

namespace kmx::platform {

DevicePort::DevicePort(const engine::AudioSettings& settings)
    : Audio(std::make_unique<hardware::AudioSerialPort>(Host, settings)) {
    hardware::AudioSerialPort* audio = Audio.get();
    ByName =
        std::make_unique<PortByName>(SerialPort, *Audio, [audio] { return audio->LastError(); });
}

DevicePort::~DevicePort() {
    ByName->Close();
}

void DevicePort::SetAudioSettings(const engine::AudioSettings& settings) {
    if (ByName->IsAudio()) ByName->Close();
    Audio->SetSettings(settings);
}

}  // namespace kmx::platform
