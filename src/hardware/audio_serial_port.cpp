/*
 * Adapts the software audio device to the serial-port interface. Open builds an AudioDevice,
 * starts the host on its engine, checks the dead time and opens an eventfd, then publishes the
 * device under Lock. Every entry point goes through PumpLocked: writes, reads, waits and the
 * optional pump thread. PumpLocked first turns an engine fault or a dead host into a lost line;
 * otherwise it advances the device and appends its output bytes to Incoming. The eventfd mirrors
 * whether unread bytes remain, so a poller sees the port readable. Close stops the pump thread,
 * then the host, and only then frees the device.
 */
#include "hardware/audio_serial_port.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "common/number_text.h"

namespace kmx::hardware {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The wait's slice: about one period of a small buffer, so the program hears the device late by
// at most this much when no pump thread rings.
constexpr int SliceMs = 1;

}  // namespace

AudioSerialPort::AudioSerialPort(AudioHost& host, engine::AudioSettings settings)
    : AudioSerialPort(host, std::move(settings), Options{}) {}

AudioSerialPort::AudioSerialPort(AudioHost& host, engine::AudioSettings settings, Options options)
    : Host(host), Settings(std::move(settings)), Opts(std::move(options)) {}

AudioSerialPort::~AudioSerialPort() {
    Close();
}

bool AudioSerialPort::Open(const std::string& name) {
    (void)name;
    // Any open device is torn down first, so each Open starts a fresh AudioDevice and clears the
    // last error.
    Close();
    Error = Text();
    auto device = std::make_unique<AudioDevice>(Settings, Opts.Device);
    Text why;
    if (!Host.Start(device->Engine(), Settings, why)) {
        Error =
            why.German().empty() ? Text(KMX_TR("device", "das Audiosystem startet nicht")) : why;
        return false;
    }
    // A dead time below one sample would count every sample of a noisy input over the
    // threshold: the spikes would fill the report queue and lose the run.
    if (const double rate = Host.SampleRate(); FramesOfMs(Settings.DeadTimeMs, rate) < 1) {
        Host.Stop();
        Error = AudioDeadTimeBelowSample.Arg(FormatFixed(Settings.DeadTimeMs, 4))
                    .Arg(FormatFixed(rate, 0));
        return false;
    }
    // The eventfd's counter is the readable flag: Signal writes 1 to raise it and reads it back to
    // lower it, and the nonblocking flag keeps either call from waiting.
    Event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (Event < 0) {
        Host.Stop();
        Error = Text(KMX_TR("device", "das Betriebssystem gibt kein Ereignis-Handle (eventfd)"));
        return false;
    }
    SampleRate = Host.SampleRate();
    // Begin runs before the device is published under Lock and before the pump thread starts, so
    // no other thread sees a device that has not begun.
    device->Begin(SampleRate, Host.LatencyFrames(), Host.LateEventPeriods());
    {
        std::lock_guard guard(Lock);
        Device = std::move(device);
        Incoming.clear();
        ReadPos = 0;
        Signalled = false;
        Lost = false;
        LostWhy = Text();
    }
    if (Opts.PumpThread) {
        Pumping = true;
        Pumper = std::thread([this] { PumpLoop(); });
    }
    return true;
}

void AudioSerialPort::Close() {
    // Without a device there is nothing to stop, and Event is not closed a second time.
    if (!Device) return;
    // The pump thread is joined before Lock is taken, because its loop takes Lock every slice and
    // could not finish while Close held it.
    Pumping = false;
    if (Pumper.joinable()) Pumper.join();
    // The host calls the engine until it has stopped; only then may the device go.
    Host.Stop();
    std::lock_guard guard(Lock);
    Device.reset();
    Incoming.clear();
    ReadPos = 0;
    ::close(Event);
    Event = -1;
    Signalled = false;
    Lost = false;
}

// The baud rate means nothing to this device; the call succeeds only while the port is open.
bool AudioSerialPort::SetBaudRate(std::uint16_t baud) {
    (void)baud;
    return IsOpen();
}

