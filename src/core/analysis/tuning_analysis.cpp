/*
 * Derives a tuning summary from a frequency/level map. Both AnalyseTuning overloads give an
 * Analyser the decoded MessList points and two callbacks: the spike count of repetition r at entry
 * i, and the length of repetition r, taken once from ErgList and once from the plot's readings.
 * Run checks the axes, places the valid points in a grid of distinct X and Y and sums the counts
 * per cell. It then runs the steps in a fixed order (means, spontaneous statistics and response
 * criterion, thresholds, CF, best frequencies, Q), each step reading what earlier steps left in
 * the result or in Threshold and Cf.
 */
#include "analysis/tuning_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"
#include "display/plot_data.h"
#include "display/plot_points.h"
#include "engine/spike_list.h"

namespace kmx::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The dB above the minimum threshold of Q10, Q30 and Q40, in the order of TuningResult::Q.
constexpr std::array<int, 3> kQLevels{10, 30, 40};

std::vector<double> SortedDistinct(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Exact equality: values that differ only by rounding become separate columns.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Callers pass values taken from sorted itself, so the position found is that value's exact index.
std::size_t IndexOf(const std::vector<double>& sorted, double v) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), v) -
                                    sorted.begin());
}

std::string HzText(double hz) {
    // For example, 1234.56 is rounded half-even to 1234.6 before formatting; DbText does the same
    // to three decimals.
    return FloatToDotStr(RoundHalfEven(hz * 10.0) / 10.0);
}

std::string DbText(double db) {
    return FloatToDotStr(RoundHalfEven(db * 1000.0) / 1000.0);
}

bool IsFrequencyLevelMap(const engine::Workspace& ws) {
    // Accepted only for these axis kinds with the same sine on both axes.
    return ws.XWasBinIch == 0 && ws.YWasBinIch == 1 && ws.XSinusNum == ws.YSinusNum;
}

// Per point (level row, frequency column): the sum, the sum of squares and the number of the
// valid responses.
struct Cell {
    double Sum = 0;
    double SumSquares = 0;
    int N = 0;
};

// Fills the result it references in place; NX, NY, Cells, Threshold and Cf are scratch passed
// between the steps of Run and hold nothing before Run has reached them.
class Analyser {
public:
    Analyser(const engine::Workspace& ws, const TuningCriterion& criterion, TuningResult& result)
        : Ws(ws), Criterion(criterion), R(result) {}

    // points: entry i of MessList read; count(r, i) and length(r) as the plot reads them.
    template <typename Count, typename Length>
    void Run(const std::vector<std::optional<display::PointXY>>& points, Count&& count,
             Length&& length) {
        if (!IsFrequencyLevelMap(Ws)) {
            R.Message = KMX_TR("analysis",
                               "Keine Frequenz/Pegel-Karte: X muss die Frequenz und Y die "
                               "Amplitude desselben Sinus sein.");
            return;
        }
        R.Repetitions = engine::RepetitionsStored(Ws);
        // Only points with at least one valid response span the map.
        std::vector<char> valid(points.size(), 0);
        // A point is valid once any repetition gives it a count >= 0; negative counts are
        // failures, counted only for readable points. Each repetition's length is clipped to the
        // point count.
        for (int r = 1; r <= R.Repetitions; ++r) {
            const std::size_t n = std::min(length(r), points.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (count(r, i) >= 0)
                    valid[i] = 1;
                else if (points[i])
                    ++R.FailedResponses;
            }
        }
        std::vector<double> xs, ys;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!points[i] || !valid[i]) continue;
            xs.push_back(points[i]->X);
            ys.push_back(points[i]->Y);
        }
        const std::vector<double> sortedX = SortedDistinct(std::move(xs));
        const std::vector<double> sortedY = SortedDistinct(std::move(ys));
        // Analysable stays false, and the steps below never run on a grid smaller than 3 x 3.
        if (sortedX.size() < 3 || sortedY.size() < 3) {
            R.Message = KMX_TR("analysis", "Die Karte hat weniger als 3 x 3 gemessene Punkte.");
            return;
        }
        NX = sortedX.size();
        NY = sortedY.size();
        // X and Y are held in thousandths: 8000000 becomes 8000 Hz.
        for (double x : sortedX) R.FrequenciesHz.push_back(x / 1000.0);
        for (double y : sortedY) R.LevelsDb.push_back(y / 1000.0);

        // Where each point lies in the grid, found once.
        std::vector<std::size_t> cellOf(points.size(), 0);
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i] && valid[i])
                cellOf[i] = IndexOf(sortedY, points[i]->Y) * NX + IndexOf(sortedX, points[i]->X);
        Cells.assign(NX * NY, Cell{});
        // A second pass, because the grid's size is only known after every valid point has been
        // seen.
        for (int r = 1; r <= R.Repetitions; ++r) {
            const std::size_t n = std::min(length(r), points.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (!points[i] || !valid[i]) continue;
                const std::int32_t c = count(r, i);
                if (c < 0) continue;
                Cell& cell = Cells[cellOf[i]];
                const auto v = static_cast<double>(c);
                cell.Sum += v;
                cell.SumSquares += v * v;
                ++cell.N;
            }
        }
        R.Analysable = true;
        Means();
        Spontaneous();
        ThresholdCurve();
        Characteristic();
        BestFrequencies();
        for (std::size_t k = 0; k < kQLevels.size(); ++k) R.Q[k] = Sharpness(kQLevels[k]);
    }

