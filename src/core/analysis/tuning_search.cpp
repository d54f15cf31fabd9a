#include "analysis/tuning_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace kmx::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

}  // namespace

TuningSearch::TuningSearch(TuningSearchSettings settings)
    : Settings(std::move(settings)),
      Levels(Settings.LevelsDb.size()),
      Cells(Settings.Frequencies * Levels),
      Columns(Settings.Frequencies) {
    Settings.MaxPresentations = std::max(1, Settings.MaxPresentations);
}

std::size_t TuningSearch::Budget() const {
    return Settings.Frequencies * Levels * static_cast<std::size_t>(Settings.MaxPresentations);
}

double TuningSearch::MeanOf(std::size_t f, std::size_t l) const {
    const Cell& cell = At(f, l);
    return cell.Valid() > 0 ? cell.Sum / cell.Valid() : kNaN;
}

// A verdict is taken as it stands once one presentation more could hardly turn it: the mean lies
// ConfidenceZ standard errors of a Poisson count at the criterion away from it, or the point has
// had all its presentations.
bool TuningSearch::Confident(std::size_t f, std::size_t l) const {
    const Cell& cell = At(f, l);
    if (cell.Answered + cell.Pending >= Settings.MaxPresentations) return true;
    if (cell.Valid() == 0) return false;
    const double se = std::sqrt(std::max(Criterion, 1.0) / cell.Valid());
    return std::abs(MeanOf(f, l) - Criterion) >= Settings.ConfidenceZ * se;
}

void TuningSearch::Answer(GridCell cell, std::int32_t count) {
    Cell& c = At(cell);
    if (c.Pending > 0) --c.Pending;
    ++c.Answered;
    if (count < 0) {
        ++c.Failed;
        return;
    }
    const auto v = static_cast<double>(count);
    c.Sum += v;
    c.SumSquares += v * v;
}

void TuningSearch::Withdraw(GridCell cell) {
    Cell& c = At(cell);
    if (c.Pending > 0) {
        --c.Pending;
        --PresentedCount;
    }
}

// The nearest bracketed threshold up to three frequencies away on either side (the mean of both
// when they are equally near): a tuning curve moves little from one frequency step to the next.
std::optional<std::size_t> TuningSearch::Prediction(std::size_t f) const {
    const std::size_t n = Settings.Frequencies;
    for (std::size_t d = 1; d <= 3; ++d) {
        std::optional<std::size_t> below, above;
        if (f >= d && Columns[f - d].View.Status == ColumnStatus::Bracketed)
            below = Columns[f - d].View.ThresholdLevel;
        if (f + d < n && Columns[f + d].View.Status == ColumnStatus::Bracketed)
            above = Columns[f + d].View.ThresholdLevel;
        if (below && above) return (*below + *above) / 2;
        if (below) return below;
        if (above) return above;
    }
    return std::nullopt;
}

