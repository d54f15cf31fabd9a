#pragma once
// A fixed-size queue between exactly one producer thread and one consumer thread, lock-free:
// what the real-time audio thread and the device's protocol side hand each other. Neither side
// allocates, locks or calls the system; a full queue refuses the item (the producer decides what
// that costs).

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace kmx::hardware {

template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain bytes");

public:
    // Producer side. False when the queue is full.
    bool TryPush(const T& item) noexcept {
        const std::size_t tail = Tail.load(std::memory_order_relaxed);
        if (tail - Head.load(std::memory_order_acquire) == Capacity) return false;
        Items[tail & (Capacity - 1)] = item;
        Tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when the queue is empty.
    bool TryPop(T& item) noexcept {
        const std::size_t head = Head.load(std::memory_order_relaxed);
        if (head == Tail.load(std::memory_order_acquire)) return false;
        item = Items[head & (Capacity - 1)];
        Head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Either side; a snapshot.
    bool Empty() const noexcept {
        return Head.load(std::memory_order_acquire) == Tail.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> Items{};
    alignas(64) std::atomic<std::size_t> Head{0};
    alignas(64) std::atomic<std::size_t> Tail{0};
};

}  // namespace kmx::hardware
