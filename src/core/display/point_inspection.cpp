/*
 * Turns a click in pixels back into measured X and Y values by undoing the plot's mapping: pixels
 * to the 1000-unit plot square, then plot units to the sweep, with the Y mirror applied again.
 * FindClickedPoint takes the readable MessList entry nearest to that value. PickPoint chains it
 * with PointCaption and PointResponses for the timing window. DeletePointSpikes empties the
 * point's responses in each stored repetition, then recomputes the maxima.
 */
#include "display/point_inspection.h"

#include <cmath>

#include "display/plot_frame.h"
#include "display/plot_points.h"

namespace kmx::display {

namespace {

long double Ext(double v) {
    return static_cast<long double>(v);
}

}  // namespace

std::optional<ClickValue> ClickToValue(const engine::Workspace& ws, double clickX, double clickY,
                                       std::int32_t boxWidth, std::int32_t boxHeight) {
    // A zero box size would divide by zero in the next lines, and a zero MXStep in the column
    // snap.
    if (ws.MAnzWieder == 0 || boxWidth == 0 || boxHeight == 0 || ws.MXStep == 0.0 ||
        ws.MYStep == 0.0)
        return std::nullopt;

    // Undoes PlotToPixel: pixel y counts down from the top, so height 500 and clickY 400 give v =
    // 200.
    const long double u = 1000.0L * Ext(clickX) / static_cast<long double>(boxWidth);
    const long double h = boxHeight;
    const long double v = (h - Ext(clickY)) / h * 1000.0L;

    const long double span = (Ext(ws.MXStop) - Ext(ws.MXStart)) + 2.0L * Ext(ws.MXStep);
    // Undoes XToPlot's u = fraction * 850 + 100.
    const long double fx = (u - 100.0L) / 850.0L;
    long double x = 0;
    if (ws.xAchse && ws.LogSkal > 0.0) {
        const long double logSkal = Ext(ws.LogSkal);
        const long double t = std::log(logSkal + 1.0L) * fx;
        // Undoes the logarithmic fraction: e^t - 1 equals offset * LogSkal / span, so offset =
        // (e^t - 1) / LogSkal * span and x = offset + MXStart - MXStep.
        x = (std::exp(t) - 1.0L) / logSkal * span + Ext(ws.MXStart) - Ext(ws.MXStep);
    } else {
        // Linear case: x = MXStart + span * fx - MXStep. The snap below turns MXStart 100, MXStep
        // 50 and x 137 into index Round(0.74) = 1, so x becomes 150.
        x = Ext(ws.MXStart) + span * fx - Ext(ws.MXStep);
        // Snapped to the column (ties to even on the column index). MXStep of a logarithmic grid
        // holds the number of points, not a distance, so such a grid is not snapped.
        if (!ws.MLogStimulus)
            x = static_cast<long double>(RoundExt((x - Ext(ws.MXStart)) / Ext(ws.MXStep))) *
                    Ext(ws.MXStep) +
                Ext(ws.MXStart);
    }

    // Undoes YToPlot's v = offset / span * 860 + 90.
    long double y =
        Ext(ws.MYStart) +
        ((Ext(ws.MYStop) - Ext(ws.MYStart)) + 2.0L * Ext(ws.MYStep)) * ((v - 90.0L) / 860.0L) -
        Ext(ws.MYStep);
    // The plot mirrors the grid onto itself (MYStart and the last grid value swap places); the
    // click is mirrored back the same way, so it finds the row drawn under it even when MYStop
    // lies between two grid values.
    if (ws.YAchsenSpiegel) y = MirrorY(ws, static_cast<double>(y));
    return ClickValue{static_cast<double>(x), static_cast<double>(y)};
}

std::optional<std::size_t> FindClickedPoint(const engine::Workspace& ws, double clickX,
                                            double clickY, std::int32_t boxWidth,
                                            std::int32_t boxHeight) {
    const auto click = ClickToValue(ws, clickX, clickY, boxWidth, boxHeight);
    if (!click) return std::nullopt;
    // A point farther than 10^15 in value units is never picked.
    long double best = 1e15L;
    std::optional<std::size_t> picked;
    for (std::size_t i = 0; i < ws.MessList.size(); ++i) {
        const auto p = ReadPointText(ws.MessList[i]);
        if (!p) continue;
        const long double dx = Ext(p->X) - Ext(click->X);
        const long double dy = Ext(p->Y) - Ext(click->Y);
        // The distance is taken in measured values, not pixels, so the axis with larger numbers
        // weighs more.
        const long double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < best) {
            best = distance;
            picked = i;
        }
    }
    return picked;
}

std::string PointCaption(const engine::Workspace& ws, std::size_t index) {
    // An index past MessList or an unreadable entry gives an empty caption.
    const auto p = index < ws.MessList.size() ? ReadPointText(ws.MessList[index]) : std::nullopt;
    if (!p) return {};
    // The shown Y is diminished by YAchsenDelta, as the Y axis labels of DrawAxes are.
    const double shownY = static_cast<double>(Ext(p->Y) - Ext(ws.YAchsenDelta));
    return FormatAxisValue(p->X) + "/" + FormatAxisValue(shownY) + " (" + ws.XAchsenString + "/" +
           ws.YAchsenString + ")";
}

std::vector<std::string> PointResponses(const engine::Workspace& ws, std::size_t index) {
    std::vector<std::string> responses;
    const int reps = engine::RepetitionsStored(ws);
    for (int r = 1; r <= reps; ++r) {
        // Repetitions are read from ErgList[1] onwards, so ErgList must hold a list for each of
        // 1..reps; shorter lists are skipped, and fewer responses than repetitions may result.
        const auto& results = ws.ErgList[static_cast<std::size_t>(r)];
        if (index < results.size()) responses.push_back(results[index]);
    }
    return responses;
}

std::optional<PickedPoint> PickPoint(const engine::Workspace& ws, double clickX, double clickY,
                                     std::int32_t boxWidth, std::int32_t boxHeight) {
    const auto index = FindClickedPoint(ws, clickX, clickY, boxWidth, boxHeight);
    if (!index) return std::nullopt;
    return PickedPoint{*index, PointCaption(ws, *index), PointResponses(ws, *index)};
}

void DeletePointSpikes(engine::Workspace& ws, std::size_t index) {
    const int reps = engine::RepetitionsStored(ws);
    for (int r = 1; r <= reps; ++r) {
        auto& results = ws.ErgList[static_cast<std::size_t>(r)];
        // The entry is cleared, not erased, so later entries keep the indices of their MessList
        // points.
        if (index < results.size()) results[index].clear();
    }
    // Run once, after every repetition is cleared, so it sees the point emptied in all of them.
    engine::RecomputeMaxima(ws);
}

}  // namespace kmx::display
