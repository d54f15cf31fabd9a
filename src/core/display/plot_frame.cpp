#include "display/plot_frame.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "common/number_text.h"

namespace kmx::display {

namespace {

// Tick and label loops advance a double by a step read from the measured sweep. A step that no
// longer moves the value (far below its resolution), or one that would give millions of marks
// (possible from an edited file), must not hang the window: no plan has more than 2^20 values on
// an axis, so the loops end there. A mark that repeats the one just drawn (the same line, or the
// same label at the same place) sets no new pixel and is not drawn again, so a dense axis costs
// the arithmetic of its marks but only about one drawing per plot unit.
constexpr long kMaxAxisMarks = 1L << 21;

long double Ext(double v) {
    return static_cast<long double>(v);
}

bool LogAxisUsable(const engine::Workspace& ws) {
    return ws.LogSkal > 0.0;
}

// The label step of an axis: the rounded grid step times the number of steps per label, so that
// no more than about ten labels appear. Worked out in 64-bit integers; when the rounded step is 0
// (or the count does not fit) the measured step itself is used.
double LabelStep(std::int64_t roundedStep, std::int64_t roundedSpan, std::int64_t roundedDivisor,
                 double measuredStep) {
    if (roundedDivisor == 0) return measuredStep;
    if (roundedDivisor == -1 && roundedSpan == std::numeric_limits<std::int64_t>::min())
        return measuredStep;
    std::int64_t count = roundedSpan / roundedDivisor / 10 + 1;
    std::int64_t t = 0;
    if (__builtin_mul_overflow(roundedStep, count, &t)) return measuredStep;
    if (t == 0) return measuredStep;
    return static_cast<double>(t);
}

// A rounded position plus the offset of the data range on its axis. The rounded value saturates
// for a point far off the range (an edited file), so it is clamped before the offset is added.
std::int32_t OffsetUnit(std::int64_t rounded, std::int64_t offset) {
    return ToCoord(static_cast<std::int64_t>(ToCoord(rounded)) + offset);
}

std::int64_t Difference(std::int64_t a, std::int64_t b, bool& overflow) {
    std::int64_t d = 0;
    overflow = __builtin_sub_overflow(a, b, &d);
    return d;
}

}  // namespace

std::int32_t XToPlot(const engine::Workspace& ws, double x) {
    const long double span = (Ext(ws.MXStop) - Ext(ws.MXStart)) + 2.0L * Ext(ws.MXStep);
    const long double offset = (Ext(x) + Ext(ws.MXStep)) - Ext(ws.MXStart);
    long double fraction = 0;
    if (ws.xAchse && LogAxisUsable(ws)) {
        const long double logSkal = Ext(ws.LogSkal);
        fraction = std::log(offset * logSkal / span + 1.0L) / std::log(logSkal + 1.0L);
    } else {
        fraction = offset / span;
    }
    return OffsetUnit(RoundExt(fraction * 850.0L), 100);
}

double MirrorY(const engine::Workspace& ws, double y) {
    const long double range = Ext(ws.MYStop) - Ext(ws.MYStart);
    // r: how far MYStop lies beyond the last grid value. A count of steps beyond the 64-bit range
    // (only from an edited file) takes the exact remainder instead of a saturated count.
    const long double steps = range / Ext(ws.MYStep);
    const long double r = std::fabs(steps) < 9.2e18L
                              ? range - static_cast<long double>(TruncExt(steps)) * Ext(ws.MYStep)
                              : std::fmod(range, Ext(ws.MYStep));
    return static_cast<double>(((Ext(ws.MYStop) - Ext(y)) + Ext(ws.MYStart)) - r);
}

std::int32_t YToPlot(const engine::Workspace& ws, double y) {
    if (ws.YAchsenSpiegel) y = MirrorY(ws, y);
    const long double span = (Ext(ws.MYStop) - Ext(ws.MYStart)) + 2.0L * Ext(ws.MYStep);
    const long double offset = (Ext(y) + Ext(ws.MYStep)) - Ext(ws.MYStart);
    return OffsetUnit(RoundExt(offset / span * 860.0L), 90);
}

Pixel PlotToPixel(const PlotTarget& target, std::int64_t u, std::int64_t v) {
    // The scale is formed first and then multiplied by the integer unit: with a width of 500,
    // u = 101 gives 50.5 and lands on 50, u = 103 gives 51.5 and lands on 52.
    const long double sx = static_cast<long double>(target.PlotWidth) / 1000.0L;
    const long double sy = static_cast<long double>(target.PlotHeight) / 1000.0L;
    return {ToCoord(RoundExt(sx * static_cast<long double>(u))),
            ToCoord(target.PlotHeight - RoundExt(sy * static_cast<long double>(v)))};
}

void PlotLine(PlotTarget& target, std::int32_t uA, std::int32_t vA, std::int32_t uB,
              std::int32_t vB) {
    const Pixel a = PlotToPixel(target, uA, vA);
    const Pixel b = PlotToPixel(target, uB, vB);
    target.PlotCanvas.MoveTo(a.X, a.Y);
    target.PlotCanvas.LineTo(b.X, b.Y);
}

void PlotTextTop(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text) {
    const Pixel p = PlotToPixel(target, u, v);
    const int tw = target.PlotCanvas.TextWidth(text);
    target.PlotCanvas.TextOut(p.X - tw / 2, p.Y, text);
}

void PlotTextLeft(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text) {
    const Pixel p = PlotToPixel(target, u, v);
    target.PlotCanvas.TextOut(p.X, p.Y, text);
}

void PlotTextCentred(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text) {
    PlotTextCentred(target, PlotToPixel(target, u, v), text);
}

void PlotTextCentred(PlotTarget& target, Pixel p, std::string_view text) {
    const int tw = target.PlotCanvas.TextWidth(text);
    const int th = target.PlotCanvas.TextHeight(text);
    target.PlotCanvas.TextOut(p.X - tw / 2, p.Y - th / 2, text);
}

void PlotTextRight(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text) {
    const Pixel p = PlotToPixel(target, u, v);
    const int tw = target.PlotCanvas.TextWidth(text);
    const int th = target.PlotCanvas.TextHeight(text);
    target.PlotCanvas.TextOut(p.X - tw, p.Y - th / 2, text);
}

std::vector<std::string_view> SplitLetters(std::string_view text) {
    std::vector<std::string_view> letters;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (lead >= 0xF0 && lead < 0xF8)
            len = 4;
        else if (lead >= 0xE0)
            len = lead < 0xF0 ? 3 : 1;
        else if (lead >= 0xC0)
            len = 2;
        if (i + len > text.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 1;
        letters.push_back(text.substr(i, len));
        i += len;
    }
    return letters;
}

void PlotTextVertical(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text) {
    Canvas& canvas = target.PlotCanvas;
    const Pixel p = PlotToPixel(target, u, v);
    const auto letters = SplitLetters(text);
    std::int64_t y = p.Y;
    for (auto letter : letters) y -= canvas.TextHeight(letter) / 2;
    for (auto letter : letters) {
        canvas.TextOut(p.X - canvas.TextWidth(letter) / 2, ToCoord(y), letter);
        y += canvas.TextHeight(letter) - 2;
    }
}

std::string FormatAxisValue(double x) {
    if (x >= 10000000.0) return std::to_string(RoundExt(Ext(x) / 1000000.0L)) + "k";
    if (x >= 1000.0) {
        const long double r = static_cast<long double>(RoundExt(Ext(x) / 10000.0L)) * 10000.0L;
        if (std::fabs(r - Ext(x)) / Ext(x) < 0.05L) x = static_cast<double>(r);
        // x / 1000 with one decimal, a half rounded up, worked out on the decimal digits of x
        // (1050 gives 1.1, 1250 gives 1.3): x lies below 10^7 here, so its whole part is exact.
        const auto whole = static_cast<std::int64_t>(std::floor(x));
        const std::int64_t tenths = whole / 100 + (whole % 100 >= 50 ? 1 : 0);
        std::string text = std::to_string(tenths / 10);
        if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
        return text;
    }
    if (x != 0.0) return FloatToDotStr(x) + "m";
    return "0";
}

void DrawAxes(const engine::Workspace& ws, PlotTarget& target) {
    Canvas& canvas = target.PlotCanvas;
    canvas.SetPenColour(Black);

    // The axes and their arrow heads, which reach 6 units to one side and 5 to the other.
    PlotLine(target, 100, 90, 100, 985);
    PlotLine(target, 100, 985, 94, 970);
    PlotLine(target, 100, 985, 105, 970);
    PlotLine(target, 100, 90, 985, 90);
    PlotLine(target, 985, 90, 970, 84);
    PlotLine(target, 985, 90, 970, 95);

    // X tick marks: one per grid step from MXStart - MXStep (on the Y axis) to the first value not
    // below MXStop. A logarithmic grid is marked at equal steps of its range per grid point.
    const double xTickStep =
        ws.MLogStimulus
            ? static_cast<double>((Ext(ws.MXStop) - Ext(ws.MXStart)) / (Ext(ws.MXStep) / 1000.0L))
            : ws.MXStep;
    if (xTickStep > 0.0) {
        double a = static_cast<double>(Ext(ws.MXStart) - 2.0L * Ext(ws.MXStep));
        std::optional<std::int32_t> last;
        for (long n = 0; a < ws.MXStop && n < kMaxAxisMarks; ++n) {
            const double next = static_cast<double>(Ext(a) + Ext(xTickStep));
            if (next == a) break;
            a = next;
            const std::int32_t u = XToPlot(ws, a);
            if (u != last) PlotLine(target, u, 85, u, 95);
            last = u;
        }
    }

    if (ws.MYStep > 0.0) {
        double c = static_cast<double>(Ext(ws.MYStart) - 2.0L * Ext(ws.MYStep));
        std::optional<std::int32_t> last;
        for (long n = 0; c < ws.MYStop && n < kMaxAxisMarks; ++n) {
            const double next = static_cast<double>(Ext(c) + Ext(ws.MYStep));
            if (next == c) break;
            c = next;
            const std::int32_t v = YToPlot(ws, c);
            if (v != last) PlotLine(target, 95, v, 105, v);
            last = v;
        }
    }

    // X tick labels on every k-th grid value from MXStart.
    {
        bool overflow = false;
        const std::int64_t span = Difference(RoundExt(ws.MXStop), RoundExt(ws.MXStart), overflow);
        const std::int64_t step = RoundExt(ws.MXStep);
        const double t = overflow ? ws.MXStep : LabelStep(step, span, step, ws.MXStep);
        if (t > 0.0) {
            double d = ws.MXStart;
            std::optional<std::pair<std::int32_t, std::int64_t>> last;
            for (long n = 0; d <= ws.MXStop && n < kMaxAxisMarks; ++n) {
                const std::pair<std::int32_t, std::int64_t> label{XToPlot(ws, d), RoundExt(d)};
                if (label != last)
                    PlotTextTop(target, label.first, 75,
                                FormatAxisValue(static_cast<double>(label.second)));
                last = label;
                const double next = static_cast<double>(Ext(d) + Ext(t));
                if (next == d) break;
                d = next;
            }
        }
    }

    // Y tick labels: the steps are counted in tenths while the multiplier is the rounded step, so
    // a step below half a unit labels every grid value. A label shows its value less
    // YAchsenDelta and stands where the undiminished value is.
    {
        bool overflow = false;
        const std::int64_t span = Difference(RoundExt(10.0L * Ext(ws.MYStop)),
                                             RoundExt(10.0L * Ext(ws.MYStart)), overflow);
        const double t = overflow ? ws.MYStep
                                  : LabelStep(RoundExt(ws.MYStep), span,
                                              RoundExt(10.0L * Ext(ws.MYStep)), ws.MYStep);
        if (t > 0.0) {
            double v = ws.MYStart;
            std::optional<std::pair<std::int32_t, std::int64_t>> last;
            for (long n = 0; v <= ws.MYStop && n < kMaxAxisMarks; ++n) {
                const std::pair<std::int32_t, std::int64_t> label{
                    YToPlot(ws, v), RoundExt(Ext(v) - Ext(ws.YAchsenDelta))};
                if (label != last)
                    PlotTextRight(target, 88, label.first,
                                  FormatAxisValue(static_cast<double>(label.second)));
                last = label;
                const double next = static_cast<double>(Ext(v) + Ext(t));
                if (next == v) break;
                v = next;
            }
        }
    }

    PlotTextVertical(target, 35,
                     YToPlot(ws, static_cast<double>((Ext(ws.MYStop) + Ext(ws.MYStart)) / 2.0L)),
                     ws.YAchsenString);

    if (!ws.XAchsenString.empty()) {
        const int tw = canvas.TextWidth(ws.XAchsenString);
        canvas.TextOut(target.PlotWidth / 2 - tw / 2, target.PlotHeight - 16, ws.XAchsenString);
    }

    PlotTextLeft(target, 5, 35, "Maximum: " + std::to_string(ws.MaxSpikeCount));
}

}  // namespace kmx::display
