#pragma once
// Where the window gets its view of the audio system (JACK) from: the hardware dialog makes one
// at every showing, to offer the port "JACK" while a server answers and for the settings dialog
// of the device in software; tests hand in a fake.

#include <functional>
#include <memory>

#include "engine/audio_interface.h"

namespace kmx::gui {

using AudioInterfaceFactory = std::function<std::unique_ptr<engine::AudioInterface>()>;

// The audio system of this program: a JACK client that starts no server of its own, so without
// a running server the port list offers no "JACK" (typing it still works) and the settings
// dialog says that no server answers.
std::unique_ptr<engine::AudioInterface> MakeAudioInterface();

}  // namespace kmx::gui
