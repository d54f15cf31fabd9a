#pragma once
// The device in software as the program's serial port: bytes the program writes go to the
// device's state machine on the audio sample clock, its answers come back as bytes. Open starts
// the audio host with the device's engine; the host's period callback plays the points and
// hears the spikes. The program's run, its frames and its files are those of the serial device.
//
// Threads: the caller's (WriteByte, ReadByte, WaitReadable each bring the device up to the
// frames the engine has processed) and, unless switched off, a pump thread that does the same
// about once a millisecond, so that the descriptor turns readable when bytes are there while
// nobody reads (the window watches it). Both work the device under one lock; the real-time
// callback never takes it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "device/serial_port.h"
#include "engine/audio_settings.h"
#include "hardware/audio_device.h"
#include "hardware/audio_host.h"

namespace kmx::hardware {

// Why the device in software gave up a run (the line is then lost).
inline constexpr TextSource AudioReportsLost = KMX_TR(
    "device", "das Audiogerät hat Meldungen verloren: das Programm las sie nicht schnell genug");
inline constexpr TextSource AudioEventsLost =
    KMX_TR("device", "das Audiogerät hat Nachrichten des Audiosystems verloren");
inline constexpr TextSource AudioFreewheel = KMX_TR(
    "device", "der JACK-Server läuft im Freewheel-Modus, schneller als Echtzeit und ohne Ton");
inline constexpr TextSource AudioRateChanged =
    KMX_TR("device", "der JACK-Server hat die Abtastrate geändert");
inline constexpr TextSource AudioServerGone = KMX_TR("device", "der JACK-Server hat sich beendet");
inline constexpr TextSource AudioDeadTimeBelowSample =
    KMX_TR("device", "die Totzeit von %1 ms ist kürzer als ein Abtastwert bei %2 Hz");

// The reason for the first of the EngineFault bits set.
Text EngineFaultText(std::uint32_t faults);

}  // namespace kmx::hardware

namespace kmx::hardware {

class AudioSerialPort final : public device::SerialPort {
public:
    struct Options {
        bool PumpThread = true;
        DeviceOptions Device{};  // the settle time, the repeat time, KeepHistory
    };

    // The host must outlive the port.
    AudioSerialPort(AudioHost& host, engine::AudioSettings settings);
    AudioSerialPort(AudioHost& host, engine::AudioSettings settings, Options options);
    ~AudioSerialPort() override;
    AudioSerialPort(const AudioSerialPort&) = delete;
    AudioSerialPort& operator=(const AudioSerialPort&) = delete;

    // Starts the host whatever the name (the port name only chose this device). False, with the
    // reason in LastError, when the host cannot start.
    bool Open(const std::string& name) override;
    bool IsOpen() const override { return Device != nullptr; }
    bool SetBaudRate(std::uint16_t baud) override;
    void WriteByte(std::uint8_t byte) override;
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool WaitReadable(int timeoutMs) override;
    void Close() override;
    int Descriptor() const override { return Device ? Event : -1; }
    bool LineLost() const override { return Lost.load(); }
    Text LineLostReason() const override;
    Text OpenWarning() const override { return IsOpen() ? Host.Warning() : Text(); }
    std::optional<device::AudioPlayback> Playback() const override;

    // The settings the next Open starts the host and the device with.
    void SetSettings(engine::AudioSettings settings) { Settings = std::move(settings); }
    const engine::AudioSettings& CurrentSettings() const { return Settings; }
    // Why the last Open failed, for the user.
    const Text& LastError() const { return Error; }
    // Points played again after an xrun since the last Open.
    int Replayed() const;
    // The recorder of the device's input while open (it lives as long as the device).
    SignalRecorder* Recorder() { return Device ? &Device->Recorder() : nullptr; }
    // The device's state machine (tests compare what it played).
    const DeviceModel* Model() const { return Device ? &Device->Model() : nullptr; }

private:
    void PumpLocked();
    void Signal(bool readable);
    void PumpLoop();

    AudioHost& Host;
    engine::AudioSettings Settings;
    Options Opts;
    Text Error;

    mutable std::mutex Lock;
    std::unique_ptr<AudioDevice> Device;
    std::vector<std::uint8_t> Incoming;
    std::size_t ReadPos = 0;
    int Event = -1;
    bool Signalled = false;
    double SampleRate = 0.0;
    std::atomic<bool> Lost{false};
    Text LostWhy;  // under Lock
    std::atomic<bool> Pumping{false};
    std::thread Pumper;
};

}  // namespace kmx::hardware
