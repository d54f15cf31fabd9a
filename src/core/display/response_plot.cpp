#include "display/response_plot.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/spike_list.h"

namespace kmx::display {

namespace {

long double Ext(double v) {
    return static_cast<long double>(v);
}

bool SweepDrawable(const engine::Workspace& ws) {
    for (double v : {ws.MXStart, ws.MXStep, ws.MXStop, ws.MYStart, ws.MYStep, ws.MYStop})
        if (!std::isfinite(v)) return false;
    return ws.MXStep > 0.0 && ws.MYStep > 0.0 && ws.MXStart <= ws.MXStop && ws.MYStart <= ws.MYStop;
}

// Bar width unit e and half-height unit h, the same for every bar of one drawing.
struct BarUnits {
    long double E = 0;
    long double H = 0;
};

BarUnits MeasureBarUnits(const engine::Workspace& ws, const PlotTarget& target) {
    BarUnits units;
    const long double width = target.PlotWidth;
    const long double height = target.PlotHeight;
    if (ws.MLogStimulus) {
        units.E = static_cast<long double>(RoundExt((width / 2.0L) / (Ext(ws.MXStep) / 1000.0L)));
    } else {
        // 90 % of the last measured step, taken in plot units and used as pixels.
        const auto lastStep = XToPlot(ws, ws.MXStop) -
                              XToPlot(ws, static_cast<double>(Ext(ws.MXStop) - Ext(ws.MXStep)));
        units.E = static_cast<long double>(RoundExt(static_cast<long double>(lastStep) * 0.9L));
    }
    // Half the plot height shared among the Y grid values.
    units.H = static_cast<long double>(
        RoundExt((height / 2.0L) / ((Ext(ws.MYStop) - Ext(ws.MYStart)) / Ext(ws.MYStep) + 1.0L)));
    return units;
}

// The bars of one drawing: the same width unit, half-height unit and scale for every bar.
class BarPainter {
public:
    BarPainter(const engine::Workspace& ws, PlotTarget& target)
        : Ws(ws),
          Target(target),
          Units(MeasureBarUnits(ws, target)),
          Reps(engine::RepetitionsStored(ws)) {
        const long double rr = Reps;
        HalfWidth = Units.E / 3.0L / (rr + 1.0L);
        for (int r = 1; r <= engine::MaxRepetitions; ++r)
            Offsets[static_cast<std::size_t>(r)] = Offset(r);
    }

    // Bar r of the point at pixel (px, py).
    void Fill(int r, std::int64_t px, std::int64_t py, std::int32_t count) {
        Target.PlotCanvas.SetFillColour(Black);
        if (!Drawable()) return;
        const auto [left, right] = Columns(r, px);
        const auto [top, bottom] = Rows(py, count);
        Target.PlotCanvas.FillRect(left, top, right, bottom);
    }

    bool Drawable() const { return Ws.MaxSpikeCount != 0 && Reps > 0; }

    // Left and right edge of bar r of a point in pixel column px.
    std::pair<std::int32_t, std::int32_t> Columns(int r, std::int64_t px) const {
        const long double c = r >= 1 && r <= engine::MaxRepetitions
                                  ? Offsets[static_cast<std::size_t>(r)]
                                  : Offset(r);
        const auto x = static_cast<long double>(px);
        // Evaluated in the order written: px - e / 3 / (R + 1) + c.
        return {ToCoord(RoundExt(x - HalfWidth + c)), ToCoord(RoundExt(x + HalfWidth + c))};
    }

    // Top and bottom edge of a bar of the given count of a point in pixel row py. A failed point
    // (-1) swaps top and bottom and so fills the rectangle of a count of 1.
    std::pair<std::int32_t, std::int32_t> Rows(std::int64_t py, std::int32_t count) {
        const long double halfHeight = HalfHeight(count);
        const auto y = static_cast<long double>(py);
        return {ToCoord(RoundExt(y - halfHeight)), ToCoord(RoundExt(y + halfHeight))};
    }

private:
    // c = (r - R / 2 - 0.5) * e / R: where bar r stands beside the point.
    long double Offset(int r) const {
        const long double rr = Reps;
        return (static_cast<long double>(r) - rr / 2.0L - 0.5L) * Units.E / rr;
    }

