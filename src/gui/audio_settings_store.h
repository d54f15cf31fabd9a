#pragma once
// The settings of the device in software, kept between sessions (QSettings in the user's
// configuration folder, beside the language).

#include "engine/audio_settings.h"

namespace kmx::gui {

// The settings saved last; the defaults for whatever was never saved, and for a number outside
// its limits (a settings file edited by hand).
engine::AudioSettings LoadAudioSettings();
void SaveAudioSettings(const engine::AudioSettings& settings);

}  // namespace kmx::gui
