#pragma once
// The program's side of the frame protocol: commands out, the decoder that turns received bytes
// into events, the event buffer's counting and taking, the waits of a run, and the clock that
// stamps the events.
//
// Clock units are 1/100 s. A wait gives up after 10 units (0.1 s); callers that must have the
// event repeat it while the run flag is set, the hardware test waits once. A wait does not spin:
// once the port is read empty it blocks on the port until more comes or the time is up (the port
// may wait for the rest of a frame, see SerialPort::SetWakeCount), and it calls the idle hook at
// least every IdleHookIntervalMs so that the window can keep its stop box and repaints alive.
//
// Only the window's thread uses a DeviceLink; nothing here locks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "device/event_buffer.h"
#include "device/serial_port.h"

namespace kmx::device {

inline constexpr double WaitTimeoutUnits = 10.0;  // 0.1 s
inline constexpr int IdleHookIntervalMs = 15;
inline constexpr double UnitsPerDay = 24.0 * 3600.0 * 100.0;

struct TimedEvent {
    std::uint16_t Value = 0;
    double Stamp = 0.0;  // clock units
    bool operator==(const TimedEvent&) const = default;
};

class DeviceLink {
public:
    DeviceLink(SerialPort& port, Clock& clock, EventBuffer& events);

    // Writes the three bytes of a command frame (nothing when the port is closed).
    void SendCommand(int channel, std::uint16_t value);

    // Decodes every byte received so far and stores the events. A frame may be completed
    // across calls. A header byte arriving inside a frame drops the unfinished frame and starts
    // a new one, so a lost or extra byte costs one event instead of shifting all that follow.
    // Returns the number of bytes read (0 also when the port is closed). The window calls it
    // whenever the port's descriptor becomes readable. The port is then told how many bytes the
    // next event needs at the least (the rest of the frame under way, else three), so that
    // neither a wait nor the window wakes for every single byte. While a wait is for one channel
    // and the frame under way is of another, that frame alone is of no use to the wait: the
    // port is told to wait for the frame after it as well, which ends the wait no later than if
    // that next frame is the one waited for.
    std::size_t SerTimerTimer();

    // The decoder starts a new frame with the next byte (done after every open of the port).
    void ResetDecoder() { RxState = 0; }
    int DecoderState() const { return RxState; }

    void ClearEvents() { Events.Clear(); }
    int CountEvents(int channel) const { return Events.Count(channel); }
    int CountEventsUpTo(int channel, double limit) const {
        return Events.CountUpTo(channel, limit);
    }

    // The value (0..65535) of the channel's first event, which is freed; -1 when there is none.
    std::int32_t TakeEvent(int channel);
    // As TakeEvent, with the event's stamp; nothing when there is none.
    std::optional<TimedEvent> TakeEventWithTime(int channel);
    // As TakeEventWithTime, among the events stamped no later than the limit.
    std::optional<TimedEvent> TakeEventUpTo(int channel, double limit);

    // Wait up to 10 clock units for an event of the channel (stamped no later than the limit),
    // decoding what arrives meanwhile, then take the first one. Nothing when the time ran out.
    std::optional<std::uint16_t> WaitForEvent(int channel);
    std::optional<TimedEvent> WaitForEventWithTime(int channel);
    std::optional<TimedEvent> WaitForEventUpTo(int channel, double limit);
    // As WaitForEventWithTime, but only for an event that arrived before every event of `before`
    // there is: the wait ends with nothing as soon as such an event is there and none of the
    // channel came before it. A response's spikes end with its window's end; a wait for them that
    // outlasts the window's end must not take the next point's first spike.
    std::optional<TimedEvent> WaitForEventBefore(int channel, int before);

    // The clock reading for time-outs. Every reading advances the clock by 0.001 units, so that
    // a wait ends even if the clock's source does not move between readings.
    double ClockNow();
    // The clock's source itself, read without touching the link's state (the run paces its
    // online plot by it, in simulation too).
    Clock& TimeSource() { return TheClock; }
    // The port the link works on (a run asks it whether it plays through an audio interface).
    const SerialPort& Line() const { return Port; }
    // The stamp of an event being stored. Events stored within one tick of the clock's source
    // get stamps 0.0001 units apart, so stamps of successive events always increase.
    double EventTimeStamp();

    // Stores a received event. A full buffer is emptied and stop is sent (the event is lost); an
    // event on a channel above 11 is a sign of trouble: stop is sent and the event is stored.
    void StoreEvent(int channel, std::uint16_t value);

    // Called at least every IdleHookIntervalMs while a wait blocks (the window pumps its event
    // loop there). It must not start another wait.
    void SetIdleHook(std::function<void()> hook) { IdleHook = std::move(hook); }

private:
    template <typename Count, typename Take>
    auto Wait(int channel, Count count, Take take) -> decltype(take());

    SerialPort& Port;
    Clock& TheClock;
    EventBuffer& Events;
    std::function<void()> IdleHook;
    double LastHookDays = 0.0;

    // The channel a wait is for; -1 outside waits.
    int Awaited = -1;
    // A second channel whose event also ends the wait (the window's end, for a spike wait).
    int AlsoAwaited = -1;

    // Decoder state: a frame may be completed across two polls.
    int RxState = 0;
    std::uint8_t RxHeader = 0;
    std::uint8_t RxHigh = 0;
    std::uint8_t RxLow = 0;

    // Clock state, shared by ClockNow and EventTimeStamp.
    double SubTick = 0.0;
    double LastNow = 0.0;
    double LastStamp = -1.0;  // the last event's stamp: stamps follow the order of arrival
};

}  // namespace kmx::device