private:
    double Mean(std::size_t iy, std::size_t ix) const { return R.MeanResponse[iy][ix]; }
    bool Responds(std::size_t iy, std::size_t ix) const {
        const double m = Mean(iy, ix);
        // A point without valid data (NaN) never responds.
        return !std::isnan(m) && m >= R.ResponseCriterion;
    }

    void Means() {
        R.MeanResponse.assign(NY, std::vector<double>(NX, kNaN));
        for (std::size_t iy = 0; iy < NY; ++iy)
            for (std::size_t ix = 0; ix < NX; ++ix) {
                const Cell& cell = Cells[iy * NX + ix];
                // A cell without any valid count stays NaN and is counted as a point without data.
                if (cell.N > 0)
                    R.MeanResponse[iy][ix] = cell.Sum / cell.N;
                else
                    ++R.PointsWithoutData;
            }
    }

    // Mean and standard deviation (n - 1) over every point and repetition of the lowest level.
    void Spontaneous() {
        double sum = 0, squares = 0;
        int n = 0;
        for (std::size_t ix = 0; ix < NX; ++ix) {
            // Cells 0..NX-1 are row 0, the lowest level. For counts 2 and 4: sum 6, squares 20,
            // (20 - 36/2)/1 = 2, SD ≈ 1.41. The max with 0 guards against rounding below zero; a
            // single count gives SD 0.
            const Cell& cell = Cells[ix];
            sum += cell.Sum;
            squares += cell.SumSquares;
            n += cell.N;
        }
        R.SpontaneousLevelDb = R.LevelsDb.front();
        R.SpontaneousMean = n > 0 ? sum / n : 0.0;
        R.SpontaneousSd =
            n > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1))) : 0.0;
        R.ResponseCriterion = ResponseCriterionOf(R.SpontaneousMean, R.SpontaneousSd, Criterion);
    }

    // The lowest level from which the point and the next higher measured level both respond.
    void ThresholdCurve() {
        Threshold.assign(NX, std::nullopt);
        std::vector<double> column(NY);
        for (std::size_t ix = 0; ix < NX; ++ix) {
            for (std::size_t iy = 0; iy < NY; ++iy) column[iy] = Mean(iy, ix);
            // Threshold keeps the level index for Characteristic and Edge, and Thresholds gets the
            // level in dB, or none.
            Threshold[ix] = ThresholdLevelIndex(column, R.ResponseCriterion);
            R.Thresholds.push_back(
                {R.FrequenciesHz[ix],
                 Threshold[ix] ? std::optional(R.LevelsDb[*Threshold[ix]]) : std::nullopt});
        }
    }

    // Lowest threshold; ties go to the larger response summed from the threshold upwards, then to
    // the lower frequency.
    void Characteristic() {
        std::optional<std::size_t> best;
        double bestSum = 0;
        for (std::size_t ix = 0; ix < NX; ++ix) {
            if (!Threshold[ix]) continue;
            double sum = 0;
            for (std::size_t iy = *Threshold[ix]; iy < NY; ++iy)
                if (!std::isnan(Mean(iy, ix))) sum += Mean(iy, ix);
            // Strict comparisons: a column equal in both threshold and sum loses to the earlier
            // one, that is, to the lower frequency.
            if (!best || *Threshold[ix] < *Threshold[*best] ||
                (*Threshold[ix] == *Threshold[*best] && sum > bestSum)) {
                best = ix;
                bestSum = sum;
            }
        }
        // No column has a threshold: both figures share the reason, and Cf stays empty, which
        // Sharpness passes on.
        if (!best) {
            const Text reason = KMX_TR("analysis", "keine Antwort über dem Kriterium");
            R.CharacteristicHz.Reason = R.MinimumThresholdDb.Reason = reason;
            return;
        }
        Cf = *best;
        R.CharacteristicHz.Value = R.FrequenciesHz[*best];
        R.MinimumThresholdDb.Value = R.LevelsDb[*Threshold[*best]];
    }

    void BestFrequencies() {
        for (std::size_t iy = 0; iy < NY; ++iy) {
            LevelRow row{R.LevelsDb[iy], std::nullopt, 0.0};
            std::optional<std::size_t> best;
            for (std::size_t ix = 0; ix < NX; ++ix)
                if (Responds(iy, ix) && (!best || Mean(iy, ix) > Mean(iy, *best))) best = ix;
            if (best) {
                row.BestFrequencyHz = R.FrequenciesHz[*best];
                row.BestResponse = Mean(iy, *best);
            }
            R.BestFrequencies.push_back(row);
        }
    }

    // One edge of the band at `level`, walking from the CF outwards by `step` (-1 or +1): between
    // the last frequency whose threshold lies at or below the level and the first above it, by
    // linear interpolation of the threshold in log frequency.
    std::optional<double> Edge(double level, int step, Text& reason) const {
        // Every column passed has a threshold at or below the level, starting with the CF, whose
        // threshold is the minimum, so t > level >= tIn and the division below never divides by
        // zero. For example, 30 dB at 1000 Hz, 50 dB at 2000 Hz and a level of 40 give share 0.5,
        // hence an edge near 1414 Hz.
        std::size_t inside = *Cf;
        for (;;) {
            if ((step < 0 && inside == 0) || (step > 0 && inside + 1 == NX)) {
                reason = step < 0 ? KMX_TR("analysis", "Bandkante unterhalb von %1 Hz")
                                        .Arg(HzText(R.FrequenciesHz.front()))
                                  : KMX_TR("analysis", "Bandkante oberhalb von %1 Hz")
                                        .Arg(HzText(R.FrequenciesHz.back()));
                return std::nullopt;
            }
            const std::size_t next = step < 0 ? inside - 1 : inside + 1;
            if (!Threshold[next]) {
                reason = KMX_TR("analysis", "keine Schwelle bei %1 Hz")
                             .Arg(HzText(R.FrequenciesHz[next]));
                return std::nullopt;
            }
            const double t = R.LevelsDb[*Threshold[next]];
            if (t > level) {
                const double tIn = R.LevelsDb[*Threshold[inside]];
                const double share = (level - tIn) / (t - tIn);
                const double logIn = std::log(R.FrequenciesHz[inside]);
                const double logOut = std::log(R.FrequenciesHz[next]);
                return std::exp(logIn + share * (logOut - logIn));
            }
            inside = next;
        }
    }

    QFigure Sharpness(int dbAbove) const {
        QFigure q;
        q.DbAbove = dbAbove;
        if (!Cf) {
            q.Q.Reason = R.CharacteristicHz.Reason;
            return q;
        }
        // With a minimum threshold of 30 dB and a top level of 70 dB, the levels are 40, 60 and
        // 70, all measured; the 1e-9 absorbs rounding.
        const double level = *R.MinimumThresholdDb.Value + dbAbove;
        q.Measured = level <= R.LevelsDb.back() + 1e-9;
        if (!q.Measured) {
            q.Q.Reason = KMX_TR("analysis", "Karte reicht nicht bis %1 dB").Arg(DbText(level));
            return q;
        }
        const auto low = Edge(level, -1, q.Q.Reason);
        if (!low) return q;
        const auto high = Edge(level, +1, q.Q.Reason);
        if (!high) return q;
        q.LowHz = *low;
        q.HighHz = *high;
        // For example, a CF of 8000 Hz with edges at 6000 and 10000 Hz gives a Q of 2.0.
        q.Q.Value = *R.CharacteristicHz.Value / (*high - *low);
        return q;
    }

    const engine::Workspace& Ws;
    TuningCriterion Criterion;
    TuningResult& R;
    std::size_t NX = 0;
    std::size_t NY = 0;
    std::vector<Cell> Cells;
    std::vector<std::optional<std::size_t>> Threshold;  // level index per frequency
    std::optional<std::size_t> Cf;
};

}  // namespace

