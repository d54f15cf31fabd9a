/*
 * Turns real-time input into display columns, each a minimum, a maximum and a spike count packed
 * into one atomic 64-bit slot of a ring. Feed picks up detector settings through a change counter,
 * then fills the ring. Recent and SpikesPerSecond read only completed columns.
 */
#include "platform/jack/spike_monitor.h"

#include <algorithm>
#include <cmath>

namespace kmx::platform {

namespace {

// A level of -2..2 full scale in 16 bits (the display needs no more).
std::uint64_t Level16(float value) {
    const float clamped = std::clamp(value, -2.0f, 2.0f);
    // Maps -2..2 onto 0..65535: -2 gives 0, 2 gives 65535, and 0 gives lround(32767.5) = 32768.
    return static_cast<std::uint64_t>(std::lround((clamped + 2.0f) * (65535.0f / 4.0f)));
}

float LevelOf(std::uint64_t bits) {
    return static_cast<float>(bits & 0xFFFF) * (4.0f / 65535.0f) - 2.0f;
}

}  // namespace

// At least one frame per column, so a tiny rate never yields zero, which ++InColumn ==
// FramesPerColumn would never match.
SpikeMonitor::SpikeMonitor(double sampleRate)
    : Rate(sampleRate),
      FramesPerColumn(std::max<std::uint32_t>(
          1, static_cast<std::uint32_t>(std::lround(sampleRate * ColumnMs / 1000.0)))),
      Columns(new std::atomic<std::uint64_t>[Capacity]) {
    for (std::size_t i = 0; i < Capacity; ++i) Columns[i].store(0, std::memory_order_relaxed);
}

std::uint64_t SpikeMonitor::Pack(float low, float high, std::uint32_t spikes) {
    return Level16(low) | Level16(high) << 16 | static_cast<std::uint64_t>(spikes) << 32;
}

void SpikeMonitor::SetDetector(double threshold, double deadTimeMs) {
    WantedThreshold.store(threshold, std::memory_order_relaxed);
    WantedDeadMs.store(deadTimeMs, std::memory_order_relaxed);
    // Released after both stores, so the acquire in Feed sees both new values together.
    Changes.fetch_add(1, std::memory_order_release);
}

void SpikeMonitor::Feed(const float* samples, std::uint32_t frames) noexcept {
    // SeenChanges starts at ~0u, so the first Feed sets the detector from the defaults; a negative
    // dead time becomes zero frames.
    if (const std::uint32_t changes = Changes.load(std::memory_order_acquire);
        changes != SeenChanges) {
        SeenChanges = changes;
        const double deadFrames = WantedDeadMs.load(std::memory_order_relaxed) * Rate / 1000.0;
        Detector.Set(WantedThreshold.load(std::memory_order_relaxed),
                     static_cast<std::uint32_t>(std::lround(std::max(0.0, deadFrames))));
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float s = samples != nullptr ? samples[i] : 0.0f;
        // The first sample of a column resets both extremes.
        if (InColumn == 0) Low = High = s;
        Low = std::min(Low, s);
        High = std::max(High, s);
        if (Detector.Feed(s)) ++Spikes;
        if (++InColumn == FramesPerColumn) {
            const std::uint64_t n = Written.load(std::memory_order_relaxed);
            Columns[n % Capacity].store(Pack(Low, High, Spikes), std::memory_order_relaxed);
            // The column is stored before Written advances with release, so a reader acquiring
            // Written finds every column below it whole.
            Written.store(n + 1, std::memory_order_release);
            InColumn = 0;
            Spikes = 0;
        }
    }
}

std::size_t SpikeMonitor::Recent(float* minMax, std::size_t count) const {
    const std::uint64_t n = Written.load(std::memory_order_acquire);
    // The oldest columns of the ring may be overwritten while they are read: half of it is kept
    // out of reach.
    count = std::min<std::size_t>({count, static_cast<std::size_t>(n), Capacity / 2});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits =
            Columns[(n - count + i) % Capacity].load(std::memory_order_relaxed);
        minMax[2 * i] = LevelOf(bits);
        minMax[2 * i + 1] = LevelOf(bits >> 16);
    }
    return count;
}

double SpikeMonitor::SpikesPerSecond() const {
    const std::uint64_t n = Written.load(std::memory_order_acquire);
    const auto perSecond = static_cast<std::uint64_t>(std::lround(1000.0 / ColumnMs));
    // Sums one second's worth of columns, or all when fewer exist, and scales by the time they
    // cover.
    const std::uint64_t count = std::min<std::uint64_t>(n, perSecond);
    if (count == 0) return 0.0;
    std::uint64_t spikes = 0;
    for (std::uint64_t i = n - count; i < n; ++i)
        spikes += Columns[i % Capacity].load(std::memory_order_relaxed) >> 32;
    return static_cast<double>(spikes) * 1000.0 / (static_cast<double>(count) * ColumnMs);
}

}  // namespace kmx::platform
