#pragma once
#include <cstdint>

namespace kmx {

// The program's one pseudo-random generator: the shuffled order of a plan and the simulated
// responses draw from it. It starts at state 0 with every program start and is never seeded
// from the clock, so the first random order after a start is always the same.
class RandomSource {
public:
    // A number in [0, n): state := state * 134775813 + 1 (mod 2^32), result := state * n / 2^32.
    std::uint32_t Below(std::uint32_t n) {
        State = State * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(State) * n) >> 32);
    }

    std::uint32_t State = 0;
};

}  // namespace kmx
