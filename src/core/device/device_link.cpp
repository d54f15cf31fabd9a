#include "device/device_link.h"

#include <algorithm>
#include <cmath>

#include "device/frame.h"

namespace kmx::device {

namespace {
constexpr double MsPerDay = 24.0 * 3600.0 * 1000.0;
}  // namespace

DeviceLink::DeviceLink(SerialPort& port, Clock& clock, EventBuffer& events)
    : Port(port), TheClock(clock), Events(events) {}

void DeviceLink::SendCommand(int channel, std::uint16_t value) {
    const Frame frame = EncodeCommand(channel, value);
    Port.WriteBytes(frame.data(), frame.size());
}

std::size_t DeviceLink::SerTimerTimer() {
    if (!Port.IsOpen()) return 0;
    std::size_t count = 0;
    std::uint8_t byte = 0;
    while (Port.ReadByte(byte)) {
        ++count;
        // Frames are taken by position. Only a header byte (top bit set) where a data byte
        // belongs starts the frame anew: a byte lost or added on the line then costs the frame
        // it hit, not every frame after it.
        if (RxState != 0 && (byte & 0x80)) RxState = 0;
        switch (RxState) {
            case 0:
                RxHeader = byte;
                RxState = 1;
                break;
            case 1:
                RxHigh = byte;
                RxState = 2;
                break;
            default: {
                RxLow = byte;
                RxState = 0;
                const FrameContent event = DecodeEvent(RxHeader, RxHigh, RxLow);
                StoreEvent(event.Channel, event.Value);
                break;
            }
        }
    }
    // No event can come before the rest of the frame under way (or a whole frame) is there; none
    // that a wait is for before the frame after one of another channel.
    int needed = 3 - RxState;
    if (RxState != 0 && Awaited >= 0) {
        const int coming = DecodeEvent(RxHeader, 0, 0).Channel;
        if (coming != Awaited && coming != AlsoAwaited) needed += 3;
    }
    Port.SetWakeCount(needed);
    return count;
}

std::int32_t DeviceLink::TakeEvent(int channel) {
    const int slot = Events.FirstSlot(channel);
    if (slot < 0) return -1;
    return Events.Free(slot).EventValue;
}

std::optional<TimedEvent> DeviceLink::TakeEventWithTime(int channel) {
    const int slot = Events.FirstSlot(channel);
    if (slot < 0) return std::nullopt;
    const TDeviceEvent event = Events.Free(slot);
    return TimedEvent{event.EventValue, event.Stamp};
}

std::optional<TimedEvent> DeviceLink::TakeEventUpTo(int channel, double limit) {
    const int slot = Events.FirstSlotUpTo(channel, limit);
    if (slot < 0) return std::nullopt;
    const TDeviceEvent event = Events.Free(slot);
    return TimedEvent{event.EventValue, event.Stamp};
}

template <typename Count, typename Take>
auto DeviceLink::Wait(int channel, Count count, Take take) -> decltype(take()) {
    const double start = ClockNow();
    Awaited = channel;
    for (;;) {
        if (count() > 0) break;
        const double elapsed = ClockNow() - start;
        if (elapsed >= WaitTimeoutUnits) break;
        const bool decoded = SerTimerTimer() > 0;
        if (decoded && count() > 0) break;
        // The port has been read empty: sleep on it until the rest of a frame comes, the time is
        // up, or the idle hook is due. 1 unit = 10 ms.
        const double remainingMs = (WaitTimeoutUnits - elapsed) * 10.0;
        const int sliceMs =
            static_cast<int>(std::clamp(std::ceil(remainingMs), 1.0, double{IdleHookIntervalMs}));
        Port.WaitReadable(sliceMs);
        if (IdleHook) {
            // After a sleep on a quiet line; while bytes keep coming, every IdleHookIntervalMs,
            // so that a chattering device cannot lock the window.
            const double nowDays = TheClock.NowDays();
            if (!decoded || (nowDays - LastHookDays) * MsPerDay >= IdleHookIntervalMs) {
                LastHookDays = nowDays;
                IdleHook();
            }
        }
    }
    Awaited = -1;
    return take();
}

std::optional<std::uint16_t> DeviceLink::WaitForEvent(int channel) {
    return Wait(
        channel, [&] { return CountEvents(channel); },
        [&]() -> std::optional<std::uint16_t> {
            const std::int32_t value = TakeEvent(channel);
            if (value < 0) return std::nullopt;
            return static_cast<std::uint16_t>(value);
        });
}

std::optional<TimedEvent> DeviceLink::WaitForEventWithTime(int channel) {
    return Wait(
        channel, [&] { return CountEvents(channel); }, [&] { return TakeEventWithTime(channel); });
}

std::optional<TimedEvent> DeviceLink::WaitForEventUpTo(int channel, double limit) {
    return Wait(
        channel, [&] { return CountEventsUpTo(channel, limit); },
        [&] { return TakeEventUpTo(channel, limit); });
}

std::optional<TimedEvent> DeviceLink::WaitForEventBefore(int channel, int before) {
    // The port wakes the wait for a frame of either channel.
    AlsoAwaited = before;
    auto event = Wait(
        channel, [&] { return CountEvents(channel) + CountEvents(before); },
        [&]() -> std::optional<TimedEvent> {
            if (const std::optional<double> end = Events.EarliestStamp(before))
                return TakeEventUpTo(channel, *end);
            return TakeEventWithTime(channel);
        });
    AlsoAwaited = -1;
    return event;
}

double DeviceLink::ClockNow() {
    const double reading = TheClock.NowDays() * UnitsPerDay + SubTick;
    SubTick += 0.001;
    return reading;
}

double DeviceLink::EventTimeStamp() {
    const double now = TheClock.NowDays();
    if (now == LastNow)
        SubTick += 0.0001;
    else
        SubTick = 0.0;
    LastNow = now;
    double stamp = now * UnitsPerDay + SubTick;
    // A clock finer than the sub-tick moves on by less than the sub-tick gathered so far (clock
    // readings add to it too): the stamp would fall back behind an event that came before, and
    // the response collection, which splits responses by stamp, would give a later event to an
    // earlier point. Arrival order is kept.
    if (stamp <= LastStamp) stamp = std::max(LastStamp + 0.0001, std::nextafter(LastStamp, 1e300));
    LastStamp = stamp;
    return stamp;
}

void DeviceLink::StoreEvent(int channel, std::uint16_t value) {
    if (Events.Full()) {
        Events.Clear();
        SendCommand(ChannelStop, 0);
        return;
    }
    if (channel > HighestEventChannel || channel < 0) SendCommand(ChannelStop, 0);
    Events.Store(channel, value, EventTimeStamp());
}

}  // namespace kmx::device