void TuningSearch::PlanColumn(std::size_t f) {
    ColumnPlan& plan = Columns[f];
    plan.Want.reset();
    plan.Presentations = 0;
    plan.Pending = false;
    std::vector<double> means(Levels, kNaN);
    for (std::size_t l = 0; l < Levels; ++l) {
        const Cell& cell = At(f, l);
        plan.Presentations += cell.Answered + cell.Pending;
        plan.Pending = plan.Pending || cell.Pending > 0;
        means[l] = MeanOf(f, l);
    }
    auto measured = [&](std::size_t l) { return !std::isnan(means[l]); };
    auto yes = [&](std::size_t l) { return means[l] >= Criterion; };
    auto canAsk = [&](std::size_t l) {
        const Cell& cell = At(f, l);
        return cell.Answered + cell.Pending < Settings.MaxPresentations;
    };
    // The first of these points whose verdict may still turn gets presented again.
    auto confirm = [&](std::initializer_list<std::size_t> levels) {
        for (std::size_t l : levels)
            if (l != kNone && measured(l) && !Confident(f, l) && canAsk(l)) {
                plan.Want = l;
                return true;
            }
        return false;
    };

    const std::optional<std::size_t> t = ThresholdLevelIndex(means, Criterion);
    plan.View.ThresholdLevel = t;
    if (t) {
        std::size_t lo = kNone;  // the highest level below t that did not respond
        for (std::size_t l = 0; l < *t; ++l)
            if (measured(l) && !yes(l)) lo = l;
        plan.LowestPossible = lo == kNone ? 0 : lo + 1;
        std::size_t above = kNone;
        for (std::size_t l = *t + 1; l < Levels && above == kNone; ++l)
            if (measured(l)) above = l;
        if (*t > 0 && !measured(*t - 1)) {
            // Bracketed from below only by the level step: the level just below is asked.
            plan.Want = *t - 1;
            plan.View.Status = ColumnStatus::Searching;
        } else if (confirm({*t > 0 ? *t - 1 : kNone, *t, above})) {
            plan.View.Status = ColumnStatus::Searching;
        } else {
            plan.View.Status = ColumnStatus::Bracketed;
        }
        return;
    }

    // No threshold yet. hi: the highest measured level when it responded (nothing above it to
    // pair with yet); lo: the highest non-responding level below hi (or below the grid). A level
    // that responded alone, with a non-responding one above it, is taken for noise once its
    // verdict stands.
    std::size_t top = kNone;
    for (std::size_t l = 0; l < Levels; ++l)
        if (measured(l)) top = l;
    std::size_t hi = kNone, lo = kNone;
    if (top != kNone && yes(top)) {
        hi = top;
        for (std::size_t l = 0; l < hi; ++l)
            if (measured(l) && !yes(l)) lo = l;
    } else {
        lo = top;
    }
    plan.LowestPossible = lo == kNone ? 0 : lo + 1;
    plan.View.Status = ColumnStatus::Searching;
    const std::size_t bottom = lo == kNone ? 0 : lo + 1;  // the lowest level still open
    if (confirm({hi != kNone && bottom == hi ? lo : kNone, hi})) return;
    if (hi != kNone) {
        if (bottom == hi) {
            // Bracketed below; the level above must respond as well.
            if (hi + 1 < Levels) {
                if (canAsk(hi + 1)) plan.Want = hi + 1;
            } else {
                plan.View.Status = ColumnStatus::NoThreshold;  // nothing above to pair with
            }
            return;
        }
    } else if (lo != kNone && lo + 1 == Levels) {
        plan.View.Status = ColumnStatus::NoThreshold;
        return;
    }
    // The open range is [bottom, end): the neighbours' threshold where it lies in it, else its
    // middle.
    const std::size_t end = hi == kNone ? Levels : hi;
    std::size_t probe = bottom + (end - bottom) / 2;
    if (const auto predicted = Prediction(f)) {
        if (*predicted >= bottom && *predicted < end)
            probe = *predicted;
        else if (*predicted >= end && hi != kNone)
            probe = end - 1;  // responded where the neighbours did: look one step lower
        else if (*predicted < bottom)
            probe = std::min(end - 1, bottom + 1);  // did not respond there: look a step higher
    }
    if (canAsk(probe)) plan.Want = probe;
}

// Which frequencies still matter once a threshold is bracketed somewhere: every frequency whose
// threshold could still lie at or below the lowest one found (a CF candidate), and, walking from
// each CF outwards, every frequency up to and including the first whose threshold lies more than
// BandDb above it (the edges of the band the analysis interpolates). The rest are left.
void TuningSearch::MarkRelevance() {
    CfLevel.reset();
    for (const ColumnPlan& c : Columns)
        if (c.View.Status == ColumnStatus::Bracketed &&
            (!CfLevel || *c.View.ThresholdLevel < *CfLevel))
            CfLevel = c.View.ThresholdLevel;
    if (!CfLevel) return;
    const double bandTop = Settings.LevelsDb[*CfLevel] + Settings.BandDb + 1e-9;
    const std::size_t n = Settings.Frequencies;
    std::vector<char> needed(n, 0);
    for (std::size_t f = 0; f < n; ++f)
        if (Columns[f].View.Status == ColumnStatus::Searching &&
            Columns[f].LowestPossible <= *CfLevel)
            needed[f] = 1;
    auto outside = [&](const ColumnPlan& c) {
        if (c.View.Status == ColumnStatus::NoThreshold) return true;
        if (c.View.Status == ColumnStatus::Bracketed)
            return Settings.LevelsDb[*c.View.ThresholdLevel] > bandTop;
        return c.LowestPossible >= Levels || Settings.LevelsDb[c.LowestPossible] > bandTop;
    };
    for (std::size_t cf = 0; cf < n; ++cf) {
        const ColumnPlan& c = Columns[cf];
        if (c.View.Status != ColumnStatus::Bracketed || c.View.ThresholdLevel != CfLevel) continue;
        needed[cf] = 1;
        for (std::size_t f = cf; f-- > 0;) {
            needed[f] = 1;
            if (outside(Columns[f])) break;
        }
        for (std::size_t f = cf + 1; f < n; ++f) {
            needed[f] = 1;
            if (outside(Columns[f])) break;
        }
    }
    for (std::size_t f = 0; f < n; ++f) {
        ColumnPlan& c = Columns[f];
        if (!needed[f] && c.View.Status == ColumnStatus::Searching) {
            c.View.Status = ColumnStatus::NotNeeded;
            c.Want.reset();
        }
        // Where the figures are decided (the CF, the band and its edges), the points of the
        // bracket get every presentation the full map would give them, so that one noisy
        // presentation cannot move the CF's threshold or an edge of the band.
        if (needed[f] && c.View.Status == ColumnStatus::Bracketed) {
            const std::size_t t = *c.View.ThresholdLevel;
            std::size_t above = t + 1;
            while (above < Levels && At(f, above).Valid() == 0) ++above;
            for (std::size_t l : {t > 0 ? t - 1 : kNone, t, above < Levels ? above : kNone}) {
                if (l == kNone) continue;
                const Cell& cell = At(f, l);
                if (cell.Answered + cell.Pending < Settings.MaxPresentations) {
                    c.Want = l;
                    c.View.Status = ColumnStatus::Searching;
                    break;
                }
            }
        }
    }
}

