#pragma once
// The protocol side of the device in software: the device's state machine (the same one the
// emulator runs) on the audio sample clock, with points played by the real-time AudioEngine.
// Bytes from the program go in at the sample clock's time, the device's answers come out as
// bytes; Pump brings the engine's reports in and runs the state machine up to the frames the
// engine has processed. Not thread-safe: one thread at a time (AudioSerialPort locks around it).
//
// A point's window is its cycle on the card's frame clock plus the lag (the latency in force at
// its start and the extra delay); it has ended, and its spikes are all known, once the engine
// has closed it (no host event can touch it any more). A spike's time is measured from the
// point's first sample, less that lag. A point loaded and settled while the one before plays
// goes to the engine at once and starts on the sample after that one's cycle. A point the engine
// played again after an xrun is reported from its clean presentation only; Replayed counts them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio_settings.h"
#include "hardware/audio_engine.h"
#include "hardware/device_model.h"
#include "hardware/signal_recorder.h"

namespace kmx::hardware {

class AudioDevice {
public:
    explicit AudioDevice(const engine::AudioSettings& settings, DeviceOptions options = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // What the audio host calls; it must stop calling before the device goes.
    AudioEngine& Engine() { return TheEngine; }
    // The host has started: its sample rate, the latency of the ports used, and the periods a
    // host event may come late by (AudioHost::LateEventPeriods). Nothing moves before.
    void Begin(double sampleRate, std::uint32_t latencyFrames, std::uint32_t latePeriods = 0);

    // A byte from the program, at the sample clock's time now.
    void Receive(std::uint8_t byte);
    // The engine's reports in, the state machine up to the frames processed.
    void Pump();
    // Moves the bytes the device has sent by now to out (after a Pump); returns how many.
    std::size_t TakeOutput(std::vector<std::uint8_t>& out);

    // The sample clock in ms: the frames the engine had processed at the last Pump.
    double NowMs() const;
    // Points played again after an xrun.
    int Replayed() const;
    // The numbers of the points played again, one per replay, in order (a point's number counts
    // the points handed to the engine, from 1).
    const std::vector<std::uint32_t>& ReplayedPoints() const;
    const DeviceModel& Model() const { return *TheModel; }
    // The recording of the input; the engine copies into it while it records.
    SignalRecorder& Recorder() { return TheRecorder; }
    // Reports the engine lost to a full queue.
    std::uint64_t LostReports() const { return TheEngine.LostReports(); }
    // EngineFault bits: why the engine gave up (the line is then lost); FaultNone while well.
    std::uint32_t Faults() const { return TheEngine.Faults(); }

private:
    class Player;

    SignalRecorder TheRecorder;
    AudioEngine TheEngine;
    std::unique_ptr<Player> ThePlayer;
    std::unique_ptr<DeviceModel> TheModel;
    std::uint64_t Frames = 0;
};

}  // namespace kmx::hardware
