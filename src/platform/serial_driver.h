#pragma once
// The serial driver's own settings of an open port (TIOCGSERIAL / TIOCSSERIAL), and the request
// for low latency made on every open.
//
// Many USB-serial chips (FTDI and others) hold received bytes for up to 16 ms before handing
// them on, so every command of a run waits 16 ms for an acknowledgement that is on the wire
// after 1.6 ms. Where the driver offers it, ASYNC_LOW_LATENCY makes it hand bytes on at once
// (ftdi_sio sets its latency timer to 1 ms). A pseudo-terminal, an on-board port or a USB-CDC
// adapter has no such setting; the request is then simply not made, and the open goes on.

#include <linux/serial.h>

namespace kmx::platform {

// The seam: the real one makes the two ioctls, tests play a driver that offers, refuses or
// ignores the setting.
class SerialDriverSettings {
public:
    virtual ~SerialDriverSettings() = default;
    virtual bool Get(int fd, serial_struct& settings) = 0;
    virtual bool Set(int fd, const serial_struct& settings) = 0;
};

// The kernel's driver settings.
SerialDriverSettings& SystemSerialDriver();

enum class LowLatency {
    NotOffered,  // the driver has no such settings (TIOCGSERIAL fails)
    AlreadyOn,   // someone (setserial, a udev rule) has already set it
    Granted,     // set by this open, and reads back as set
    Ignored,     // the driver took the request but does not show the flag afterwards
    Refused,     // the driver refused the change (no permission, not supported)
};

// What the request gives. `flagsBefore` is the driver's flag word before the change, to be put
// back on close when `Outcome` is Granted.
struct LowLatencyRequest {
    LowLatency Outcome = LowLatency::NotOffered;
    int FlagsBefore = 0;
};

// Reads the settings; when the flag is not set yet, sets it (one request, the other settings
// as read) and reads them back. Never fails: the outcome only says what the driver did.
LowLatencyRequest RequestLowLatency(SerialDriverSettings& driver, int fd);

// Puts the flag word back as it was before the request.
void RestoreSerialFlags(SerialDriverSettings& driver, int fd, int flags);

// A short English description of the outcome, for diagnostics.
const char* LowLatencyText(LowLatency outcome);

}  // namespace kmx::platform
