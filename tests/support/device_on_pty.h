#pragma once
// The device model served on a pseudo-terminal from a thread of the test, for tests that put
// the real serial port on the line. Gives the exact frames the device received.

#include <string>
#include <vector>

#include "device/frame.h"
#include "tools/devsim/pty_server.h"

namespace kmx::testing {

class DeviceOnPty {
public:
    explicit DeviceOnPty(hardware::DeviceOptions options = {}) : Device(std::move(options)) {
        Started = Device.Start(Error);
    }

    // False (with Error) when no pseudo-terminal could be made: the test must fail then.
    bool Ok() const { return Started; }
    const std::string& Why() const { return Error; }
    const std::string& Path() const { return Device.Path(); }

    std::vector<hardware::ReceivedFrame> Frames() const { return Device.Frames(); }
    std::vector<device::Frame> FrameBytes() const {
        std::vector<device::Frame> bytes;
        for (const auto& frame : Device.Frames()) bytes.push_back(frame.Bytes);
        return bytes;
    }
    std::vector<int> Channels() const {
        std::vector<int> channels;
        for (const auto& frame : Device.Frames()) channels.push_back(frame.Channel);
        return channels;
    }
    // Waits (with a deadline) until the device has received at least count frames.
    bool WaitForFrames(std::size_t count, int timeoutMs = 5000) const {
        return Device.WaitForFrames(count, timeoutMs);
    }
    // Ends the device: the master side closes, the program sees its line go.
    void Stop() { Device.Stop(); }

private:
    devsim::PtyDevice Device;
    std::string Error;
    bool Started = false;
};

}  // namespace kmx::testing