TuningResult AnalyseTuning(const engine::Workspace& ws, const TuningCriterion& criterion) {
    TuningResult result;
    const auto points = display::ReadPoints(ws.MessList);
    // Each list is parsed once; a negative count marks a failed entry. Index 0 is unused, so that
    // r indexes directly.
    std::array<std::vector<std::int32_t>, engine::MaxRepetitions + 1> counts;
    for (int r = 1; r <= engine::RepetitionsStored(ws); ++r) {
        const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
        auto& c = counts[static_cast<std::size_t>(r)];
        c.reserve(list.size());
        for (const auto& text : list) c.push_back(engine::SpikeCount(text));
    }
    Analyser(ws, criterion, result)
        .Run(
            points, [&](int r, std::size_t i) { return counts[static_cast<std::size_t>(r)][i]; },
            [&](int r) { return counts[static_cast<std::size_t>(r)].size(); });
    return result;
}

TuningResult AnalyseTuning(const engine::Workspace& ws, const display::PlotData& data,
                           const TuningCriterion& criterion) {
    TuningResult result;
    // The plot has read the lists already, so no text is parsed again here.
    Analyser(ws, criterion, result)
        .Run(
            data.Points(), [&](int r, std::size_t i) { return data.Count(r, i); },
            [&](int r) { return data.Length(r); });
    return result;
}

