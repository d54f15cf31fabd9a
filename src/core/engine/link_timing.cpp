#include "engine/link_timing.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"

namespace kmx::engine {

namespace {

// The round trip of a latency timer: the adapter hands bytes on only every few ms.
constexpr double LatencyTimerFromMs = 4.0;
// Round trips that scatter: the slow ones double what a command costs on average. A few slow
// ones, as a busy computer gives, cost a run nothing worth naming.
constexpr double ScatterFactor = 2.0;

double NearestRank(const std::vector<double>& sorted, double fraction) {
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::string Ms(double ms) {
    return FormatFixed(ms, 2) + " ms";
}

}  // namespace

void Summarise(LinkTiming& timing) {
    std::vector<double> sorted = timing.RoundTripsMs;
    if (sorted.empty()) {
        timing.MedianMs = timing.MeanMs = timing.P95Ms = timing.P99Ms = timing.MaxMs = 0.0;
        return;
    }
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    timing.MedianMs = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    timing.P95Ms = NearestRank(sorted, 0.95);
    timing.P99Ms = NearestRank(sorted, 0.99);
    timing.MaxMs = sorted.back();
    double sum = 0.0;
    for (double ms : sorted) sum += ms;
    timing.MeanMs = sum / static_cast<double>(n);
}

LinkTiming MeasureLinkTiming(Workspace& ws, device::DeviceLink& link, int count,
                             const std::function<double()>& nowMs) {
    LinkTiming timing;
    link.ClearEvents();
    for (int i = 0; i < count; ++i) {
        // An acknowledgement still arriving for a command given up as lost must not be taken
        // for this one's.
        link.SerTimerTimer();
        while (link.TakeEvent(device::ChannelAck) >= 0) ++timing.Stray;

        const double sentMs = nowMs();
        link.SendCommand(TimingChannel, TimingValue);
        ++timing.Count;
        bool answered = false;
        while (!answered && nowMs() - sentMs < LostAckMs)
            answered = link.WaitForEvent(device::ChannelAck).has_value();
        const double tookMs = nowMs() - sentMs;
        if (!answered) {
            ++timing.Lost;
            continue;
        }
        timing.RoundTripsMs.push_back(tookMs);
        if (tookMs > LateAckMs) ++timing.Late;
    }
    link.SerTimerTimer();
    while (link.TakeEvent(device::ChannelAck) >= 0) ++timing.Stray;
    link.ClearEvents();
    // The hardware now holds a pause the workspace does not know of.
    ws.SentParams = UnknownParams();
    Summarise(timing);
    return timing;
}

std::string LinkVerdict(const LinkTiming& timing) {
    std::vector<std::string> problems;
    if (timing.Lost > 0)
        problems.push_back(std::to_string(timing.Lost) + " von " + std::to_string(timing.Count) +
                           " Quittungen verloren (keine innerhalb " + FloatToDotStr(LostAckMs) +
                           " ms)");
    if (const int late = timing.Late + timing.Stray; late > 0)
        problems.push_back(std::to_string(late) + (late == 1 ? " Quittung" : " Quittungen") +
                           " verspätet (über " + FloatToDotStr(LateAckMs) + " ms)");
    if (!timing.RoundTripsMs.empty()) {
        const std::string slow =
            "Quittungen brauchen im Median " + Ms(timing.MedianMs) + " statt " + Ms(WireMinimumMs);
        if (timing.MedianMs >= LatencyTimerFromMs)
            problems.push_back(slow +
                               ": der Latenz-Timer des USB-Seriell-Adapters hält die Bytes "
                               "zurück (latency_timer auf 1 ms setzen)");
        else if (timing.MedianMs > 2.0 * WireMinimumMs)
            problems.push_back(slow + ": langsamer Adapter");
        if (timing.MeanMs > ScatterFactor * std::max(timing.MedianMs, WireMinimumMs))
            problems.push_back("unregelmäßige Antwortzeiten (im Mittel " + Ms(timing.MeanMs) +
                               ", Median " + Ms(timing.MedianMs) + ", 99 % bis " +
                               Ms(timing.P99Ms) + ")");
    }
    if (problems.empty()) return std::string(LinkOkVerdict);
    std::string verdict;
    for (const auto& problem : problems) verdict += (verdict.empty() ? "" : "; ") + problem;
    return verdict;
}

}  // namespace kmx::engine
