#pragma once

namespace kmx {

// The device clock's source: a date-and-time value in days with the time of day as fraction.
// Only differences and equality of readings matter, so the real one is monotonic: a daylight-
// saving change or a clock adjustment cannot stretch or cut a wait.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double NowDays() = 0;
};

}  // namespace kmx
