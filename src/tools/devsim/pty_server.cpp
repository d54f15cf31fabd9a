/*
 * Emulates the device on a pseudo-terminal. Open creates the master, keeps a slave open and sets
 * the line to raw mode at 38400 baud. Serve then loops on one thread. It writes whatever output
 * the device model has due, then waits with ppoll until input arrives, the stop descriptor becomes
 * readable or the model's next output is due. It then feeds the bytes it read into the model.
 * Newly decoded frames are copied under FramesMutex and announced on FramesChanged, so other
 * threads can read them with Frames and WaitForFrames. PtyDevice runs Serve on its own thread with
 * its own stop pipe.
 */
#include "tools/devsim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kmx::devsim {

namespace {

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// For example, a frame at 1234.5 ms gives "    1234.500 ms  ", then the three bytes in hex, the
// channel and the value. 96 bytes leave room for all the fields.
std::string FrameLogLine(const hardware::ReceivedFrame& frame) {
    char line[96];
    std::snprintf(line, sizeof line, "%12.3f ms  %02X %02X %02X  channel %2d  value %5u",
                  frame.TimeMs, frame.Bytes[0], frame.Bytes[1], frame.Bytes[2], frame.Channel,
                  static_cast<unsigned>(frame.Value));
    return line;
}

PtyServer::PtyServer(hardware::DeviceOptions options) : Model(std::move(options)) {}

PtyServer::~PtyServer() {
    Close();
}

// Both descriptors are set to -1, so calling Close again, for example from the destructor, closes
// nothing twice.
void PtyServer::Close() {
    if (SlaveHold >= 0) ::close(SlaveHold);
    if (Master >= 0) ::close(Master);
    SlaveHold = Master = -1;
}

// The master is made non-blocking, so a full line makes write return EAGAIN instead of stalling
// the loop.
bool PtyServer::Open(std::string& error) {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master < 0) {
        error = Errno("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (::grantpt(Master) != 0 || ::unlockpt(Master) != 0 ||
        ::ptsname_r(Master, name, sizeof name) != 0) {
        error = Errno("pseudo-terminal");
        return false;
    }
    SlavePath = name;
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);

    // Without an open slave the master reports a hang-up whenever the program has closed the
    // port; holding one keeps the line quiet between the program's opens.
    SlaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (SlaveHold < 0) {
        error = Errno(name);
        return false;
    }
    termios tio{};
    if (::tcgetattr(SlaveHold, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B38400);
        ::cfsetospeed(&tio, B38400);
        ::tcsetattr(SlaveHold, TCSANOW, &tio);
    }
    return true;
}

// Copies only the frames past those already seen, which relies on the model's list only ever
// growing. Waiters are notified only when something was added.
void PtyServer::TakeNewFrames() {
    const auto& frames = Model.Frames();
    std::lock_guard lock(FramesMutex);
    if (FramesSeen.size() == frames.size()) return;
    for (std::size_t i = FramesSeen.size(); i < frames.size(); ++i) {
        FramesSeen.push_back(frames[i]);
        if (Log) std::fprintf(Log, "%s\n", FrameLogLine(frames[i]).c_str());
    }
    if (Log) std::fflush(Log);
    FramesChanged.notify_all();
}

// Bytes that did not fit stay in `pending` with pendingPos marking how much of them is sent. While
// any remain, ppoll also waits for POLLOUT and gets no timeout, so it wakes when the line has
// room, when input arrives or when a stop is requested.
bool PtyServer::Serve(int stopFd, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nowMs = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    std::vector<std::uint8_t> pending;  // due, not yet taken by the line
    std::size_t pendingPos = 0;
    std::uint8_t buffer[4096];
    for (;;) {
        Model.TakeOutput(nowMs(), pending);
        while (pendingPos < pending.size()) {
            const ssize_t n =
                ::write(Master, pending.data() + pendingPos, pending.size() - pendingPos);
            if (n > 0) {
                pendingPos += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                error = Errno("write");
                return false;
            } else {
                break;  // the program's input queue is full: wait for room
            }
        }
        if (pendingPos == pending.size()) {
            pending.clear();
            pendingPos = 0;
        }

        pollfd fds[2] = {{Master, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (!pending.empty()) fds[0].events |= POLLOUT;
        timespec timeout{};
        timespec* wait = nullptr;
        // A timeout is set only if the model has something due and nothing is pending. For
        // example, due at 1250.4 ms with the clock at 1000 ms waits 250.4 ms: tv_sec 0, tv_nsec
        // 250400000. A due time already past gives 0, so the loop goes straight round.
        if (const auto due = Model.NextDueMs(); due && pending.empty()) {
            const double ms = std::max(0.0, *due - nowMs());
            timeout.tv_sec = static_cast<time_t>(ms / 1000.0);
            timeout.tv_nsec = static_cast<long>(std::fmod(ms, 1000.0) * 1e6);
            wait = &timeout;
        }
        const int rc = ::ppoll(fds, 2, wait, nullptr);
        if (rc < 0) {
            if (errno == EINTR) continue;
            error = Errno("ppoll");
            return false;
        }
        // Any event on the stop descriptor ends serving, and it is checked before the line.
        if (fds[1].revents) return true;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(Master, buffer, sizeof buffer);
            if (n > 0) {
                const double at = nowMs();
                for (ssize_t i = 0; i < n; ++i) Model.Receive(buffer[i], at);
                TakeNewFrames();
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                error = Errno("read");
                return false;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No program on the line and none held: do not spin on the hang-up.
            ::poll(nullptr, 0, 10);
        }
    }
}

// Returns a copy taken under the lock, so the caller can use it while Serve keeps appending.
std::vector<hardware::ReceivedFrame> PtyServer::Frames() const {
    std::lock_guard lock(FramesMutex);
    return FramesSeen;
}

// True as soon as at least `count` frames were seen; false if the timeout runs out first.
bool PtyServer::WaitForFrames(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(FramesMutex);
    return FramesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return FramesSeen.size() >= count; });
}

PtyDevice::PtyDevice(hardware::DeviceOptions options) : Server(std::move(options)) {}

PtyDevice::~PtyDevice() {
    Stop();
}

// Opens the line before creating the pipe and thread. Whatever Serve fails with ends up in
// ServeError and is not returned here.
bool PtyDevice::Start(std::string& error) {
    if (!Server.Open(error)) return false;
    if (::pipe2(StopPipe, O_CLOEXEC) != 0) {
        error = Errno("pipe");
        return false;
    }
    Thread = std::thread([this] { Server.Serve(StopPipe[0], ServeError); });
    return true;
}

// The stop byte is retried on EINTR so the thread surely wakes before join. The line and pipe are
// closed whether or not a thread was started.
void PtyDevice::Stop() {
    if (Thread.joinable()) {
        const char stop = 's';
        while (::write(StopPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        Thread.join();
    }
    Server.Close();
    for (int& fd : StopPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace kmx::devsim
