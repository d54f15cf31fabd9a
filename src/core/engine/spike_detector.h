#pragma once
// The device in software's spike rule, in one place: the audio engine applies it to the input as
// it comes, the settings dialog's live trace to what it shows, and a recount to the recorded
// signal afterwards, so that the run's own threshold gives the run's own spikes again.
//
// A spike is a crossing of the threshold in its direction (a positive threshold rising through
// it, a negative one falling through it), and none again within the dead time. A signal that
// starts beyond the threshold is no crossing. Real-time safe. Where a spike falls in a
// presentation: its input frame less the presentation's first frame, less the latency of the ports
// and the extra delay, in whole milliseconds; only the presentation's cycle counts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kmx::engine {

class ThresholdDetector {
public:
    void Set(double threshold, std::uint64_t deadFrames) noexcept {
        Threshold = static_cast<float>(threshold);
        DeadFrames = deadFrames;
    }
    float ThresholdValue() const noexcept { return Threshold; }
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
    bool WasAbove = true;  // a signal that starts beyond the threshold is no crossing
};

// The dead time in frames: rounded to the nearest sample.
inline std::uint64_t DeadFramesOf(double deadTimeMs, double sampleRate) {
    return static_cast<std::uint64_t>(
        std::llround(std::max(0.0, deadTimeMs) * sampleRate / 1000.0));
}

// One presentation on the sample clock.
struct PresentationFrames {
    std::uint64_t StartFrame = 0;     // its first sample at the output
    std::uint64_t CycleFrames = 0;    // its cycle
    std::uint64_t LatencyFrames = 0;  // output to input, as the audio system reports it
    double ExtraDelayMs = 0.0;        // what the user adds to it

    friend bool operator==(const PresentationFrames&, const PresentationFrames&) = default;
};

enum class SpikePlace { Before, Inside, After };

struct PlacedSpike {
    SpikePlace Place = SpikePlace::Before;
    int Ms = 0;  // Inside: the millisecond of the response
};

// Where a spike heard at input frame `frame` falls in the presentation.
inline PlacedSpike PlaceSpike(std::uint64_t frame, const PresentationFrames& p, double sampleRate) {
    const double cycleMs = static_cast<double>(p.CycleFrames) * 1000.0 / sampleRate;
    const auto start = static_cast<double>(p.StartFrame + p.LatencyFrames);
    const double ms = (static_cast<double>(frame) - start) * 1000.0 / sampleRate - p.ExtraDelayMs;
    if (ms >= cycleMs) return {SpikePlace::After, 0};
    if (ms < 0.0) return {SpikePlace::Before, 0};
    return {SpikePlace::Inside, static_cast<int>(std::floor(ms))};
}

// The input frames a presentation's response is heard on: [first, end).
inline std::uint64_t ResponseFirstFrame(const PresentationFrames& p, double sampleRate) {
    const double first = static_cast<double>(p.StartFrame + p.LatencyFrames) +
                         std::max(0.0, p.ExtraDelayMs) * sampleRate / 1000.0;
    return static_cast<std::uint64_t>(std::floor(first));
}
inline std::uint64_t ResponseEndFrame(const PresentationFrames& p, double sampleRate) {
    return static_cast<std::uint64_t>(
               std::ceil(static_cast<double>(p.StartFrame + p.LatencyFrames + p.CycleFrames) +
                         std::max(0.0, p.ExtraDelayMs) * sampleRate / 1000.0)) +
           1;
}

// The device counts at most this many spikes in one millisecond (one byte).
inline constexpr int MaxSpikesPerMs = 255;

}  // namespace kmx::engine
