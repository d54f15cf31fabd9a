#pragma once
// The measured points as the plot reads them: every MessList entry's X and Y value, read once per
// drawing, and the neighbour search of the colour cells.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kmx::display {

struct PointXY {
    double X = 0;
    double Y = 0;
};

// A point text: the X value is the text before the first ";", the Y value the text after it up
// to the next ";" or the end, both with a decimal point. A text that does not read as two
// numbers (only possible from an edited file) gives nothing: such a point is not drawn, is
// nobody's neighbour and cannot be clicked.
std::optional<PointXY> ReadPointText(std::string_view text);

// Every MessList entry read once.
std::vector<std::optional<PointXY>> ReadPoints(const std::vector<std::string>& messList);

// The nearest smaller and larger X and Y values found among the measured points; -1 and 10^15
// stand for none found (grid values are never negative).
struct Neighbours {
    double XBelow = -1.0;
    double XAbove = 1e15;
    double YBelow = -1.0;
    double YAbove = 1e15;
};

// The search as the program has always done it: every entry of MessList read and compared, for
// every cell. Quadratic over a whole map; kept as the reference of the fast search below.
Neighbours FindNeighbours(const std::vector<std::string>& messList, double x, double y);

// The same answers from the distinct X and Y values, sorted once per drawing: two binary
// searches per axis instead of a pass over every point.
class NeighbourIndex {
public:
    explicit NeighbourIndex(const std::vector<std::optional<PointXY>>& points);
    Neighbours Find(double x, double y) const;
    // The X neighbours alone (XBelow, XAbove), and the Y neighbours: the one depends only on x,
    // the other only on y.
    std::pair<double, double> BesideX(double x) const;
    std::pair<double, double> BesideY(double y) const;

private:
    std::vector<double> SortedX;
    std::vector<double> SortedY;
};

}  // namespace kmx::display
