#pragma once
// The spike rule, one for the engine and the settings dialog's live trace: a crossing of the
// threshold in its direction (a positive threshold rising through it, a negative one falling
// through it), and none again within the dead time. A signal that starts beyond the threshold
// is no crossing. Real-time safe.

#include <cstdint>

namespace kmx::hardware {

class ThresholdDetector {
public:
    void Set(double threshold, std::uint64_t deadFrames) noexcept {
        Threshold = static_cast<float>(threshold);
        DeadFrames = deadFrames;
    }
    // True when the sample is a spike.
    bool Feed(float sample) noexcept {
        const bool above = Threshold >= 0.0f ? sample >= Threshold : sample <= Threshold;
        bool spike = false;
        if (Dead > 0) --Dead;
        if (above && !WasAbove && Dead == 0) {
            spike = true;
            Dead = DeadFrames;
        }
        WasAbove = above;
        return spike;
    }

private:
    float Threshold = 0.5f;
    std::uint64_t DeadFrames = 0;
    std::uint64_t Dead = 0;
    bool WasAbove = true;
};

}  // namespace kmx::hardware
