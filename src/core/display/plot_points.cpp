/*
 * Reads each measured point text into an X and Y value, and answers, for a given x and y, the
 * nearest smaller and larger measured values on each axis. FindNeighbours parses and compares
 * every entry for each query. NeighbourIndex collects the readable X and Y values once, sorts them
 * and drops repeats, then answers each query with binary searches. Both start from -1 and 10^15 as
 * "none found".
 */
#include "display/plot_points.h"

#include <algorithm>

#include "common/number_text.h"

namespace kmx::display {

namespace {

// A candidate must beat these strictly, so a measured value of exactly -1 or 10^15 reads as none
// found.
constexpr double kNoneBelow = -1.0;
constexpr double kNoneAbove = 1e15;

// The largest value below v, if it beats the start value -1 (a value of -1 or less never does).
double Below(const std::vector<double>& sorted, double v) {
    // lower_bound gives the first value not below v, so the one before it is the largest strictly
    // below v: in {100, 200, 300}, v = 200 gives 100.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), v);
    // Nothing lies below v; an empty vector also ends here.
    if (it == sorted.begin()) return kNoneBelow;
    const double candidate = *std::prev(it);
    // A value of -1 or less, such as -5, gives -1, as the scan only keeps values above -1.
    return candidate > kNoneBelow ? candidate : kNoneBelow;
}

// The smallest value above v, if it beats the start value 10^15.
double Above(const std::vector<double>& sorted, double v) {
    // upper_bound skips values equal to v: in {100, 200, 300}, v = 200 gives 300 and v = 300 gives
    // 10^15.
    auto it = std::upper_bound(sorted.begin(), sorted.end(), v);
    if (it == sorted.end()) return kNoneAbove;
    return *it < kNoneAbove ? *it : kNoneAbove;
}

std::vector<double> SortedDistinct(std::vector<double> values) {
    // std::unique removes only adjacent repeats, so sorting must come first; a map of many points
    // then keeps each X or Y value once.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace

std::optional<PointXY> ReadPointText(std::string_view text) {
    const auto semi = text.find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    // In "1000;60;7" the rest is "60;7", cut at its ';' to "60"; without a second ';' find gives
    // npos and the whole rest is kept.
    std::string_view rest = text.substr(semi + 1);
    rest = rest.substr(0, rest.find(';'));
    auto x = ParseDotDouble(text.substr(0, semi));
    auto y = ParseDotDouble(rest);
    // Both values must read, or the point yields nothing.
    if (!x || !y) return std::nullopt;
    return PointXY{*x, *y};
}

// One result per entry, in MessList order, with unreadable entries kept as empty, so indices stay
// those of MessList.
std::vector<std::optional<PointXY>> ReadPoints(const std::vector<std::string>& messList) {
    std::vector<std::optional<PointXY>> points;
    points.reserve(messList.size());
    for (const auto& text : messList) points.push_back(ReadPointText(text));
    return points;
}

Neighbours FindNeighbours(const std::vector<std::string>& messList, double x, double y) {
    Neighbours n;
    for (const auto& text : messList) {
        const auto p = ReadPointText(text);
        if (!p) continue;
        // Strict comparisons: a point lying exactly on x or y is neither below nor above.
        if (p->X < x && p->X > n.XBelow) n.XBelow = p->X;
        if (p->X > x && p->X < n.XAbove) n.XAbove = p->X;
        if (p->Y < y && p->Y > n.YBelow) n.YBelow = p->Y;
        if (p->Y > y && p->Y < n.YAbove) n.YAbove = p->Y;
    }
    return n;
}

NeighbourIndex::NeighbourIndex(const std::vector<std::optional<PointXY>>& points) {
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const auto& p : points) {
        // Unreadable points add to neither list.
        if (!p) continue;
        xs.push_back(p->X);
        ys.push_back(p->Y);
    }
    SortedX = SortedDistinct(std::move(xs));
    SortedY = SortedDistinct(std::move(ys));
}

Neighbours NeighbourIndex::Find(double x, double y) const {
    return {Below(SortedX, x), Above(SortedX, x), Below(SortedY, y), Above(SortedY, y)};
}

std::pair<double, double> NeighbourIndex::BesideX(double x) const {
    return {Below(SortedX, x), Above(SortedX, x)};
}

std::pair<double, double> NeighbourIndex::BesideY(double y) const {
    return {Below(SortedY, y), Above(SortedY, y)};
}

}  // namespace kmx::display