    // count / MaxSpikeCount * h / 2, worked out once per count value.
    long double HalfHeight(std::int32_t count) {
        auto compute = [&] {
            return static_cast<long double>(count) / static_cast<long double>(Ws.MaxSpikeCount) *
                   Units.H / 2.0L;
        };
        if (count < -1 || count >= static_cast<std::int32_t>(Known.size()) - 1) return compute();
        auto& slot = Known[static_cast<std::size_t>(count + 1)];
        if (!slot) slot = compute();
        return *slot;
    }

    const engine::Workspace& Ws;
    PlotTarget& Target;
    BarUnits Units;
    int Reps;
    long double HalfWidth = 0;
    std::array<long double, engine::MaxRepetitions + 1> Offsets{};
    std::array<std::optional<long double>, 1024> Known{};
};

// The distinct values among many, each given a slot number on first sight. Found through a small
// table by the value; a value whose entry another has taken gets a second slot, which costs
// only a repeated computation.
struct DistinctValues {
    std::uint32_t Slot(std::int32_t value) {
        const auto hash = static_cast<std::uint32_t>(value) * 0x9E3779B9u;
        Entry& entry = Table[hash >> 22];
        if (!entry.Used || entry.Value != value) {
            entry = {value, true, static_cast<std::uint32_t>(Values.size())};
            Values.push_back(value);
        }
        return entry.Slot;
    }

