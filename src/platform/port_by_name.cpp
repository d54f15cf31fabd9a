/*
 * Routes Open to the audio or serial port by name, closing both first, and words the audio port's
 * failures.
 */
#include "platform/port_by_name.h"

#include "engine/audio_settings.h"
#include "engine/hardware_test.h"

namespace kmx::platform {

bool PortByName::Open(const std::string& name) {
    Serial.Close();
    Audio.Close();
    Active = engine::IsJackPort(name) ? &Audio : &Serial;
    return Active->Open(name);
}

Text PortByName::OpenFailure() const {
    if (!IsAudio()) return Active->OpenFailure();
    const Text why = AudioError ? AudioError() : Text();
    // An empty German text means no reason is known, so the plain message is used.
    if (why.German().empty()) return engine::AudioDeviceClosedMessage;
    return engine::AudioDeviceClosedBecauseMessage.Arg(why);
}

}  // namespace kmx::platform
