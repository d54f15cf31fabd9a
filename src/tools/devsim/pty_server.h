#pragma once
// Serves the device model on a pseudo-terminal: the program opens the slave side like a serial
// port, the server talks through the master side, on the real clock.

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardware/device_model.h"

namespace kmx::devsim {

class PtyServer {
public:
    explicit PtyServer(hardware::DeviceOptions options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal (raw, so that nothing is echoed or translated before the
    // program sets its line format). False with a reason on failure.
    bool Open(std::string& error);
    // The slave's device path, to be opened as the serial port.
    const std::string& Path() const { return SlavePath; }
    // Every frame received is also written here, one line each, flushed (nullptr: none).
    void SetLog(std::FILE* log) { Log = log; }

    // Closes both sides: a program that still has the port open sees its line go.
    void Close();

    // Serves until stopFd becomes readable. False with a reason on an error of the line.
    bool Serve(int stopFd, std::string& error);

    // The points the device has begun to play; read it once Serve has returned.
    int PointsPlayed() const { return Model.PointsStarted(); }

    // The frames received so far (safe from any thread).
    std::vector<hardware::ReceivedFrame> Frames() const;
    // Waits until at least count frames have been received or timeoutMs have passed.
    bool WaitForFrames(std::size_t count, int timeoutMs) const;

private:
    void TakeNewFrames();

    hardware::DeviceModel Model;
    int Master = -1;
    int SlaveHold = -1;  // keeps the line up while the program has the port closed
    std::string SlavePath;
    std::FILE* Log = nullptr;

    mutable std::mutex FramesMutex;
    mutable std::condition_variable FramesChanged;
    std::vector<hardware::ReceivedFrame> FramesSeen;
};

// A PtyServer on its own thread (tests and benchmarks): started by Start, ended by Stop or the
// destructor.
class PtyDevice {
public:
    explicit PtyDevice(hardware::DeviceOptions options);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool Start(std::string& error);
    // Ends the thread and closes the pseudo-terminal.
    void Stop();
    const std::string& Path() const { return Server.Path(); }
    std::vector<hardware::ReceivedFrame> Frames() const { return Server.Frames(); }
    bool WaitForFrames(std::size_t count, int timeoutMs) const {
        return Server.WaitForFrames(count, timeoutMs);
    }

private:
    PtyServer Server;
    int StopPipe[2] = {-1, -1};
    std::thread Thread;
    std::string ServeError;
};

// One line of the frame log: time in ms, the three bytes, channel and value.
std::string FrameLogLine(const hardware::ReceivedFrame& frame);

}  // namespace kmx::devsim
