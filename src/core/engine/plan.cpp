#include "engine/plan.h"

#include <cmath>

#include "common/number_text.h"

namespace kmx::engine {

namespace {

// Values start, start + step, ... while <= stop, by repeated addition in double precision: no
// rounding to the step grid, so an accumulated error can drop the last value (0, 0.1, 0.2 for
// 0..0.3 step 0.1). Stops counting past `limit` values; the caller then refuses the plan.
std::vector<double> LinearAxis(double start, double step, double stop, std::size_t limit) {
    std::vector<double> values;
    if (!(step > 0.0)) {
        if (start <= stop) values.push_back(start);
        return values;
    }
    for (double v = start; v <= stop; v += step) {
        values.push_back(v);
        if (values.size() > limit) break;  // also ends a step too small to move v at all
    }
    return values;
}

// The logarithmic X grid: N = Round(XStep / 1000) values equally spaced on the logarithmic axis
// over (XStart - XStep, XStop + XStep]. Intermediate results are carried in extended precision
// and rounded to double where noted, as the axis of the plot does.
std::vector<double> LogAxis(const Workspace& ws, std::size_t limit, bool& tooLarge) {
    std::vector<double> values;
    const double n = RoundHalfEven(ws.XStep / 1000.0);
    if (!(n > 0.0)) return values;
    if (n > static_cast<double>(limit)) {
        tooLarge = true;
        return values;
    }
    const auto count = static_cast<std::size_t>(n);
    const long double logSkal = ws.LogSkal;
    const long double lnRange = std::log(1.0L + logSkal);
    const long double span = (static_cast<long double>(ws.XStop) - ws.XStart) +
                             2.0L * static_cast<long double>(ws.XStep);
    values.reserve(count);
    // A shape factor that is not positive (only possible from a file) has no logarithmic grid;
    // the values then lie equally spaced on the linear axis the plot falls back to, which is the
    // limit of the formula as the factor goes to 0.
    const bool linear = !(ws.LogSkal > 0.0);
    for (std::size_t j = 1; j <= count; ++j) {
        const long double f = static_cast<long double>(j) / static_cast<long double>(count);
        if (linear) {
            values.push_back(static_cast<double>(f * span + ws.XStart - ws.XStep));
            continue;
        }
        const double l = static_cast<double>(lnRange * f);
        double x =
            static_cast<double>((std::exp(static_cast<long double>(l)) - 1.0L) / logSkal * span);
        x = static_cast<double>(static_cast<long double>(x) + ws.XStart - ws.XStep);
        values.push_back(x);
    }
    return values;
}

}  // namespace

Text PlanTooLargeMessage() {
    return Text(KMX_TR("engine",
                       "Der Messplan ist zu groß (mehr als %1 Punkte)! Bitte Schrittweiten "
                       "überprüfen."))
        .Arg(std::to_string(MaxPlanPoints));
}

PlanAxes BuildPlanAxes(const Workspace& ws) {
    PlanAxes axes;
    axes.Y = LinearAxis(ws.YStart, ws.YStep, ws.YStop, MaxPlanPoints);
    if (ws.LogStimulusBox)
        axes.X = LogAxis(ws, MaxPlanPoints, axes.TooLarge);
    else
        axes.X = LinearAxis(ws.XStart, ws.XStep, ws.XStop, MaxPlanPoints);
    // Compare without forming the product: both sizes are at most MaxPlanPoints + 1.
    if (!axes.X.empty() && axes.Y.size() > MaxPlanPoints / axes.X.size()) axes.TooLarge = true;
    if (axes.X.size() > MaxPlanPoints && !axes.Y.empty()) axes.TooLarge = true;
    return axes;
}

std::string PointText(double x, double y) {
    return FloatToDotStr(x) + ";" + FloatToDotStr(y);
}

Plan BuildPlan(Workspace& ws) {
    Plan plan;
    PlanAxes axes = BuildPlanAxes(ws);
    if (axes.TooLarge) {
        plan.TooLarge = true;
        return plan;
    }
    plan.Points.reserve(axes.PointCount());
    std::vector<std::string> yTexts;
    yTexts.reserve(axes.Y.size());
    for (double y : axes.Y) yTexts.push_back(";" + FloatToDotStr(y));
    for (double x : axes.X) {
        const std::string xText = FloatToDotStr(x);
        for (const auto& yText : yTexts) plan.Points.push_back(xText + yText);
    }
    if (ws.ZufallBox) ShufflePlan(plan.Points, ws.Random);
    return plan;
}

void ShufflePlan(PointList& points, RandomSource& random) {
    const std::size_t n = points.size();
    if (n < 2) {
        // A one-point list still draws once, as the literal permutation does.
        if (n == 1) random.Below(1);
        return;
    }
    // Fenwick tree over "still in the old list" flags; finding the i-th remaining point is a
    // descent over powers of two.
    std::vector<std::uint32_t> tree(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) tree[parent] += tree[i];
    }
    std::size_t topBit = 1;
    while (topBit * 2 <= n) topBit *= 2;

    PointList shuffled;
    shuffled.reserve(n);
    for (std::size_t remaining = n; remaining > 0; --remaining) {
        std::uint32_t want = random.Below(static_cast<std::uint32_t>(remaining));  // 0-based rank
        std::size_t pos = 0;
        for (std::size_t step = topBit; step > 0; step /= 2) {
            std::size_t next = pos + step;
            if (next <= n && tree[next] <= want) {
                pos = next;
                want -= tree[next];
            }
        }
        const std::size_t index = pos;  // 0-based index of the chosen point
        shuffled.push_back(std::move(points[index]));
        for (std::size_t i = index + 1; i <= n; i += i & (~i + 1)) tree[i] -= 1;
    }
    points = std::move(shuffled);
}

TStimulusParams PointToParams(const Workspace& ws, std::string_view pointText) {
    return PointToParams(ws, ws.Params, pointText);
}

TStimulusParams PointToParams(const Workspace& ws, const TStimulusParams& base,
                              std::string_view pointText) {
    TStimulusParams p = base;
    const auto semi = pointText.find(';');
    const std::string_view xText = pointText.substr(0, semi);
    std::string_view yText;
    if (semi != std::string_view::npos) {
        yText = pointText.substr(semi + 1);
        yText = yText.substr(0, yText.find(';'));
    }
    auto store = [&p](std::int32_t param, std::int32_t sine, std::string_view text) {
        if (param < 0 || param >= ParamsPerSine || sine < 0 || sine > 1) return;
        if (auto v = ParseDotDouble(text))
            p.Value[static_cast<std::size_t>(ParamIndex(param, sine))] = *v;
    };
    store(ws.XWasBinIch, ws.XSinusNum, xText);
    store(ws.YWasBinIch, ws.YSinusNum, yText);
    return p;
}

std::int64_t EstimateMinutes(std::int64_t repetitions, std::size_t points, double mess1DauerMs) {
    return RoundToInt(static_cast<double>(repetitions) * static_cast<double>(points) *
                      mess1DauerMs / 60.0 / 1000.0);
}

std::string DurationMinutesText(std::int64_t minutes) {
    return std::to_string(minutes) + " min";
}

Text DurationLabelText(const Workspace& ws) {
    const PlanAxes axes = BuildPlanAxes(ws);
    if (axes.TooLarge) return KMX_TR("engine", "zu groß");
    const std::int32_t reps = IntOrLeadingDigits(ws.WiederholText);
    return DurationMinutesText(EstimateMinutes(reps, axes.PointCount(), ws.Mess1Dauer));
}

}  // namespace kmx::engine
