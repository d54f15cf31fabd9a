/*
 * Parses response texts made of ";"-separated "time,count" pairs and draws them as a raster: one
 * row per response, each with a ticked time axis, a count axis and a red vertical line per pair.
 * ForEachPair is the one parser behind ReadSpikePairs, MaxSpikeTime, MaxPairCount and DrawTiming,
 * so all of them read a malformed pair the same way. InitialXMaximum and ReadXMaximum supply the X
 * maximum that DrawTiming scales times by, and TimingWindowHeight sizes the window from the row
 * count. DrawTiming draws the recorded signal first and then the title and each row on top of it.
 */
#include "display/timing_raster.h"

#include <algorithm>
#include <cstdlib>

#include "common/number_text.h"
#include "display/plot_frame.h"
#include "display/signal_raster.h"

namespace kmx::display {

namespace {

// Splits the text at ";" and each piece at its first ",", reading the time with LeadingDigits; a
// piece with no comma gets count 0. Example: "12,3;40" visits {12, 3} and then {40, 0}. An empty
// piece between two ";" is still visited.
template <typename F>
void ForEachPair(std::string_view text, F&& visit) {
    while (!text.empty()) {
        const auto semi = text.find(';');
        const std::string_view pair = text.substr(0, semi);
        // Without a further ";" the rest is this last pair and the loop ends; a trailing ";"
        // leaves an empty text, so it adds no pair.
        text = semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
        const auto comma = pair.find(',');
        const std::int32_t time = LeadingDigits(pair.substr(0, comma));
        const std::int32_t count =
            comma == std::string_view::npos ? 0 : LeadingDigits(pair.substr(comma + 1));
        visit(SpikePair{time, count});
    }
}

}  // namespace

// Keeps the pairs in text order, including those with time 0 that the raster skips.
std::vector<SpikePair> ReadSpikePairs(std::string_view spikeList) {
    std::vector<SpikePair> pairs;
    ForEachPair(spikeList, [&](SpikePair p) { pairs.push_back(p); });
    return pairs;
}

std::int32_t MaxSpikeTime(const std::vector<std::string>& responses) {
    // Starting at 0 makes the result 0 both for no responses and for texts without pairs.
    std::int32_t latest = 0;
    for (const auto& text : responses)
        ForEachPair(text, [&](SpikePair p) { latest = std::max(latest, p.Time); });
    return latest;
}

std::int32_t MaxPairCount(std::string_view spikeList) {
    std::int32_t largest = 0;
    ForEachPair(spikeList, [&](SpikePair p) { largest = std::max(largest, p.Count); });
    return largest;
}

std::int32_t InitialXMaximum(const std::vector<std::string>& responses) {
    // 1.1 x t is 11 t / 10 exactly; a binary 1.1 would push the tie 104.5 (t = 95) up to 105.
    const std::int64_t tenfold = 11 * static_cast<std::int64_t>(MaxSpikeTime(responses));
    std::int64_t q = tenfold / 10;
    const std::int64_t rest = tenfold % 10;
    // Rounds half to even: t = 15 gives 165, so q = 16 with rest 5, and q is even, so the result
    // stays 16. t = 25 gives 275, so q = 27, which is odd, so the result is 28.
    if (rest > 5 || (rest == 5 && q % 2 != 0)) ++q;
    return ToCoord(q);
}

XMaximumEntry ReadXMaximum(std::string_view text) {
    // Validity comes only from the strict parse. A parsed value below 1, such as "0" or "-3",
    // keeps that value but is invalid. A text ParseInt32 does not accept falls back to
    // IntOrLeadingDigits and is always invalid.
    if (auto v = ParseInt32(text)) return {*v, *v >= 1};
    return {IntOrLeadingDigits(text), false};
}

std::int32_t TimingWindowHeight(std::size_t responseCount) {
    // The row count is capped at 100 before multiplying, so any size_t count stays in range. 0
    // rows give 49, 1 row gives 249, 2 rows give 449, and 3 or more reach the cap (649 becomes
    // 600).
    const auto height =
        200 * static_cast<std::int64_t>(std::min<std::size_t>(responseCount, 100)) + 49;
    return static_cast<std::int32_t>(std::min<std::int64_t>(height, 600));
}

void DrawTiming(const TimingRaster& raster, Canvas& canvas, std::int32_t width, std::int32_t height,
                const RasterLanguage& language) {
    const auto& responses = raster.Responses;
    if (responses.empty()) return;
    const std::int32_t xMaximum = raster.XMaximum;
    const long double xMax = xMaximum;

    const auto rows = static_cast<long double>(responses.size());
    // g is one row's height: (height − 30) × 0.9 shared evenly by the rows. A height of 249 with
    // one row gives 197.1, which is 197.
    const long double g = static_cast<long double>(
        RoundExt((static_cast<long double>(height) - 30.0L) * 0.9L / rows));
    // Time 0 lies at x = 50 and time XMaximum at x = s + 50.
    const std::int64_t s = RoundExt(static_cast<long double>(width) * 0.9L) - 110;
    const long double span = static_cast<long double>(s);

    // The signal is used only when it has exactly one row per response. It is drawn before the
    // axes and spikes so that they stay on top.
    if (raster.Signal && raster.Signal->Rows.size() == responses.size())
        DrawSignal(*raster.Signal, raster.Threshold, xMaximum, canvas, width, height);

    canvas.SetFontSize(8);
    canvas.SetFontBold(true);
    // An empty language function falls back to the German source text.
    const auto say = [&language](const Text& text) {
        return language ? language(text) : text.German();
    };
    const std::string title =
        say(KMX_TR("display", "Zeitliche Darstellung von %1").Arg(raster.Caption));
    const std::string timeUnit = say(KMX_TR("display", "Zeit in ms"));
    canvas.TextOut(width / 2 - canvas.TextWidth(title) / 2, 5, title);
    canvas.SetFontBold(false);
    canvas.SetFontSize(8);

    auto line = [&](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        canvas.MoveTo(ToCoord(x1), ToCoord(y1));
        canvas.LineTo(ToCoord(x2), ToCoord(y2));
    };

    for (std::size_t row = 0; row < responses.size(); ++row) {
        const auto i = static_cast<long double>(row);
        // o lies 0.8 g into the row and a lies 0.1 g into it. The time axis runs at o + 20, and
        // the count axis rises from there to a + 20.
        const std::int64_t o = RoundExt((i + 0.8L) * g);
        const std::int64_t a = RoundExt((i + 0.1L) * g);

        // dt is a tenth of the maximum, rounded and at least 1. XMaximum 104 gives dt 10 and ten
        // ticks, at 10 through 100. XMaximum 3 gives dt 1 and three ticks.
        std::int64_t dt = RoundExt(xMax / 10.0L);
        if (dt == 0) dt = 1;
        canvas.SetPenColour(Black);
        // A maximum below 1 has no time axis to mark.
        const std::int64_t ticks =
            xMaximum >= 1 ? RoundExt(xMax / static_cast<long double>(dt)) : 0;
        // With ticks at 0 this loop never runs, so it never divides by a zero xMax.
        for (std::int64_t j = 1; j <= ticks; ++j) {
            const std::int64_t x = RoundExt(static_cast<long double>(dt * j) / xMax * span + 50.0L);
            line(x, o + 15, x, o + 25);
            const std::string label = std::to_string(dt * j);
            canvas.TextOut(ToCoord(x - canvas.TextWidth(label) / 2), ToCoord(o + 28), label);
        }
        // The unit goes past the arrow head, on the tick labels' line.
        canvas.TextOut(ToCoord(s + 110), ToCoord(o + 28), timeUnit);

        // The time axis with its arrow head.
        line(50, o + 20, s + 90, o + 20);
        canvas.MoveTo(ToCoord(s + 85), ToCoord(o + 25));
        canvas.LineTo(ToCoord(s + 90), ToCoord(o + 20));
        canvas.LineTo(ToCoord(s + 85), ToCoord(o + 15));

        // The count axis with its arrow head.
        line(50, o + 20, 50, a + 20);
        canvas.MoveTo(45, ToCoord(a + 25));
        canvas.LineTo(50, ToCoord(a + 20));
        canvas.LineTo(55, ToCoord(RoundExt((i + 0.1L) * g + 5.0L) + 20));

        // The row's largest count, written at its mark.
        std::int32_t cmax = MaxPairCount(responses[row]);
        // The mark sits at 0.25 g, exactly where a line of count cmax ends, since 0.8 − 0.55 =
        // 0.25.
        const std::int64_t markY = RoundExt((i + 0.25L) * g);
        const std::string cmaxText = std::to_string(cmax);
        canvas.TextOut(ToCoord(46 - canvas.TextWidth(cmaxText)), ToCoord(markY + 12), cmaxText);
        line(48, markY + 20, 52, markY + 20);
        // The label above keeps the true 0; the scale uses 1 so that the height division below
        // never divides by zero.
        if (cmax == 0) cmax = 1;

        // A pair with the row's largest count reaches the mark; spikes at time 0 or beyond the
        // maximum are not drawn.
        canvas.SetPenColour(Red);
        const long double countScale = static_cast<long double>(cmax);
        ForEachPair(responses[row], [&](SpikePair p) {
            if (p.Time < 1 || p.Time > xMaximum) return;
            const std::int64_t x =
                RoundExt(span * (static_cast<long double>(p.Time) / xMax) + 50.0L);
            const std::int64_t top =
                RoundExt(((i + 0.8L) - static_cast<long double>(p.Count) / countScale * 0.55L) * g);
            line(x, o + 20, x, top + 20);
        });
    }
}

}  // namespace kmx::display
