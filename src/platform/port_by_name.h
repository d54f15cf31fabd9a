#pragma once
// The port the hardware dialog and `kmx --port` name: "JACK" (engine::IsJackPort) is the device
// in software on the audio interface, every other name the serial port. Open picks the one the
// name means; every other call goes to the port last opened (the serial port before any open).

#include <functional>
#include <string>

#include "device/serial_port.h"

namespace kmx::platform {

class PortByName final : public device::SerialPort {
public:
    // `audioError` says why the audio device's last open failed (empty: it does not know).
    PortByName(device::SerialPort& serial, device::SerialPort& audio,
               std::function<Text()> audioError = {})
        : Serial(serial), Audio(audio), AudioError(std::move(audioError)) {}

    bool Open(const std::string& name) override;
    bool IsOpen() const override { return Active->IsOpen(); }
    bool SetBaudRate(std::uint16_t baud) override { return Active->SetBaudRate(baud); }
    void WriteByte(std::uint8_t byte) override { Active->WriteByte(byte); }
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
        Active->WriteBytes(bytes, count);
    }
    bool ReadByte(std::uint8_t& byte) override { return Active->ReadByte(byte); }
    bool WaitReadable(int timeoutMs) override { return Active->WaitReadable(timeoutMs); }
    void SetWakeCount(int count) override { Active->SetWakeCount(count); }
    void Close() override { Active->Close(); }
    int Descriptor() const override { return Active->Descriptor(); }
    bool LineLost() const override { return Active->LineLost(); }
    Text LineLostReason() const override { return Active->LineLostReason(); }
    Text OpenWarning() const override { return Active->OpenWarning(); }
    std::optional<device::AudioPlayback> Playback() const override { return Active->Playback(); }
    // For the device in software: that it is the audio device that failed, and why.
    Text OpenFailure() const override;

    // True while the device in software is the port in use.
    bool IsAudio() const { return Active == &Audio; }

private:
    device::SerialPort& Serial;
    device::SerialPort& Audio;
    std::function<Text()> AudioError;
    device::SerialPort* Active = &Serial;
};

}  // namespace kmx::platform
