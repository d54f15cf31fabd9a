#pragma once
// The frame of the response plot: a virtual square of 1000 x 1000 plot units (origin bottom left,
// u to the right, v upwards) mapped onto the target, the measured sweep mapped onto plot units,
// and everything drawn around the data: axes, ticks, labels, captions and the "Maximum: " line.
//
// All arithmetic on doubles runs in 80-bit extended precision (long double) and is rounded only
// where a step rounds; Round is to the nearest integer with ties to even. The plot always shows
// the measured copy of the sweep (MXStart..MYStop), never the sweep being edited.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"
#include "engine/workspace.h"

namespace kmx::display {

// The target of one drawing of the plot: the surface and its size in pixels.
struct PlotTarget {
    Canvas& PlotCanvas;
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
};

struct Pixel {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Round on an extended value, ties to even. NaN gives 0; values beyond the int64 range saturate.
inline std::int64_t RoundExt(long double v) {
    // Below 2^62 in magnitude, adding and taking away 1.5 * 2^63 leaves the value rounded to an
    // integer in the current rounding mode (nearest, ties to even; the program never changes it),
    // without a library call: the plot rounds several values per bar and cell.
    constexpr long double magic = 13835058055282163712.0L;  // 1.5 * 2^63
    constexpr long double limit = 4611686018427387904.0L;   // 2^62
    if (v > -limit && v < limit) return static_cast<std::int64_t>((v + magic) - magic);
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0L) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0L) return std::numeric_limits<std::int64_t>::min();
    return std::llrint(v);
}

// Truncation toward zero, with the same treatment of NaN and of the range.
inline std::int64_t TruncExt(long double v) {
    return RoundExt(std::trunc(v));
}

// A 64-bit rounded value used as a 32-bit coordinate: far-off values stay far off instead of
// wrapping around onto the picture.
inline std::int32_t ToCoord(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// u = Round((x + MXStep - MXStart) / S * 850) + 100 with S = MXStop - MXStart + 2 MXStep; with
// xAchse the logarithmic form ln((x + MXStep - MXStart) * LogSkal / S + 1) / ln(LogSkal + 1). A
// LogSkal of 0 or less (or not a number) has no logarithmic axis: the linear form is used.
std::int32_t XToPlot(const engine::Workspace& ws, double x);
// v = Round((y + MYStep - MYStart) / (MYStop - MYStart + 2 MYStep) * 860) + 90; with
// YAchsenSpiegel y is first mirrored onto the grid (MYStart and the last grid value swap).
std::int32_t YToPlot(const engine::Workspace& ws, double y);
// The mirrored value MYStart + L - y, L the last Y grid value, held as a double.
double MirrorY(const engine::Workspace& ws, double y);

// x = Round(PlotWidth / 1000 * u), y = PlotHeight - Round(PlotHeight / 1000 * v).
Pixel PlotToPixel(const PlotTarget& target, std::int64_t u, std::int64_t v);

// The results of a costly pure function of a double for the values met lately, 512 of them,
// found by the value's bits: the points of a large map share a few hundred X and Y values.
template <typename Result>
class RecentValues {
public:
    template <typename Compute>
    Result Find(double value, Compute&& compute) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);  // every value its own, -0 and NaNs included
        const auto home =
            static_cast<std::size_t>(((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> 55);
        // A value whose slot another holds looks in the next few before it takes the slot over:
        // a few hundred values then rarely push each other out.
        for (std::size_t probe = 0; probe < kProbes; ++probe) {
            Slot& slot = Slots[(home + probe) % kSlots];
            if (!slot.Used) {
                slot = {bits, compute(value), true};
                return slot.Value;
            }
            if (slot.Bits == bits) return slot.Value;
        }
        Slots[home] = {bits, compute(value), true};
        return Slots[home].Value;
    }

private:
    static constexpr std::size_t kSlots = 512;  // the top 9 bits of the hash
    static constexpr std::size_t kProbes = 4;
    struct Slot {
        std::uint64_t Bits = 0;
        Result Value{};
        bool Used = false;
    };
    std::vector<Slot> Slots = std::vector<Slot>(kSlots);
};
using RecentResults = RecentValues<std::int32_t>;

// The pixel of the point (x, y) of the sweep, as XToPlot, YToPlot and PlotToPixel give it, worked
// out once for each X and Y value met lately: placing one costs several extended divisions and
// roundings.
class PointPlacer {
public:
    PointPlacer(const engine::Workspace& ws, const PlotTarget& target) : Ws(ws), Target(target) {}
    Pixel operator()(double x, double y) {
        return {Columns.Find(x, [&](double v) { return PlotToPixel(Target, XToPlot(Ws, v), 0).X; }),
                Rows.Find(y, [&](double v) { return PlotToPixel(Target, 0, YToPlot(Ws, v)).Y; })};
    }

private:
    const engine::Workspace& Ws;
    const PlotTarget& Target;
    RecentResults Columns;
    RecentResults Rows;
};

void PlotLine(PlotTarget& target, std::int32_t uA, std::int32_t vA, std::int32_t uB,
              std::int32_t vB);

// Text placements at the pixel (px, py) of (u, v), TW and TH the size of the text:
// Top: left px - TW div 2, top py. Left: left px, top py. Centred: left px - TW div 2, top
// py - TH div 2. Right: left px - TW, top py - TH div 2.
void PlotTextTop(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text);
void PlotTextLeft(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text);
void PlotTextCentred(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text);
void PlotTextCentred(PlotTarget& target, Pixel p, std::string_view text);
void PlotTextRight(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text);
// The letters one under the other, the stack centred on the pixel, letters 2 pixels closer than
// their cell height.
void PlotTextVertical(PlotTarget& target, std::int32_t u, std::int32_t v, std::string_view text);

// The letters of a UTF-8 text, one code point each (a stray byte counts as a letter of its own).
std::vector<std::string_view> SplitLetters(std::string_view text);

// A value in internal units as an axis label in the user's unit: "20k" from 10 000 000 up,
// "12.3" (one decimal, halves up, ".0" dropped; within 5 % of a multiple of 10 000 shown as
// that multiple) from 1000 up, FloatToDotStr + "m" below that (negative values included), "0".
std::string FormatAxisValue(double x);

// The frame, drawn completely: axes with arrow heads, tick marks, tick labels, the captions and
// the "Maximum: " line.
void DrawAxes(const engine::Workspace& ws, PlotTarget& target);

}  // namespace kmx::display
