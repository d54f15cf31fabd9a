#pragma once
// The port through which the program talks to the hardware, as the hardware dialog and
// `kmx --port` name it: the serial port, or for "JACK" the device in software on JACK (its audio
// host a JACK client named "kalomedrix"). A drop-in for the serial port: every call goes to the
// port the last Open chose (see PortByName).

#include <memory>
#include <string>

#include "engine/audio_settings.h"
#include "hardware/audio_serial_port.h"
#include "hardware/signal_recorder.h"
#include "platform/jack/jack_audio_host.h"
#include "platform/port_by_name.h"
#include "platform/posix_serial_port.h"

namespace kmx::platform {

class DevicePort final : public device::SerialPort {
public:
    explicit DevicePort(const engine::AudioSettings& settings = {});
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;
    ~DevicePort() override;

    bool Open(const std::string& name) override { return ByName->Open(name); }
    bool IsOpen() const override { return ByName->IsOpen(); }
    bool SetBaudRate(std::uint16_t baud) override { return ByName->SetBaudRate(baud); }
    void WriteByte(std::uint8_t byte) override { ByName->WriteByte(byte); }
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
        ByName->WriteBytes(bytes, count);
    }
    bool ReadByte(std::uint8_t& byte) override { return ByName->ReadByte(byte); }
    bool WaitReadable(int timeoutMs) override { return ByName->WaitReadable(timeoutMs); }
    void SetWakeCount(int count) override { ByName->SetWakeCount(count); }
    void Close() override { ByName->Close(); }
    int Descriptor() const override { return ByName->Descriptor(); }
    bool LineLost() const override { return ByName->LineLost(); }
    Text LineLostReason() const override { return ByName->LineLostReason(); }
    Text OpenWarning() const override { return ByName->OpenWarning(); }
    Text OpenFailure() const override { return ByName->OpenFailure(); }
    std::optional<device::AudioPlayback> Playback() const override { return ByName->Playback(); }

    PosixSerialPort& Serial() { return SerialPort; }
    // The settings the next open of "JACK" uses (the port is closed first when it is the audio
    // device's).
    void SetAudioSettings(const engine::AudioSettings& settings);
    const engine::AudioSettings& AudioSettings() const { return Audio->CurrentSettings(); }
    // True while the device in software is the port in use.
    bool IsAudio() const { return ByName->IsAudio(); }
    // Points the device in software played again after an xrun since it was opened.
    int Replayed() const { return Audio->Replayed(); }
    // The recorder of the device in software while it is the port in use; null otherwise.
    hardware::SignalRecorder* SignalRecorder() {
        return ByName->IsAudio() ? Audio->Recorder() : nullptr;
    }

private:
    PosixSerialPort SerialPort;
    JackAudioHost Host;
    std::unique_ptr<hardware::AudioSerialPort> Audio;
    std::unique_ptr<PortByName> ByName;
};

// The recording of a run's spike input into the FLAC file at signalPath and its index, the same
// for `kmx run` and the window: nothing is recorded unless the port is the device in software
// and its settings ask for the recording.
hardware::SignalRunRecorder SignalRecording(DevicePort& port, const std::string& signalPath);

}  // namespace kmx::platform
