#include "platform/port_by_name.h"

#include "engine/audio_settings.h"

namespace kmx::platform {

bool PortByName::Open(const std::string& name) {
    Serial.Close();
    Audio.Close();
    Active = engine::IsJackPort(name) ? &Audio : &Serial;
    return Active->Open(name);
}

Text PortByName::OpenFailure() const {
    if (!IsAudio()) return Active->OpenFailure();
    const std::string why = AudioError ? AudioError() : std::string();
    if (why.empty()) return KMX_TR("device", "Das Audiogerät (JACK) lässt sich nicht öffnen.");
    return KMX_TR("device", "Das Audiogerät (JACK) lässt sich nicht öffnen: %1").Arg(why);
}

}  // namespace kmx::platform
