#pragma once
// What "Lautsprecher einmessen" remembers between sessions (QSettings, beside the audio
// settings): the microphone's port and level, the calibrator and the sweep.

#include "calibration/speaker_form.h"

namespace kmx::gui {

calibration::SpeakerCalibrationSettings LoadSpeakerSettings();
void SaveSpeakerSettings(const calibration::SpeakerCalibrationSettings& settings);

}  // namespace kmx::gui