void AudioSerialPort::Signal(bool readable) {
    // Signalled keeps the eventfd counter at 0 or 1, touched only on a change; a failed write
    // leaves Signalled false, so the next pump tries again.
    if (readable == Signalled || Event < 0) return;
    if (readable) {
        const std::uint64_t one = 1;
        if (::write(Event, &one, sizeof one) == sizeof one) Signalled = true;
    } else {
        std::uint64_t count = 0;
        if (::read(Event, &count, sizeof count) == sizeof count) Signalled = false;
    }
}

// The order of the tests sets precedence: with FaultServerGone and FaultReportsLost both set, the
// server's going is reported.
Text EngineFaultText(std::uint32_t faults) {
    if ((faults & FaultServerGone) != 0) return AudioServerGone;
    if ((faults & FaultRateChanged) != 0) return AudioRateChanged;
    if ((faults & FaultFreewheel) != 0) return AudioFreewheel;
    if ((faults & FaultEventsLost) != 0) return AudioEventsLost;
    if ((faults & FaultReportsLost) != 0) return AudioReportsLost;
    return {};
}

Text AudioSerialPort::LineLostReason() const {
    std::lock_guard guard(Lock);
    return LostWhy;
}

void AudioSerialPort::PumpLocked() {
    if (!Device) return;
    if (!Lost) {
        // The engine's own reason first: it knows the server's changes before the host may.
        if (const std::uint32_t faults = Device->Faults(); faults != FaultNone) {
            LostWhy = EngineFaultText(faults);
            Lost = true;
        } else if (!Host.Alive()) {
            LostWhy = Host.LostReason();
            Lost = true;
        }
    }
    if (Lost) {
        // A line that has gone stays readable, as a hung-up terminal does; nothing comes.
        Signal(true);
        return;
    }
    Device->Pump();
    // The buffer is emptied only once every byte has been read, so appending new output never
    // disturbs ReadPos or the order of unread bytes.
    if (ReadPos > 0 && ReadPos == Incoming.size()) {
        Incoming.clear();
        ReadPos = 0;
    }
    Device->TakeOutput(Incoming);
    Signal(ReadPos < Incoming.size());
}

void AudioSerialPort::PumpLoop() {
    while (Pumping) {
        {
            std::lock_guard guard(Lock);
            PumpLocked();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(SliceMs));
    }
}

void AudioSerialPort::WriteByte(std::uint8_t byte) {
    WriteBytes(&byte, 1);
}

void AudioSerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard guard(Lock);
    if (!Device || Lost) return;
    for (std::size_t i = 0; i < count; ++i) Device->Receive(bytes[i]);
    PumpLocked();
}

bool AudioSerialPort::ReadByte(std::uint8_t& byte) {
    std::lock_guard guard(Lock);
    if (!Device || Lost) return false;
    // An empty buffer pumps once, so a caller that only ever calls ReadByte still advances the
    // device.
    if (ReadPos == Incoming.size()) PumpLocked();
    if (ReadPos == Incoming.size()) return false;
    byte = Incoming[ReadPos++];
    Signal(ReadPos < Incoming.size());
    return true;
}

bool AudioSerialPort::WaitReadable(int timeoutMs) {
    // A negative timeout counts as zero: one pump, then false if nothing is there.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        bool gone = true;
        {
            std::lock_guard guard(Lock);
            if (Device) {
                PumpLocked();
                if (!Lost && ReadPos < Incoming.size()) return true;
                gone = Lost;
            }
        }
        const auto now = SteadyClock::now();
        if (now >= deadline) return false;
        if (gone) {
            // Closed or lost: the time is waited out, so a caller's loop never spins.
            std::this_thread::sleep_until(deadline);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd watch{Event, POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(std::clamp<long long>(left, 0, SliceMs)));
    }
}

std::optional<device::AudioPlayback> AudioSerialPort::Playback() const {
    if (!Device) return std::nullopt;
    // SampleRate is the host's rate taken at Open, not asked of the host again.
    return device::AudioPlayback{SampleRate, Settings.FullScaleDb};
}

int AudioSerialPort::Replayed() const {
    std::lock_guard guard(Lock);
    return Device ? Device->Replayed() : 0;
}

}  // namespace kmx::hardware
