#pragma once
// A ring of samples between exactly one producer (the audio callback) and one consumer (the
// signal's writer thread), lock-free, taken in blocks: one atomic load and one store per block on
// either side. The storage is allocated once, before the producer starts; neither side allocates,
// locks or calls the system afterwards. A full ring takes what fits; the producer decides what
// the rest costs.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

namespace kmx::hardware {

class SampleRing {
public:
    // At least `minimum` samples, rounded up to a power of two.
    explicit SampleRing(std::size_t minimum) {
        while (Capacity < minimum) Capacity *= 2;
        Items = std::make_unique<float[]>(Capacity);
    }
    std::size_t Size() const noexcept { return Capacity; }

    // Producer side: copies as many of the samples as fit; returns how many.
    std::size_t Push(const float* samples, std::size_t count) noexcept {
        const std::size_t tail = Tail.load(std::memory_order_relaxed);
        const std::size_t room = Capacity - (tail - Head.load(std::memory_order_acquire));
        const std::size_t n = std::min(count, room);
        const std::size_t at = tail & (Capacity - 1);
        const std::size_t first = std::min(n, Capacity - at);
        if (samples != nullptr) {
            std::memcpy(&Items[at], samples, first * sizeof(float));
            std::memcpy(&Items[0], samples + first, (n - first) * sizeof(float));
        } else {
            std::fill_n(&Items[at], first, 0.0f);
            std::fill_n(&Items[0], n - first, 0.0f);
        }
        Tail.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer side: up to `count` samples into out; returns how many.
    std::size_t Pop(float* out, std::size_t count) noexcept {
        const std::size_t head = Head.load(std::memory_order_relaxed);
        const std::size_t n = std::min(count, Tail.load(std::memory_order_acquire) - head);
        const std::size_t at = head & (Capacity - 1);
        const std::size_t first = std::min(n, Capacity - at);
        std::memcpy(out, &Items[at], first * sizeof(float));
        std::memcpy(out + first, &Items[0], (n - first) * sizeof(float));
        Head.store(head + n, std::memory_order_release);
        return n;
    }

    // Samples pushed so far (the producer's count; a snapshot from the consumer).
    std::size_t Pushed() const noexcept { return Tail.load(std::memory_order_acquire); }
    std::size_t Popped() const noexcept { return Head.load(std::memory_order_acquire); }

private:
    std::size_t Capacity = 1;
    std::unique_ptr<float[]> Items;
    alignas(64) std::atomic<std::size_t> Head{0};
    alignas(64) std::atomic<std::size_t> Tail{0};
};

}  // namespace kmx::hardware