    struct Entry {
        std::int32_t Value = 0;
        bool Used = false;
        std::uint32_t Slot = 0;
    };
    std::array<Entry, 1024> Table{};
    std::vector<std::int32_t> Values;
};

}  // namespace

void DrawPlot(const engine::Workspace& ws, Canvas& canvas, std::int32_t width, std::int32_t height,
              const PlotOverlay& overlay) {
    DrawPlot(ws, ws.Display, canvas, width, height, nullptr, overlay);
}

void DrawPlot(const engine::Workspace& ws, engine::DisplayMode mode, Canvas& canvas,
              std::int32_t width, std::int32_t height, PlotData* kept, const PlotOverlay& overlay) {
    if (ws.MessList.empty()) return;
    PlotTarget target{canvas, width, height};
    if (!SweepDrawable(ws)) return;
    PlotData fresh;
    if (kept)
        kept->Update(ws);
    else
        fresh = PlotData::ReadOnce(ws);
    PlotData& data = kept ? *kept : fresh;
    const int fontSize = canvas.FontSize();
    switch (mode) {
        case engine::DisplayMode::Bars:
            DrawBars(ws, target, data);
            break;
        case engine::DisplayMode::Colours:
            DrawColours(ws, target, data);
            break;
        case engine::DisplayMode::Table:
            DrawTable(ws, target, data);
            break;
        default:  // no mode chosen: nothing is drawn
            return;
    }
    if (overlay) overlay(ws, target, data, fontSize);
}

bool PlotDrawn(const engine::Workspace& ws, engine::DisplayMode mode) {
    return !ws.MessList.empty() && SweepDrawable(ws) &&
           (mode == engine::DisplayMode::Bars || mode == engine::DisplayMode::Colours ||
            mode == engine::DisplayMode::Table);
}

void DrawBar(const engine::Workspace& ws, PlotTarget& target, int r, std::int32_t u, std::int32_t v,
             std::int32_t count) {
    const Pixel p = PlotToPixel(target, u, v);
    BarPainter(ws, target).Fill(r, p.X, p.Y, count);
}

void DrawBars(const engine::Workspace& ws, PlotTarget& target, PlotData& data) {
    DrawAxes(ws, target);
    const int reps = engine::RepetitionsStored(ws);
    if (reps <= 0) return;

    // Every point is placed once, not once per repetition; and each is given the distinct pixel
    // column and row it stands on, of which a large map has a few hundred.
    const auto& points = data.Points();
    std::vector<std::uint32_t> columnOf(points.size());
    std::vector<std::uint32_t> rowOf(points.size());
    DistinctValues columns;
    DistinctValues rows;
    PointPlacer place(ws, target);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i]) continue;
        const Pixel p = place(points[i]->X, points[i]->Y);
        columnOf[i] = columns.Slot(p.X);
        rowOf[i] = rows.Slot(p.Y);
    }

    // The edges of the bars are worked out once per column and repetition and once per row and
    // count (the counts of a map are few), not once per bar.
    BarPainter bars(ws, target);
    Canvas& canvas = target.PlotCanvas;
    if (!bars.Drawable()) {
        // No bar has a size; the first sets the fill colour all the same.
        for (int r = 1; r <= reps; ++r) {
            for (std::size_t i = 0; i < std::min(data.Length(r), points.size()); ++i) {
                if (points[i]) {
                    canvas.SetFillColour(Black);
                    return;
                }
            }
        }
        return;
    }
    const std::size_t columnCount = columns.Values.size();
    std::vector<std::pair<std::int32_t, std::int32_t>> columnEdges(columnCount *
                                                                   static_cast<std::size_t>(reps));
    for (int r = 1; r <= reps; ++r)
        for (std::size_t c = 0; c < columnCount; ++c)
            columnEdges[static_cast<std::size_t>(r - 1) * columnCount + c] =
                bars.Columns(r, columns.Values[c]);
    // Counts -1 (a failed point) up to MaxSpikeCount, while the table stays small.
    const std::int64_t countSpan = static_cast<std::int64_t>(ws.MaxSpikeCount) + 2;
    const bool rowTable =
        countSpan > 0 && countSpan * static_cast<std::int64_t>(rows.Values.size()) <= 1 << 16;
    struct RowEdges {
        bool Known = false;
        std::pair<std::int32_t, std::int32_t> Value;
    };
    std::vector<RowEdges> rowEdges(
        rowTable ? static_cast<std::size_t>(countSpan) * rows.Values.size() : 0);

    bool fillSet = false;
    for (int r = 1; r <= reps; ++r) {
        const std::size_t n = std::min(data.Length(r), points.size());
        const auto* edges = columnEdges.data() + static_cast<std::size_t>(r - 1) * columnCount;
        for (std::size_t i = 0; i < n; ++i) {
            if (!points[i]) continue;
            // Every bar sets the fill colour; nothing between two bars changes it.
            if (!fillSet) canvas.SetFillColour(Black);
            fillSet = true;
            const std::int32_t count = data.Count(r, i);
            const auto [left, right] = edges[columnOf[i]];
            std::pair<std::int32_t, std::int32_t> vertical;
            if (rowTable && count >= -1 && count < countSpan - 1) {
                RowEdges& known = rowEdges[static_cast<std::size_t>(rowOf[i]) *
                                               static_cast<std::size_t>(countSpan) +
                                           static_cast<std::size_t>(count + 1)];
                if (!known.Known) known = {true, bars.Rows(rows.Values[rowOf[i]], count)};
                vertical = known.Value;
            } else {
                vertical = bars.Rows(rows.Values[rowOf[i]], count);
            }
            canvas.FillRect(left, vertical.first, right, vertical.second);
        }
    }
}

Rgb CellColour(std::int32_t maxSpikeSum, double count) {
    if (maxSpikeSum == 0) return White;
    const long double share = Ext(count) / static_cast<long double>(maxSpikeSum);
    const long double half = Ext(count) / 2.0L / static_cast<long double>(maxSpikeSum);
    // Taken modulo 256 as bytes, as the colour register holds them.
    const auto red =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(RoundExt(share * 255.0L)));
    const auto blue =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(128 - RoundExt(half * 255.0L)));
    return {red, 0, blue};
}