void TuningSearch::Plan() {
    // The response criterion exactly as the analysis forms it: over every valid answer at the
    // lowest level.
    double sum = 0, squares = 0;
    int n = 0;
    for (std::size_t f = 0; f < Settings.Frequencies && Levels > 0; ++f) {
        const Cell& cell = At(f, 0);
        sum += cell.Sum;
        squares += cell.SumSquares;
        n += cell.Valid();
    }
    const double mean = n > 0 ? sum / n : 0.0;
    const double sd = n > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1))) : 0.0;
    Criterion = ResponseCriterionOf(mean, sd, Settings.Criterion);
    // Twice: a column's prediction reads the neighbours' verdicts of this round.
    for (int round = 0; round < 2; ++round)
        for (std::size_t f = 0; f < Settings.Frequencies; ++f) PlanColumn(f);
    MarkRelevance();
}

std::optional<GridCell> TuningSearch::Next() {
    if (PresentedCount >= Budget() || Levels == 0) return std::nullopt;
    auto take = [&](GridCell cell) {
        ++At(cell).Pending;
        ++PresentedCount;
        return cell;
    };

    // First the spontaneous rate: the lowest level at every frequency, and more rounds of it
    // until SpontaneousPresentations are in (or the lowest level is used up).
    const std::size_t nf = Settings.Frequencies;
    const std::size_t wanted = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(Settings.SpontaneousPresentations, 0)),
        nf * static_cast<std::size_t>(Settings.MaxPresentations));
    std::size_t spontaneous = 0;
    std::size_t fewest = kNone;
    for (std::size_t f = 0; f < nf; ++f) {
        const Cell& cell = At(f, 0);
        const auto had = static_cast<std::size_t>(cell.Answered + cell.Pending);
        spontaneous += had;
        if (cell.Answered + cell.Pending < Settings.MaxPresentations &&
            (fewest == kNone ||
             had < static_cast<std::size_t>(At(fewest, 0).Answered + At(fewest, 0).Pending)))
            fewest = f;
    }
    const bool everyColumn = fewest == kNone || At(fewest, 0).Answered + At(fewest, 0).Pending > 0;
    if ((!everyColumn || spontaneous < wanted) && fewest != kNone) return take({fewest, 0});

    Plan();
    // Nearer a frequency with the lowest threshold first: those frequencies decide the figures.
    std::vector<std::size_t> distance(nf, 0);
    if (CfLevel) {
        std::size_t last = kNone;
        for (std::size_t f = 0; f < nf; ++f) {
            if (Columns[f].View.Status == ColumnStatus::Bracketed &&
                Columns[f].View.ThresholdLevel == CfLevel)
                last = f;
            distance[f] = last == kNone ? kNone : f - last;
        }
        last = kNone;
        for (std::size_t f = nf; f-- > 0;) {
            if (Columns[f].View.Status == ColumnStatus::Bracketed &&
                Columns[f].View.ThresholdLevel == CfLevel)
                last = f;
            if (last != kNone) distance[f] = std::min(distance[f], last - f);
        }
    }
    std::optional<std::size_t> best;
    auto better = [&](std::size_t a, std::size_t b) {
        const ColumnPlan& x = Columns[a];
        const ColumnPlan& y = Columns[b];
        if (x.Pending != y.Pending) return !x.Pending;
        if (x.Presentations != y.Presentations) return x.Presentations < y.Presentations;
        if (distance[a] != distance[b]) return distance[a] < distance[b];
        return a < b;
    };
    for (std::size_t f = 0; f < nf; ++f)
        if (Columns[f].Want && (!best || better(f, *best))) best = f;
    if (!best) return std::nullopt;
    return take({*best, *Columns[*best].Want});
}

