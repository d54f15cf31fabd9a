/*
 * Implements the driver-settings seam with the kernel's TIOCGSERIAL and TIOCSSERIAL ioctls, and
 * builds the low-latency request on top of it. RequestLowLatency reads the flag word, sets
 * ASYNC_LOW_LATENCY if it is absent, and reads the settings back to tell Granted from Ignored.
 * RestoreSerialFlags later writes a saved flag word back. Every step goes through the
 * SerialDriverSettings passed in, so a test driver sees the same order of Get and Set calls as the
 * kernel.
 */
#include "platform/serial_driver.h"

#include <sys/ioctl.h>

namespace kmx::platform {

namespace {

class KernelSerialDriver final : public SerialDriverSettings {
public:
    bool Get(int fd, serial_struct& settings) override {
        return ::ioctl(fd, TIOCGSERIAL, &settings) == 0;
    }
    bool Set(int fd, const serial_struct& settings) override {
        // The ioctl gets a local copy, so the caller's const settings are never handed on as a
        // writable pointer.
        serial_struct copy = settings;
        return ::ioctl(fd, TIOCSSERIAL, &copy) == 0;
    }
};

}  // namespace

SerialDriverSettings& SystemSerialDriver() {
    static KernelSerialDriver driver;
    return driver;
}

LowLatencyRequest RequestLowLatency(SerialDriverSettings& driver, int fd) {
    LowLatencyRequest request;
    serial_struct settings{};
    // When Get fails, the outcome stays NotOffered and FlagsBefore stays 0, and nothing is written
    // to the driver.
    if (!driver.Get(fd, settings)) return request;
    request.FlagsBefore = settings.flags;
    if (settings.flags & ASYNC_LOW_LATENCY) {
        request.Outcome = LowLatency::AlreadyOn;
        return request;
    }
    settings.flags |= ASYNC_LOW_LATENCY;
    if (!driver.Set(fd, settings)) {
        request.Outcome = LowLatency::Refused;
        return request;
    }
    serial_struct after{};
    // The read-back separates a driver that kept the flag (Granted) from one that accepted Set but
    // does not show it (Ignored); a failed read-back also counts as Ignored.
    request.Outcome = driver.Get(fd, after) && (after.flags & ASYNC_LOW_LATENCY)
                          ? LowLatency::Granted
                          : LowLatency::Ignored;
    return request;
}

void RestoreSerialFlags(SerialDriverSettings& driver, int fd, int flags) {
    serial_struct settings{};
    // If the settings can no longer be read, the flags are left as they are.
    if (!driver.Get(fd, settings)) return;
    settings.flags = flags;
    driver.Set(fd, settings);
}

const char* LowLatencyText(LowLatency outcome) {
    switch (outcome) {
        case LowLatency::NotOffered:
            return "the driver offers no low-latency setting";
        case LowLatency::AlreadyOn:
            return "low latency was already on";
        case LowLatency::Granted:
            return "low latency on";
        case LowLatency::Ignored:
            return "the driver ignored the low-latency request";
        case LowLatency::Refused:
            return "the driver refused low latency";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an int.
    return "";
}

}  // namespace kmx::platform