namespace {

// The edges of a cell, left and right or top and bottom, in the order FillRect takes them.
struct CellSpan {
    std::int32_t From = 0;
    std::int32_t To = 0;
};

// The columns of the cells of X value x, reaching halfway to the neighbours below and above
// (-1 and 10^15: none found). Depends on x alone, so a drawing works it out once per X value.
CellSpan CellColumns(const engine::Workspace& ws, const PlotTarget& target, double x, double below,
                     double above, RecentResults* edges) {
    const bool belowMissing = below < 0.0;
    const bool aboveMissing = Ext(above) > 1.01L * Ext(ws.MXStop);
    if (belowMissing && aboveMissing) {
        below = ws.MXStart;
        above = ws.MXStop;
    } else if (belowMissing) {
        below = static_cast<double>(Ext(x) - (Ext(above) - Ext(x)));
    } else if (aboveMissing) {
        above = static_cast<double>(Ext(x) + (Ext(x) - Ext(below)));
    }
    const long double width = target.PlotWidth;
    auto pixel = [&](double middle) {
        const auto u = XToPlot(ws, middle);
        return ToCoord(RoundExt(static_cast<long double>(u) / 1000.0L * width));
    };
    auto edge = [&](double a, double b) {
        const auto middle = static_cast<double>((Ext(a) + Ext(b)) / 2.0L);
        return edges ? edges->Find(middle, pixel) : pixel(middle);
    };
    return {edge(below, x), edge(x, above)};
}

// The rows of the cells of Y value y, likewise; a missing neighbour lies a step beyond the range.
CellSpan CellRows(const engine::Workspace& ws, const PlotTarget& target, double y, double below,
                  double above, RecentResults* edges) {
    const bool belowMissing = below < 0.0;
    const bool aboveMissing = Ext(above) > 1.01L * Ext(ws.MYStop);
    if (belowMissing && aboveMissing) {
        below = ws.MYStart;
        above = ws.MYStop;
    } else if (belowMissing) {
        below = static_cast<double>(Ext(ws.MYStart) - Ext(ws.MYStep));
    } else if (aboveMissing) {
        above = static_cast<double>(Ext(ws.MYStop) + Ext(ws.MYStep));
    }
    const long double height = target.PlotHeight;
    auto pixel = [&](double middle) {
        const auto v = YToPlot(ws, middle);
        return ToCoord(target.PlotHeight -
                       RoundExt(static_cast<long double>(v) / 1000.0L * height));
    };
    auto edge = [&](double a, double b) {
        const auto middle = static_cast<double>((Ext(a) + Ext(b)) / 2.0L);
        return edges ? edges->Find(middle, pixel) : pixel(middle);
    };
    return {edge(below, y), edge(y, above)};
}

}  // namespace

void DrawColourCell(const engine::Workspace& ws, PlotTarget& target, double x, double y,
                    double count, const Neighbours& neighbours, CellEdges* edges) {
    target.PlotCanvas.SetFillColour(CellColour(ws.MaxSpikeSum, count));
    const CellSpan columns = CellColumns(ws, target, x, neighbours.XBelow, neighbours.XAbove,
                                         edges ? &edges->Columns : nullptr);
    const CellSpan rows = CellRows(ws, target, y, neighbours.YBelow, neighbours.YAbove,
                                   edges ? &edges->Rows : nullptr);
    target.PlotCanvas.FillRect(columns.From, rows.From, columns.To, rows.To);
}

void DrawColours(const engine::Workspace& ws, PlotTarget& target, PlotData& data) {
    DrawAxes(ws, target);
    const int reps = engine::RepetitionsStored(ws);
    // The points are read once and their distinct values sorted. A cell's neighbours and edges
    // in X follow from its X value alone, and in Y from its Y value, and its colour from its
    // total: each is worked out once per value (a large map has a few hundred of each), the
    // edges as DrawColourCell finds them.
    const auto& points = data.Points();
    const NeighbourIndex& index = data.Neighbours();
    const std::size_t n = std::min(data.Length(1), points.size());
    CellEdges edges;
    RecentValues<CellSpan> columns;
    RecentValues<CellSpan> rows;
    RecentValues<Rgb> colours;
    Canvas& canvas = target.PlotCanvas;
    for (std::size_t i = 0; i < n; ++i) {
        if (!points[i]) continue;
        std::int64_t sum = 0;
        for (int r = 1; r <= reps; ++r)
            if (i < data.Length(r)) sum += data.Count(r, i);
        const CellSpan across = columns.Find(points[i]->X, [&](double x) {
            const auto [below, above] = index.BesideX(x);
            return CellColumns(ws, target, x, below, above, &edges.Columns);
        });
        const CellSpan down = rows.Find(points[i]->Y, [&](double y) {
            const auto [below, above] = index.BesideY(y);
            return CellRows(ws, target, y, below, above, &edges.Rows);
        });
        canvas.SetFillColour(colours.Find(static_cast<double>(sum), [&](double total) {
            return CellColour(ws.MaxSpikeSum, total);
        }));
        canvas.FillRect(across.From, down.From, across.To, down.To);
    }
}