bool TuningSearch::Done() {
    for (const Cell& cell : Cells)
        if (cell.Pending > 0) return false;
    if (PresentedCount >= Budget()) return true;
    Plan();
    return std::none_of(Columns.begin(), Columns.end(),
                        [](const ColumnPlan& c) { return c.Want.has_value(); });
}

ColumnView TuningSearch::Column(std::size_t frequency) {
    Plan();
    return Columns[frequency].View;
}

Text TuningSearch::Activity() {
    const std::size_t nf = Settings.Frequencies;
    std::size_t spontaneous = 0;
    for (std::size_t f = 0; f < nf && Levels > 0; ++f) spontaneous += At(f, 0).Answered;
    bool everyColumn = true;
    for (std::size_t f = 0; f < nf && Levels > 0; ++f)
        everyColumn = everyColumn && At(f, 0).Answered > 0;
    if (!everyColumn)
        return Text(KMX_TR("analysis", "Spontanrate bei %1 dB: %2 Darbietungen"))
            .Arg(FloatToDotStr(Settings.LevelsDb.front()))
            .Arg(std::to_string(spontaneous));
    Plan();
    std::size_t bracketed = 0, open = 0;
    for (const ColumnPlan& c : Columns) {
        if (c.View.Status == ColumnStatus::Bracketed || c.View.Status == ColumnStatus::NoThreshold)
            ++bracketed;
        else if (c.View.Status == ColumnStatus::Searching)
            ++open;
    }
    if (!CfLevel)
        return Text(KMX_TR("analysis", "Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen"))
            .Arg(std::to_string(bracketed))
            .Arg(std::to_string(open));
    return Text(KMX_TR("analysis",
                       "Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen, niedrigste "
                       "Schwelle %3 dB"))
        .Arg(std::to_string(bracketed))
        .Arg(std::to_string(open))
        .Arg(FloatToDotStr(Settings.LevelsDb[*CfLevel]));
}

std::size_t TuningSearch::EstimatedLeft() const {
    const std::size_t nf = Settings.Frequencies;
    if (nf == 0 || Levels == 0) return 0;
    const auto most = static_cast<std::size_t>(Settings.MaxPresentations);
    auto had = [&](std::size_t f, std::size_t l) {
        return static_cast<std::size_t>(At(f, l).Answered + At(f, l).Pending);
    };
    std::size_t pending = 0;
    for (const Cell& cell : Cells) pending += static_cast<std::size_t>(cell.Pending);
    // A frequency whose threshold is still searched: a bisection over the levels, each probe
    // asked about twice.
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < Levels) ++bits;
    const std::size_t search = 2 * bits;
    std::size_t left = pending;
    for (std::size_t f = 0; f < nf; ++f) {
        const ColumnPlan& c = Columns[f];
        if (c.View.Status != ColumnStatus::Searching) continue;
        std::size_t column = 0;
        for (std::size_t l = 0; l < Levels; ++l) column += had(f, l);
        std::size_t need = 0;
        if (c.View.ThresholdLevel) {
            const std::size_t t = *c.View.ThresholdLevel;
            for (std::size_t l : {t > 0 ? t - 1 : kNone, t, t + 1 < Levels ? t + 1 : kNone})
                if (l != kNone) need += most - std::min(most, had(f, l));
        } else {
            need = search > column ? search - column : 1;
            if (CfLevel) need = std::min<std::size_t>(need, 2) + most;
        }
        left += std::max<std::size_t>(need, 1);
    }
    const std::size_t rest = Budget() - std::min(Budget(), PresentedCount) + pending;
    return std::min(rest, left);
}

}  // namespace kmx::analysis
