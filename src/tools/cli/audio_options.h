#pragma once
// The options of kmx run and kmx probe for the device in software (--port jack), read into the
// settings record the window's settings dialog fills too.

#include <string>
#include <string_view>

#include "engine/audio_settings.h"
#include "engine/audio_settings_form.h"

namespace kmx::cli {

// True for --jack-out, --jack-in, --spike-threshold, --dead-time, --extra-delay, --full-scale-db,
// --record-signal, --volts-full-scale and --amplifier-gain.
bool IsAudioOption(std::string_view name);

// Sets the option's field of `settings` from its value. Returns what is wrong with the value
// (a line for the user, naming the option), or nothing when it was taken.
std::string SetAudioOption(std::string_view name, const std::string& value,
                           engine::AudioSettings& settings);

// Limits of the values (inclusive).
inline constexpr double MaxDeadTimeMs = 1000.0;
inline constexpr double MaxExtraDelayMs = 1000.0;
inline constexpr double MinFullScaleDb = 60.0;
inline constexpr double MaxFullScaleDb = 200.0;
using engine::MaxAmplifierGain;
using engine::MaxVoltsAtFullScale;

}  // namespace kmx::cli
