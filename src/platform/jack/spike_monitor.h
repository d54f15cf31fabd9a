#pragma once
// The live look at the spike input while the user sets the threshold: the input as display
// columns (each column's minimum and maximum), and the spikes detected in each column. The
// real-time side (Feed) writes, the window's side reads, through a lock-free ring of columns: the
// writer never waits, a reader sees whole columns only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kmx::platform {

// A crossing of the threshold in its direction (a positive threshold rising through it, a
// negative one falling through it), and none again within the dead time.
class ThresholdDetector {
public:
    void Set(double threshold, std::uint32_t deadFrames) {
        Threshold = static_cast<float>(threshold);
        DeadFrames = deadFrames;
    }
    // True when the sample is a spike.
    bool Feed(float sample) noexcept {
        const float signed_ = Threshold >= 0.0f ? sample : -sample;
        const float level = Threshold >= 0.0f ? Threshold : -Threshold;
        const bool above = signed_ >= level;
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
    std::uint32_t DeadFrames = 0;
    std::uint32_t Dead = 0;
    bool WasAbove = true;  // a signal that starts high is no crossing
};

class SpikeMonitor {
public:
    static constexpr std::size_t Capacity = 8192;  // columns kept
    static constexpr double ColumnMs = 1.0;

    explicit SpikeMonitor(double sampleRate);

    // Real-time side: threshold and dead time are taken at the next call after SetDetector.
    void Feed(const float* samples, std::uint32_t frames) noexcept;
    void SetDetector(double threshold, double deadTimeMs);

    // Reader side: see AudioInterface::RecentInput and SpikesPerSecond.
    std::size_t Recent(float* minMax, std::size_t count) const;
    double SpikesPerSecond() const;

private:
    static std::uint64_t Pack(float low, float high, std::uint32_t spikes);

    double Rate;
    std::uint32_t FramesPerColumn;
    std::unique_ptr<std::atomic<std::uint64_t>[]> Columns;  // low, high as 16-bit, spikes
    std::atomic<std::uint64_t> Written{0};                  // columns completed
    std::atomic<double> WantedThreshold{0.5};
    std::atomic<double> WantedDeadMs{1.0};
    std::atomic<std::uint32_t> Changes{0};

    // Real-time side only.
    ThresholdDetector Detector;
    std::uint32_t SeenChanges = ~0u;
    std::uint32_t InColumn = 0;
    float Low = 0.0f, High = 0.0f;
    std::uint32_t Spikes = 0;
};

}  // namespace kmx::platform