double ResponseCriterionOf(double spontaneousMean, double spontaneousSd,
                           const TuningCriterion& criterion) {
    // For example, a mean of 1 and an SD of 0.3 with the defaults give 1 + max(0.6, 1) = 2.
    return spontaneousMean + std::max(criterion.CriterionSd * spontaneousSd, criterion.FloorSpikes);
}

std::optional<std::size_t> ThresholdLevelIndex(const std::vector<double>& means,
                                               double responseCriterion) {
    const std::size_t n = means.size();
    // Levels without data are skipped without clearing previous, so two responding levels with a
    // NaN level between them still count as consecutive. With means [0.5, 3, NaN, 4] and a
    // criterion of 2, index 1 is returned; a responding top level on its own gives nothing.
    std::size_t previous = n;  // the last level measured, if it responded
    for (std::size_t iy = 0; iy < n; ++iy) {
        const double m = means[iy];
        if (std::isnan(m)) continue;  // nothing valid: look at the next level
        if (!(m >= responseCriterion)) {
            previous = n;
            continue;
        }
        if (previous < n) return previous;
        previous = iy;
    }
    return std::nullopt;
}

std::string FigureText(const Figure& figure, int decimals) {
    // The reason is always written in German here.
    if (!figure.Value) return "nicht bestimmbar (" + figure.Reason.German() + ")";
    return FormatFixed(*figure.Value, decimals);
}

Text SummaryLine(const TuningResult& result) {
    if (!result.Analysable) return result.Message;
    if (!result.CharacteristicHz.Value)
        return KMX_TR("analysis", "CF nicht bestimmbar (%1)").Arg(result.CharacteristicHz.Reason);
    Text line = KMX_TR("analysis", "CF %1 Hz   Schwelle %2 dB")
                    .Arg(HzText(*result.CharacteristicHz.Value))
                    .Arg(DbText(*result.MinimumThresholdDb.Value));
    for (const QFigure& q : result.Q) {
        // Q10 is always shown, while Q30 and Q40 only appear when the map reaches their level.
        if (!q.Measured && q.DbAbove != 10) continue;
        // The figures follow one another as they are; only their words are catalogued.
        line = Text("%1   Q%2 %3")
                   .Arg(std::move(line))
                   .Arg(std::to_string(q.DbAbove))
                   .Arg(q.Q.Value ? Text(FormatFixed(*q.Q.Value, 2))
                                  : Text(KMX_TR("analysis", "nicht bestimmbar")));
    }
    return line;
}

}  // namespace kmx::analysis
