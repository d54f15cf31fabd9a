#pragma once
// The plan: the sweep definition turned into the ordered list of grid points of one run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/random_source.h"
#include "common/text.h"
#include "engine/stimulus_params.h"
#include "engine/workspace.h"

namespace kmx::engine {

// One point text per grid point: FloatToDotStr(x) ";" FloatToDotStr(y), internal units.
using PointList = std::vector<std::string>;

// The largest plan the program builds: 2^20 points (a 1024 x 1024 grid, about twelve days per
// repetition at one second a point). Larger sweeps (a tiny step over a wide range, a step too
// small to move the value at all) are refused before anything is allocated for them.
inline constexpr std::size_t MaxPlanPoints = std::size_t{1} << 20;

// The message a refused plan shows (caption "Achtung").
Text PlanTooLargeMessage();

struct Plan {
    PointList Points;
    bool TooLarge = false;  // refused: more than MaxPlanPoints points; Points is empty
};

// The axis values of the sweep, without the texts. A zero, negative or NaN step (only possible
// through a parameter file) gives the start value alone when start <= stop; that axis has one
// value, as if its stop equalled its start.
struct PlanAxes {
    std::vector<double> X;
    std::vector<double> Y;
    bool TooLarge = false;
    std::size_t PointCount() const { return TooLarge ? 0 : X.size() * Y.size(); }
};
PlanAxes BuildPlanAxes(const Workspace& ws);

std::string PointText(double x, double y);

// The grid in X-major order (linear, or logarithmic along X with LogStimulusBox), shuffled with
// the workspace's random source when ZufallBox is checked.
Plan BuildPlan(Workspace& ws);

// A random permutation drawn exactly like moving point Below(remaining) of the old list to the
// end of a new list, n times; O(n log n).
void ShufflePlan(PointList& points, RandomSource& random);

// Params with the X value of the point text at ParamIndex(XWasBinIch, XSinusNum) and the Y value
// at ParamIndex(YWasBinIch, YSinusNum). An axis that addresses no element (a bad index from a
// file) or a value that does not read as a number leaves that element as it is in Params.
TStimulusParams PointToParams(const Workspace& ws, std::string_view pointText);
// The same over another stimulus than Params (the measured one, MParams, for a recorded point).
TStimulusParams PointToParams(const Workspace& ws, const TStimulusParams& base,
                              std::string_view pointText);

// Round(R * P * Mess1Dauer / 60 / 1000), ties to even.
std::int64_t EstimateMinutes(std::int64_t repetitions, std::size_t points, double mess1DauerMs);

// The text of the duration label "ca. Dau.: " for the current settings: the estimate followed by
// " min" ("zu groß" for a refused plan). The repetitions come from WiederholText, a text that is
// not a number counting with its leading digits. Counting the points draws no random numbers.
Text DurationLabelText(const Workspace& ws);
// "<minutes> min", as the label shows an estimate.
std::string DurationMinutesText(std::int64_t minutes);

}  // namespace kmx::engine
