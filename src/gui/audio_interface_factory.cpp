#include "gui/audio_interface_factory.h"

namespace kmx::gui {

namespace {

class NoAudioServer final : public engine::AudioInterface {
public:
    bool ServerAnswers() override { return false; }
    std::vector<std::string> PlaybackPorts() override { return {}; }
    std::vector<std::string> CapturePorts() override { return {}; }
    bool StartMonitor(const engine::AudioSettings&, std::string& why) override {
        why.clear();
        return false;
    }
    void StopMonitor() override {}
    std::size_t RecentInput(float*, std::size_t) override { return 0; }
    double SpikesPerSecond() override { return 0.0; }
};

}  // namespace

std::unique_ptr<engine::AudioInterface> MakeAudioInterface() {
    return std::make_unique<NoAudioServer>();
}

}  // namespace kmx::gui