namespace {

// "00" to "99": the digits of a count below 100 start at twice the count, the second one alone
// for a count below 10.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

void DrawTable(const engine::Workspace& ws, PlotTarget& target, PlotData& data) {
    DrawAxes(ws, target);
    Canvas& canvas = target.PlotCanvas;
    const long double width = target.PlotWidth;
    const long double height = target.PlotHeight;

    std::int64_t columnWidth = 0;
    if (ws.MXStop == ws.MXStart)
        columnWidth = static_cast<std::int64_t>(target.PlotWidth) - 30;
    else if (ws.MLogStimulus)
        columnWidth = RoundExt(width / (Ext(ws.MXStep) / 1000.0L)) - 10;
    else
        columnWidth = RoundExt(width / ((Ext(ws.MXStop) - Ext(ws.MXStart)) / Ext(ws.MXStep))) - 10;
    const std::int64_t rowHeight =
        RoundExt(height * 0.86L / ((Ext(ws.MYStop) - Ext(ws.MYStart)) / Ext(ws.MYStep) + 1.0L));

    const int reps = engine::RepetitionsStored(ws);
    const auto& points = data.Points();
    const std::size_t n = std::min(data.Length(1), points.size());
    PointPlacer place(ws, target);
    // Up to ten counts of at most 11 characters each and the nine strokes between them, and a
    // character to spare for the copy of two digits of which only one is kept.
    std::array<char, engine::MaxRepetitions * 12 + 1> chars{};
    for (std::size_t i = 0; i < n; ++i) {
        if (!points[i]) continue;
        // One count per repetition that has this point, "3/0/5"; light grey when all are 0.
        char* end = chars.data();
        bool allZero = true;
        for (int r = 1; r <= reps; ++r) {
            if (i >= data.Length(r)) continue;
            const std::int32_t count = data.Count(r, i);
            if (count != 0) allZero = false;
            if (end != chars.data()) *end++ = '/';
            if (count >= 0 && count < 100) {
                // Nearly every count: its two digits copied from a table without a branch on
                // how many there are (one for a count below 10).
                const char* digits = kTwoDigits + 2 * count + (count < 10 ? 1 : 0);
                end[0] = digits[0];
                end[1] = digits[1];
                end += count < 10 ? 1 : 2;
            } else {
                end = std::to_chars(end, chars.data() + chars.size(), count).ptr;
            }
        }
        const std::string_view text(chars.data(), static_cast<std::size_t>(end - chars.data()));

        // The largest size from 8 down to 4 at which the text fits the column and the row. No
        // text is narrower than nothing, so a column of negative width is not measured against.
        // The width measured at the size finally chosen is kept for the centring.
        int size = columnWidth < 0 ? 4 : 8;
        canvas.SetFontSize(size);
        std::optional<int> width;
        while (size > 4) {
            width = canvas.TextWidth(text);
            if (*width <= columnWidth) break;
            canvas.SetFontSize(--size);
            width.reset();
        }
        while (size > 4 && canvas.TextHeight(text) > rowHeight) {
            canvas.SetFontSize(--size);
            width.reset();
        }
        canvas.SetFontColour(allZero ? LightGrey : Black);
        const Pixel p = place(points[i]->X, points[i]->Y);
        const int tw = width ? *width : canvas.TextWidth(text);
        const int th = canvas.TextHeight(text);
        canvas.TextOut(p.X - tw / 2, p.Y - th / 2, text);
    }
}

}  // namespace kmx::display
