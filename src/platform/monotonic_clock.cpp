/*
 * Reads the steady clock as fractional days since its epoch, unaffected by wall-clock changes.
 */
#include "platform/monotonic_clock.h"

#include <chrono>

namespace kmx::platform {

double MonotonicClock::NowDays() {
    using Days = std::chrono::duration<double, std::ratio<86400>>;
    return std::chrono::duration_cast<Days>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace kmx::platform
