#pragma once
#include "common/clock.h"

namespace kmx::platform {

// Days since an arbitrary fixed point, from the system's monotonic clock.
class MonotonicClock final : public Clock {
public:
    double NowDays() override;
};

}  // namespace kmx::platform
