#pragma once
// An AudioInterface played by the test: whether a server answers, its ports, and a live input
// that is a fixed shape (quiet, a spike in every 8th column) at a fixed rate. It records every
// monitor start and stop.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio_interface.h"

namespace kmx::testing {

class FakeAudioInterface final : public engine::AudioInterface {
public:
    bool Answers = true;
    std::vector<std::string> Playback = {"system:playback_1", "system:playback_2",
                                         "system:playback_3"};
    std::vector<std::string> Capture = {"system:capture_1", "system:capture_2"};
    // Given by StartMonitor as its reason when set.
    std::string Refusal;
    double Rate = 12.0;
    // The peak of every 8th column (the others stay within ±0.05).
    float Peak = 0.8f;

    std::vector<engine::AudioSettings> Starts;
    int Stops = 0;
    bool Monitoring = false;

    bool ServerAnswers() override { return Answers; }
    std::vector<std::string> PlaybackPorts() override { return Playback; }
    std::vector<std::string> CapturePorts() override { return Capture; }
    bool StartMonitor(const engine::AudioSettings& settings, Text& why) override {
        Starts.push_back(settings);
        why = Refusal;
        Monitoring = Refusal.empty();
        return Monitoring;
    }
    void StopMonitor() override {
        ++Stops;
        Monitoring = false;
    }
    std::size_t RecentInput(float* minMax, std::size_t count) override {
        if (!Monitoring) return 0;
        for (std::size_t i = 0; i < count; ++i) {
            minMax[2 * i] = -0.05f;
            minMax[2 * i + 1] = i % 8 == 0 ? Peak : 0.05f;
        }
        return count;
    }
    double SpikesPerSecond() override { return Monitoring ? Rate : 0.0; }
};

}  // namespace kmx::testing
