#pragma once
// What programming a stimulus sends: one command per changed parameter, scaled into the
// hardware's units, in a fixed order; levels as attenuator steps of 0.375 dB.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/stimulus_params.h"
#include "engine/workspace.h"

namespace kmx::engine {

// Level correction in dB for a frequency in Hz (0 when calibration is off or not usable).
using LevelCorrection = std::function<double(double freqHz)>;

struct StimulusCommand {
    int Channel;
    std::uint16_t Value;
    bool operator==(const StimulusCommand&) const = default;
};

// The attenuator takes n = 0..320 steps of 0.375 dB (0 to 120 dB).
inline constexpr std::int64_t MaxLevelSteps = 320;
// Sent for sine 2 at the off amplitude.
inline constexpr std::uint16_t SineOffCode = 0xFFFF;

// The 16-bit value of a frequency in mHz: Round(f / 2500 x 1.024), that is Round(Hz x 0.4096).
std::uint16_t FrequencyValue(double frequency);

// n = Round((correction(f / 1000) + a / 1000) / 0.375), ties to even.
std::int64_t LevelSteps(double amplitude, double frequency, const LevelCorrection& correction);

// The 16-bit value of a level: n div 2 in both bytes; nothing when n is out of range.
std::optional<std::uint16_t> LevelValue(std::int64_t steps);

// The commands hardware-mode programming sends for `point` after `sent`, in order. A level out of
// range is not sent: it counts as a failure (PointFailed, FailedPoints) and the amplitude of
// `working` goes back to its value in `sent`. `working` starts as a copy of point and becomes
// the new SentParams.
std::vector<StimulusCommand> HardwareStimulusCommands(Workspace& ws, const TStimulusParams& point,
                                                      const LevelCorrection& correction,
                                                      TStimulusParams& working);

// Simulation mode: no command, only the range test of both levels (sine 2 only when sine 1 did
// not fail, so a point fails at most once); SentParams := point.
void SimulateStimulusProgramming(Workspace& ws, const TStimulusParams& point,
                                 const LevelCorrection& correction);

}  // namespace kmx::engine
