#pragma once
// The live look at the spike input while the user sets the threshold: the input as display
// columns (each column's minimum and maximum), and the spikes detected in each column. The
// real-time side (Feed) writes, the window's side reads, through a lock-free ring of columns: the
// writer never waits, a reader sees whole columns only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/audio_settings_form.h"
#include "hardware/spike_detector.h"

namespace kmx::platform {

// The spike rule the engine uses too.
using hardware::ThresholdDetector;

class SpikeMonitor {
public:
    static constexpr std::size_t Capacity = 8192;  // columns kept
    static constexpr double ColumnMs = engine::TraceColumnMs;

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
