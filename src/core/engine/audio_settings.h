#pragma once
// The device in software on an audio interface (JACK): what the user sets for it, in the window's
// settings dialog and in kmx's options alike. Choosing the port name "JACK" in the hardware dialog
// (or `--port jack`) selects this device instead of a serial port; the program's run, its frames
// and its files stay those of the serial device.

#include <string>
#include <string_view>
#include <vector>

namespace kmx::engine {

// The port name that selects the device in software. Matched without regard to case or
// surrounding blanks, so "jack" typed into the port box works too.
inline constexpr std::string_view JackPortName = "JACK";
bool IsJackPort(std::string_view portName);

struct AudioSettings {
    // The JACK ports sine 1 and sine 2 play on (full names, "client:port"). One entry plays both
    // tones mixed on it; empty: the first two physical playback ports.
    std::vector<std::string> OutputPorts;
    // The JACK port that carries the spikes (a discriminator's TTL pulses or an amplifier's
    // signal); empty: the first physical capture port.
    std::string InputPort;
    // In full-scale units; its sign is the polarity (+0.5: a rising edge through half scale, right
    // for TTL pulses; -0.3: a falling edge through -0.3).
    double SpikeThreshold = 0.5;
    // No second spike is taken within this time after one.
    double DeadTimeMs = 1.0;
    // Added to the latencies JACK reports (speaker distance, converters JACK does not know).
    double ExtraDelayMs = 0.0;
    // The level in dB of a full-scale sine.
    double FullScaleDb = 120.0;
    // Where the input is copied to, so the user hears the unit; empty: off.
    std::string MonitorPort;
    // A run records the input as it comes (the signal beside the data file), so that its spikes
    // can be counted again with another threshold.
    bool RecordSignal = true;
    // The input's volts for a full-scale sample and the gain of the amplifier in front of it,
    // when the user knows them (0: not known): the archive then gives the signal in volts at the
    // electrode.
    double VoltsAtFullScale = 0.0;
    double AmplifierGain = 0.0;

    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

}  // namespace kmx::engine
