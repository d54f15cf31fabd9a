#pragma once
// A fixed-size queue from any number of producer threads to one consumer, lock-free: how the
// audio host's threads (the notification thread, the real-time thread, a shutdown handler) hand
// events to the real-time process. A producer never waits for another; a full queue refuses the
// item. Each cell carries a sequence number that says whose turn it is (a bounded queue after
// D. Vyukov's).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kmx::hardware {

template <typename T, std::size_t Capacity>
class MpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity is a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "items are copied as plain bytes");

public:
    MpscRing() {
        for (std::size_t i = 0; i < Capacity; ++i)
            Cells[i].Turn.store(i, std::memory_order_relaxed);
    }

    // Any thread. False when the queue is full.
    bool TryPush(const T& item) noexcept {
        std::size_t tail = Tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = Cells[tail & (Capacity - 1)];
            const std::size_t turn = cell.Turn.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(turn - tail);
            if (lead == 0) {
                if (Tail.compare_exchange_weak(tail, tail + 1, std::memory_order_relaxed)) {
                    cell.Item = item;
                    cell.Turn.store(tail + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;
            } else {
                tail = Tail.load(std::memory_order_relaxed);
            }
        }
    }

    // The one consumer. False when the queue is empty (or its next item is still being written).
    bool TryPop(T& item) noexcept {
        Cell& cell = Cells[Head & (Capacity - 1)];
        if (cell.Turn.load(std::memory_order_acquire) != Head + 1) return false;
        item = cell.Item;
        cell.Turn.store(Head + Capacity, std::memory_order_release);
        ++Head;
        return true;
    }

private:
    struct Cell {
        std::atomic<std::size_t> Turn{0};
        T Item{};
    };
    std::array<Cell, Capacity> Cells;
    alignas(64) std::atomic<std::size_t> Tail{0};
    alignas(64) std::size_t Head = 0;  // the consumer's only
};

}  // namespace kmx::hardware
