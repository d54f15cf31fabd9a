#pragma once
// The timing test of the link to the stimulus hardware: command and acknowledgement round trips
// with a harmless command, summed up beside the wire's own minimum, and a plain verdict.
//
// A run waits for one acknowledgement per changed parameter, so the round trip sets the pace of
// a measurement. On the wire a command and its acknowledgement are 3 bytes each way, 1.56 ms at
// 38400 baud; a USB-serial adapter that holds received bytes for its latency timer (16 ms on
// many) makes it ten times that.

#include <functional>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/frame.h"
#include "engine/workspace.h"

namespace kmx::engine {

inline constexpr int DefaultTimingCount = 200;
// The pause of sine 2, set to its default 0: acknowledged like every parameter, plays nothing.
inline constexpr int TimingChannel = device::FirstSine2Channel + 6;
inline constexpr std::uint16_t TimingValue = 0;
// 3 bytes out and 3 back, 10 bits each (start, 8 data, stop), at 38400 baud.
inline constexpr double WireMinimumMs = 6 * 10 * 1000.0 / 38400.0;
// Later than a run's single wait (10 clock units) is late; later than this is lost.
inline constexpr double LateAckMs = 100.0;
inline constexpr double LostAckMs = 1000.0;

struct LinkTiming {
    int Count = 0;                     // commands sent
    std::vector<double> RoundTripsMs;  // of every acknowledgement that came, late ones too
    int Late = 0;                      // came after LateAckMs
    int Lost = 0;                      // none within LostAckMs
    int Stray = 0;                     // came after their command was given up as lost

    // Of RoundTripsMs (0 when it is empty). The median of an even count is the mean of the
    // middle two; the percentiles are the nearest rank.
    double MedianMs = 0.0;
    double MeanMs = 0.0;
    double P95Ms = 0.0;
    double P99Ms = 0.0;
    double MaxMs = 0.0;
};

// Fills the figures from RoundTripsMs.
void Summarise(LinkTiming& timing);

// `count` round trips on an open, tested link, after waiting once (up to 0.1 s) for the
// acknowledgement of the hardware test's stop: each sends the timing command and waits for its
// acknowledgement up to LostAckMs; acknowledgements left over from a lost one are taken before
// the next command and counted as stray. `nowMs` reads a monotonic clock in milliseconds.
// Afterwards the event buffer is empty and SentParams is all -1.0, so the next run programs
// every parameter again whatever the test left in the hardware.
LinkTiming MeasureLinkTiming(Workspace& ws, device::DeviceLink& link, int count,
                             const std::function<double()>& nowMs);

inline constexpr std::string_view LinkOkVerdict = "Verbindung in Ordnung";

// "Verbindung in Ordnung", or what looks wrong: lost or late acknowledgements, a latency timer
// (median 4 ms or more), a slow adapter (median above twice the wire's minimum), round trips
// that scatter so that the slow ones double the mean.
std::string LinkVerdict(const LinkTiming& timing);

}  // namespace kmx::engine
