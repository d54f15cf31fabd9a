/*
 * Puts the serial port and the audio port hosted on JACK behind one PortByName, and ties the
 * recording of a run's signal to such a port.
 */
#include "platform/jack/device_port.h"

#include "platform/flac_signal.h"

namespace kmx::platform {

DevicePort::DevicePort(const engine::AudioSettings& settings)
    : Audio(std::make_unique<hardware::AudioSerialPort>(Host, settings)) {
    hardware::AudioSerialPort* audio = Audio.get();
    // ByName is declared after Audio and so destroyed before it, so the captured pointer stays
    // valid for ByName's whole life.
    ByName =
        std::make_unique<PortByName>(SerialPort, *Audio, [audio] { return audio->LastError(); });
}

DevicePort::~DevicePort() {
    // Closes whichever port is open while the host and the audio port still exist.
    ByName->Close();
}

void DevicePort::SetAudioSettings(const engine::AudioSettings& settings) {
    if (ByName->IsAudio()) ByName->Close();
    Audio->SetSettings(settings);
}

hardware::SignalRunRecorder SignalRecording(DevicePort& port, const std::string& signalPath) {
    return hardware::SignalRunRecorder(
        [&port]() -> hardware::SignalRecorder* {
            // The recorder is looked up when the run asks for it; the port is captured by
            // reference and must outlive the returned recorder.
            return port.AudioSettings().RecordSignal ? port.SignalRecorder() : nullptr;
        },
        [signalPath](const files::SignalIndex& header, int& error) {
            return CreateSignalFiles(signalPath, header, error);
        },
        files::SignalHeaderFor(port.AudioSettings()));
}

}  // namespace kmx::platform
