#pragma once
// What the device in software can play: a run through an audio interface first checks every
// point of its plan against the output's sample rate and full scale, and refuses to start,
// naming the first point that does not fit and the limit, rather than play an aliased tone or
// a clipped sum.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/text.h"
#include "device/serial_port.h"
#include "engine/plan.h"
#include "engine/stimulus_commands.h"
#include "engine/workspace.h"

namespace kmx::engine {

// A tone above this share of the sample rate is refused.
inline constexpr double AudioMaxFrequencyShare = 0.45;

// The tone the device plays for a sent frequency value: value / 0.4096 Hz.
double AudioToneFrequencyHz(std::uint16_t frequencyValue);
// The peak amplitude in full-scale units for a sent level value: 10^((L - fullScaleDb) / 20),
// L = 0.75 dB x the level byte; 0 for the off code.
double AudioToneAmplitude(std::uint16_t levelValue, double fullScaleDb);

struct AudioLimitFault {
    enum class Kind { Frequency, Clipping };
    Kind What = Kind::Frequency;
    std::size_t Point = 0;  // 1-based, in the plan's order
    int Sine = 0;           // Frequency: 1 or 2
    double FrequencyHz = 0.0;
    double LimitHz = 0.0;
    double PeakSum = 0.0;  // Clipping: both tones' peaks, in full-scale units
};

// The first point of the plan whose tones do not fit the output: a sounding tone above
// AudioMaxFrequencyShare x the sample rate, or two tones whose peaks add above full scale.
// Frequencies and levels are the values programming sends (calibration included); a level out
// of the attenuator's range fails the point anyway and is not checked.
std::optional<AudioLimitFault> CheckAudioLimits(const Workspace& ws, const PointList& points,
                                                const LevelCorrection& correction,
                                                const device::AudioPlayback& output);

// The refusal, for the user.
Text AudioLimitMessage(const AudioLimitFault& fault);

}  // namespace kmx::engine
