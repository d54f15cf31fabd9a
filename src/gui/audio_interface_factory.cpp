/*
 * Supplies the window's audio interface: each call makes a new JACK client object.
 */
#include "gui/audio_interface_factory.h"

#include "platform/jack/jack_audio_interface.h"

namespace kmx::gui {

std::unique_ptr<engine::AudioInterface> MakeAudioInterface() {
    return std::make_unique<platform::JackAudioInterface>();
}

}  // namespace kmx::gui
