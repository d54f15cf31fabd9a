#include "analysis/tuning_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace kmx::analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// How far the coarse pass goes down at a time while the curve is wide at its level.
constexpr double kDescendDb = 20.0;
// A lowest level presented beside a want that waits for an answer: at most this many times the
// spontaneous presentations of the start.
constexpr std::size_t kFillerShare = 3;
// How far from the CF a lower threshold is looked for.
constexpr std::size_t kClimbSteps = 3;
// The least the aim allows for, whatever the grid: the spontaneous rate, the coarse pass and
// the bracket at the CF do not shrink with the grid, and verdicts taken at the loose bound
// on a small grid's aim make a lone burst of spontaneous spikes a threshold.
constexpr double kLeastAim = 100.0;

std::size_t Bits(std::size_t n) {
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < n) ++bits;
    return bits;
}

}  // namespace

TuningSearch::TuningSearch(TuningSearchSettings settings)
    : Settings(std::move(settings)),
      Levels(Settings.LevelsDb.size()),
      Cells(Settings.Frequencies * Levels),
      Views(Settings.Frequencies) {
    Settings.MaxPresentations = std::max(1, Settings.MaxPresentations);
    if (Levels > 0) CoarseLevel = static_cast<std::size_t>(std::lround(0.75 * (Levels - 1)));
    // About eight frequencies, evenly spread, the outer ones half a spacing from the edges.
    const std::size_t spacing = std::max<std::size_t>(1, Settings.Frequencies / 8);
    for (std::size_t f = spacing / 2; f < Settings.Frequencies; f += spacing)
        CoarseColumns.push_back(f);
}

std::size_t TuningSearch::Budget() const {
    return Settings.Frequencies * Levels * static_cast<std::size_t>(Settings.MaxPresentations);
}

std::size_t TuningSearch::Limit() const {
    const auto aim = static_cast<std::size_t>(
        std::floor(Settings.AimShare * static_cast<double>(Budget()) + 1e-9));
    return std::min(Budget(), std::max(aim, static_cast<std::size_t>(kLeastAim)));
}

// The presentations the stages before the band should leave for it: the band's edges decide Q10
// and come last, so the looks and repeats before them are cut first.
double TuningSearch::Spent() const {
    const bool beforeBand = StageNow == SearchStage::Spontaneous ||
                            StageNow == SearchStage::Locate || StageNow == SearchStage::Threshold;
    return static_cast<double>(PresentedCount + ClosedPasses) +
           (beforeBand ? Settings.BandReserve : 0.0);
}

// Past PressedShare of the limit (counting the band's reserve), verdicts are taken at the band's
// bound and no presentation is spent beside a want that waits; past LateShare at the loose bound,
// without the extra presentations of a threshold; with only LastFew left, on one answer.
bool TuningSearch::Pressed() const {
    return Spent() >= Settings.PressedShare * static_cast<double>(Limit());
}

bool TuningSearch::Late() const {
    return Spent() >= Settings.LateShare * static_cast<double>(Limit());
}

bool TuningSearch::Last() const {
    return PresentedCount + ClosedPasses + Settings.LastFew >= Limit();
}

double TuningSearch::MeanOf(std::size_t f, std::size_t l) const {
    const Cell& cell = At(f, l);
    return cell.Valid() > 0 ? cell.Sum / cell.Valid() : kNaN;
}

TuningSearch::Verdict TuningSearch::VerdictOf(std::size_t f, std::size_t l) const {
    if (At(f, l).Valid() == 0) return Verdict::Unknown;
    return MeanOf(f, l) >= Criterion ? Verdict::Yes : Verdict::No;
}

// The sequential test: the log likelihood ratio of the point's counts (Poisson) between a clear
// response, as far above the criterion as the criterion lies above the spontaneous mean, and the
// spontaneous mean. The verdict stands once the ratio lies beyond the bound on the side the
// analysis's verdict (mean against the criterion) takes, or the point has had all its
// presentations.
bool TuningSearch::Settled(std::size_t f, std::size_t l, double bound) const {
    const bool late = Late();
    if (late)
        bound = std::min(bound, Settings.LooseBound);
    else if (Pressed())
        bound = std::min(bound, Settings.BandBound);
    const Cell& cell = At(f, l);
    if (cell.Answered + cell.Pending >= Settings.MaxPresentations) return true;
    if (cell.Valid() == 0) return false;
    if (Last() && l > 0) return true;
    // The lowest level is the spontaneous rate's: a response there stands only on every
    // presentation the full map gives it (else a point of noise would be a threshold at 0 dB).
    if (l == 0 && MeanOf(f, l) >= Criterion) return false;
    const double spontaneous = std::max(SpontaneousMean, 0.05);
    const double response = std::max(2.0 * Criterion - SpontaneousMean, spontaneous + 0.5);
    const double ratio =
        cell.Sum * std::log(response / spontaneous) - cell.Valid() * (response - spontaneous);
    return MeanOf(f, l) >= Criterion ? ratio >= bound + (late ? 0.0 : Settings.YesMargin)
                                     : ratio <= -bound;
}

bool TuningSearch::AdjacentInPass(std::size_t a, std::size_t b) const {
    const auto i = std::find(CoarseColumns.begin(), CoarseColumns.end(), a);
    return i != CoarseColumns.end() && i + 1 != CoarseColumns.end() && *(i + 1) == b;
}

std::vector<double> TuningSearch::Means(std::size_t f) const {
    std::vector<double> means(Levels);
    for (std::size_t l = 0; l < Levels; ++l) means[l] = MeanOf(f, l);
    return means;
}

std::optional<std::size_t> TuningSearch::FileThreshold(std::size_t f) const {
    return ThresholdLevelIndex(Means(f), Criterion);
}

bool TuningSearch::ColumnWaits(std::size_t f) const {
    for (std::size_t l = 0; l < Levels; ++l)
        if (At(f, l).Pending > 0) return true;
    return false;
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

void TuningSearch::Ask(std::size_t f, std::size_t l, bool waits) {
    if (!CanAsk(f, l)) return;
    Wants.push_back({{f, l}, waits || At(f, l).Pending > 0});
    if (Views[f].Status != ColumnStatus::Bracketed) Views[f].Status = ColumnStatus::Searching;
}

// The threshold of column f bracketed as the analysis finds it: its rule on the measured means
// gives t, t - 1 is measured and a settled no (or t is the lowest level), t and the next measured
// level above it are settled yeses. Without a threshold yet, the open range lies above the
// highest level that did not respond and below the lowest that did; the probe is the hint, held
// inside the range, else the range's middle. No threshold: the highest level did not respond, or
// responded alone above one that did not.
TuningSearch::Bracket TuningSearch::Exact(std::size_t f, std::optional<std::size_t> hint,
                                          double bound) const {
    Bracket r;
    const std::vector<double> means = Means(f);
    auto measured = [&](std::size_t l) { return !std::isnan(means[l]); };
    auto yes = [&](std::size_t l) { return means[l] >= Criterion; };
    auto confirm = [&](std::initializer_list<std::size_t> levels) {
        for (std::size_t l : levels)
            if (l != kNone && measured(l) && !Settled(f, l, bound)) {
                r.Want = l;
                return true;
            }
        return false;
    };

    if (const std::optional<std::size_t> t = ThresholdLevelIndex(means, Criterion)) {
        std::size_t above = kNone;
        for (std::size_t l = *t + 1; l < Levels && above == kNone; ++l)
            if (measured(l)) above = l;
        if (*t > 0 && !measured(*t - 1) && CanAsk(f, *t - 1)) {
            r.Want = *t - 1;
            return r;
        }
        // The full map pairs the threshold with the level right above it, never one further up.
        if (*t + 1 < Levels && !measured(*t + 1) && CanAsk(f, *t + 1)) {
            r.Want = *t + 1;
            return r;
        }
        if (confirm({*t > 0 ? *t - 1 : kNone, *t, above})) return r;
        // The threshold's own level stands on as many presentations as a lone burst of
        // spontaneous spikes cannot fake.
        if (!Late() && At(f, *t).Valid() + At(f, *t).Pending < Settings.ThresholdPresentations &&
            CanAsk(f, *t)) {
            r.Want = *t;
            return r;
        }
        r.Done = true;
        r.Threshold = t;
        return r;
    }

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
    const std::size_t bottom = lo == kNone ? 0 : lo + 1;  // the lowest level still open
    if (confirm({hi != kNone && bottom == hi ? lo : kNone, hi})) return r;
    if (hi != kNone && bottom == hi) {
        // Bracketed below; the level above must respond as well.
        if (hi + 1 < Levels && CanAsk(f, hi + 1))
            r.Want = hi + 1;
        else
            r.Done = true;  // nothing above to pair with
        return r;
    }
    if (hi == kNone && lo != kNone && lo + 1 == Levels) {
        if (confirm({lo})) return r;
        r.Done = true;
        return r;
    }
    const std::size_t end = hi == kNone ? Levels : hi;
    // A hint the answers have left more than a level behind (a spontaneous burst at the lowest
    // level made it) says nothing more: a walk up from it would cost a presentation per level.
    const bool hinted = hint && *hint + 1 >= bottom;
    const std::size_t probe =
        hinted ? std::clamp(*hint, bottom, end - 1) : bottom + (end - bottom) / 2;
    if (CanAsk(f, probe))
        r.Want = probe;
    else
        r.Done = true;  // only failed answers there: nothing more to learn
    return r;
}

// The stage's choices, from the answers so far; the stages move on here when their answers
// are in, as often as one step gives the next its answers already.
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
    SpontaneousMean = n > 0 ? sum / n : 0.0;
    SpontaneousCount = static_cast<std::size_t>(n);
    const double sd = n > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1))) : 0.0;
    Criterion = ResponseCriterionOf(SpontaneousMean, sd, Settings.Criterion);

    for (int step = 0; step < 4 * static_cast<int>(Settings.Frequencies + Levels) + 16; ++step) {
        Wants.clear();
        for (ColumnView& v : Views) v = ColumnView{ColumnStatus::NotNeeded, std::nullopt};
        bool moved = false;
        if (StageNow == SearchStage::Spontaneous || StageNow == SearchStage::Locate) {
            moved = PlanLocate();
        } else if (!Candidates.empty()) {
            moved = PlanThreshold();
            if (!moved && (StageNow == SearchStage::Band || StageNow == SearchStage::Finished))
                PlanBand();
        }
        if (!moved) break;
    }
    // What the search knows of the frequencies it does not ask about now.
    for (std::size_t f = 0; f < Settings.Frequencies && Levels > 0; ++f) {
        ColumnView& v = Views[f];
        if (v.Status != ColumnStatus::NotNeeded) continue;
        v.ThresholdLevel = FileThreshold(f);
        if (!v.ThresholdLevel && VerdictOf(f, Levels - 1) == Verdict::No &&
            Settled(f, Levels - 1, Settings.LooseBound))
            v.Status = ColumnStatus::NoThreshold;
    }
}

// The spontaneous rate at the lowest level, spread over the frequencies; then the coarse pass:
// about eight frequencies at three quarters of the level range, a level above the threshold of
// most units. Nothing responds: the highest level, then every frequency there. The curve wide
// at its level (three frequencies of the pass or more respond): 20 dB lower over those, until
// fewer respond or none (then the level above counts). The CF's first guess is the middle of
// the responding frequencies.
bool TuningSearch::PlanLocate() {
    const std::size_t nf = Settings.Frequencies;
    const auto most = static_cast<std::size_t>(Settings.MaxPresentations);
    const std::size_t wanted = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(Settings.SpontaneousPresentations, 0)), nf * most);
    std::size_t had = 0;
    for (std::size_t f = 0; f < nf; ++f) had += static_cast<std::size_t>(Had(f, 0));
    StageNow = SpontaneousCount < wanted ? SearchStage::Spontaneous : SearchStage::Locate;
    if (had < wanted) {
        // The frequency with the fewest, spread: the k-th of `wanted` evenly spaced first.
        std::size_t best = kNone;
        for (std::size_t k = 0; k < wanted; ++k) {
            const std::size_t f = std::min(nf - 1, (2 * k + 1) * nf / (2 * wanted));
            if (CanAsk(f, 0) && (best == kNone || Had(f, 0) < Had(best, 0))) best = f;
        }
        for (std::size_t f = 0; f < nf && best == kNone; ++f)
            if (CanAsk(f, 0)) best = f;
        if (best != kNone) Ask(best, 0, false);
    }

    bool settled = SpontaneousCount >= wanted || had >= wanted;
    // A frequency of the pass that does not respond is left at a loose bound; one that does
    // becomes the CF's region, so its yes is taken at the band's bound (a lone burst of
    // spontaneous spikes at one frequency would lead the search away from the CF).
    for (std::size_t f : CoarseColumns)
        if (!Settled(f, CoarseLevel,
                     VerdictOf(f, CoarseLevel) == Verdict::Yes ? Settings.BandBound
                                                               : Settings.LooseBound)) {
            Ask(f, CoarseLevel, false);
            settled = false;
        } else if (At(f, CoarseLevel).Pending > 0) {
            settled = false;
        }
    if (!settled) return false;
    for (std::size_t f = 0; f < nf; ++f)
        if (At(f, 0).Pending > 0) return false;  // the criterion may still move

    std::vector<std::size_t> responders;
    for (std::size_t f : CoarseColumns)
        if (VerdictOf(f, CoarseLevel) == Verdict::Yes) responders.push_back(f);
    // The middle of the longest run of neighbouring frequencies of the pass that responded (a
    // lone one elsewhere is more likely noise than a second peak).
    auto toThreshold = [&](const std::vector<std::size_t>& found) {
        std::size_t from = 0, bestFrom = 0, bestTo = 0;
        for (std::size_t i = 1; i <= found.size(); ++i) {
            const bool runEnds = i == found.size() || !AdjacentInPass(found[i - 1], found[i]);
            if (!runEnds) continue;
            if (i - 1 - from > bestTo - bestFrom) {
                bestFrom = from;
                bestTo = i - 1;
            }
            from = i;
        }
        Candidates = {(found[bestFrom] + found[bestTo] + 1) / 2};
        CandidateHints = {std::nullopt};
        StageNow = SearchStage::Threshold;
    };
    if (responders.empty()) {
        if (WentDown)
            toThreshold(HigherResponders);
        else
            LocateFurther();
        return true;
    }
    std::size_t lower = CoarseLevel;
    while (lower > 0 &&
           Settings.LevelsDb[CoarseLevel] - Settings.LevelsDb[lower] < kDescendDb - 1e-9)
        --lower;
    if (responders.size() >= 3 && lower >= 1 && lower < CoarseLevel) {
        HigherResponders = responders;
        HigherLevel = CoarseLevel;
        CoarseLevel = lower;
        CoarseColumns = responders;
        WentDown = true;
        return true;
    }
    toThreshold(responders);
    return true;
}

// Nothing responded where the pass looked: the highest level, then every frequency there; then
// the unit responds nowhere.
void TuningSearch::LocateFurther() {
    StageNow = SearchStage::Locate;
    if (CoarseLevel + 1 < Levels) {
        CoarseLevel = Levels - 1;
        WentUp = true;
    } else if (!Filled) {
        Filled = true;
        CoarseColumns.clear();
        for (std::size_t f = 0; f < Settings.Frequencies; ++f) CoarseColumns.push_back(f);
    } else {
        Silent = true;
        StageNow = SearchStage::Finished;
    }
}

// Every CF candidate's threshold bracketed exactly, strictly tested: the CF is the one with the
// lowest (the first found on a tie). Its neighbours are asked at the level below its threshold;
// one that responds there becomes a candidate, and so does any frequency whose measured points
// give a lower threshold than the CF's, so that the analysis of the file finds the CF's.
bool TuningSearch::PlanThreshold() {
    // While a candidate's bracket is still being confirmed, its threshold as the points give it
    // now stands in for it: the neighbours are asked meanwhile, not after.
    bool open = false, searching = false;
    std::optional<std::size_t> best, bestThreshold;
    for (std::size_t i = 0; i < Candidates.size(); ++i) {
        const std::size_t f = Candidates[i];
        const Bracket b = Exact(f, CandidateHints[i], Settings.StrictBound);
        std::optional<std::size_t> t = b.Threshold;
        Views[f].ThresholdLevel = t;
        if (!b.Done) {
            if (b.Want) Ask(f, *b.Want, ColumnWaits(f));
            Views[f].Status = ColumnStatus::Searching;
            open = true;
            t = FileThreshold(f);
            searching = searching || !t;
        } else {
            Views[f].Status = t ? ColumnStatus::Bracketed : ColumnStatus::NoThreshold;
        }
        if (t && (!bestThreshold || *t < *bestThreshold)) {
            best = f;
            bestThreshold = t;
        }
    }
    Cf = best;
    CfThreshold = bestThreshold;
    if (open) StageNow = SearchStage::Threshold;
    if (searching || (open && !best)) return false;
    auto isCandidate = [&](std::size_t f) {
        return std::find(Candidates.begin(), Candidates.end(), f) != Candidates.end();
    };
    if (!best) {
        // The guess responded nowhere: the responding frequency of the coarse pass nearest it.
        std::optional<std::size_t> next;
        for (std::size_t f = 0; f < Settings.Frequencies; ++f) {
            if (isCandidate(f)) continue;
            bool responded = false;
            for (std::size_t l = 0; l < Levels; ++l)
                responded = responded || (l > 0 && VerdictOf(f, l) == Verdict::Yes);
            const auto distance = [&](std::size_t g) {
                return g > Candidates.front() ? g - Candidates.front() : Candidates.front() - g;
            };
            if (responded && (!next || distance(f) < distance(*next))) next = f;
        }
        if (!next) {
            // What responded was noise: the pass looks further.
            Candidates.clear();
            CandidateHints.clear();
            WentDown = false;
            LocateFurther();
            return true;
        }
        Candidates.push_back(*next);
        CandidateHints.push_back(std::nullopt);
        return true;
    }
    // A frequency whose points give a threshold as low as the CF's is bracketed as strictly:
    // the analysis picks the CF among them.
    bool added = false;
    for (std::size_t f = 0; f < Settings.Frequencies; ++f) {
        if (isCandidate(f)) continue;
        if (const auto t = FileThreshold(f); t && *t <= *bestThreshold) {
            Candidates.push_back(f);
            CandidateHints.push_back(*t);
            added = true;
        }
    }
    if (added) return true;
    // The frequencies up to ClimbSteps away at the level below the CF's threshold: a broad
    // curve's threshold steps down a level only every few frequencies.
    bool checking = false;
    if (*bestThreshold > 0) {
        const std::size_t below = *bestThreshold - 1;
        std::optional<std::size_t> climb;
        for (std::size_t d = 1; d <= kClimbSteps; ++d)
            for (std::size_t nb : {*best - d, *best + d}) {
                if (nb >= Settings.Frequencies || isCandidate(nb)) continue;  // *best - d wraps
                if (!Settled(nb, below, Settings.LooseBound)) {
                    Ask(nb, below, ColumnWaits(nb));
                    checking = true;
                } else if (VerdictOf(nb, below) == Verdict::Yes &&
                           (!climb || MeanOf(nb, below) > MeanOf(*climb, below))) {
                    climb = nb;
                }
            }
        if (climb) {
            Candidates.push_back(*climb);
            CandidateHints.push_back(below);
            return true;
        }
    }
    if (checking || open) {
        StageNow = SearchStage::Threshold;
        return false;
    }
    // The frequencies that share the CF's threshold: every one measured at the same levels from
    // the threshold up to the highest any of them has, so that the analysis's choice among them
    // (the largest sum of the means from the threshold up) compares like with like, and the CF
    // is its choice. A neighbour of it that responds more at the threshold's level joins them:
    // on a broad curve's flat bottom the response grows towards the CF.
    const std::size_t t0 = *bestThreshold;
    std::vector<std::size_t> tied;
    std::vector<char> levels(Levels, 0);
    for (std::size_t f : Candidates)
        if (Views[f].Status == ColumnStatus::Bracketed && Views[f].ThresholdLevel == t0) {
            tied.push_back(f);
            for (std::size_t l = t0; l < Levels; ++l)
                if (VerdictOf(f, l) != Verdict::Unknown) levels[l] = 1;
        }
    for (std::size_t f : tied)
        for (std::size_t l = t0; l < Levels && tied.size() > 1; ++l)
            if (levels[l] && !Settled(f, l, Settings.LooseBound)) {
                Ask(f, l, false);
                checking = true;
            }
    if (checking) {
        StageNow = SearchStage::Threshold;
        return false;
    }
    double bestSum = -1;
    for (std::size_t f : tied) {
        double sum = 0;
        for (std::size_t l = t0; l < Levels; ++l)
            if (VerdictOf(f, l) != Verdict::Unknown) sum += MeanOf(f, l);
        if (sum > bestSum || (sum == bestSum && f < *best)) {
            bestSum = sum;
            best = f;
        }
    }
    Cf = best;
    for (std::size_t nb : {*best - 1, *best + 1}) {
        if (nb >= Settings.Frequencies || isCandidate(nb)) continue;
        if (!Settled(nb, t0, Settings.LooseBound)) {
            Ask(nb, t0, ColumnWaits(nb));
            checking = true;
        } else if (VerdictOf(nb, t0) == Verdict::Yes && MeanOf(nb, t0) > MeanOf(*best, t0)) {
            Candidates.push_back(nb);
            CandidateHints.push_back(t0);
            return true;
        }
    }
    if (checking) {
        StageNow = SearchStage::Threshold;
        return false;
    }
    if (StageNow != SearchStage::Threshold) return false;
    StageNow = SearchStage::Band;
    return true;
}

// The band at the CF's threshold + BandDb, walked outwards on each side as the analysis walks
// it: a frequency is inside when its points give a threshold at or below the band's level (that
// level and the next measured above it respond), the first outside ends the side. The first
// outside and the last inside get their thresholds bracketed exactly (the analysis interpolates
// the edge between them); the ones between need only be inside.
void TuningSearch::PlanBand() {
    BandLevel.reset();
    BandColumns = 0;
    if (!Cf || !CfThreshold) {
        StageNow = SearchStage::Finished;
        return;
    }
    const double bandTop = Settings.LevelsDb[*CfThreshold] + Settings.BandDb + 1e-9;
    if (bandTop > Settings.LevelsDb.back() + 2e-9) {
        StageNow = SearchStage::Finished;  // the map does not reach the band's level
        return;
    }
    std::size_t b = *CfThreshold;
    while (b + 1 < Levels && Settings.LevelsDb[b + 1] <= bandTop) ++b;
    BandLevel = b;
    const auto nf = static_cast<long>(Settings.Frequencies);
    bool open = false;
    for (const long side : {-1L, 1L}) {
        std::size_t lastInside = *Cf;
        std::optional<std::size_t> outside;
        bool waiting = false;
        for (long g = static_cast<long>(*Cf) + side; g >= 0 && g < nf; g += side) {
            const auto f = static_cast<std::size_t>(g);
            if (const auto known = std::find(Candidates.begin(), Candidates.end(), f);
                known != Candidates.end() && Views[f].Status == ColumnStatus::Bracketed) {
                if (*Views[f].ThresholdLevel <= b) {
                    lastInside = f;
                    ++BandColumns;
                    continue;
                }
                outside = f;
                break;
            }
            const bool columnWaits = ColumnWaits(f);
            if (!Settled(f, b, Settings.StrictBound)) {
                Ask(f, b, columnWaits);
                waiting = true;
                break;
            }
            if (VerdictOf(f, b) == Verdict::Yes) {
                std::size_t partner = kNone;
                for (std::size_t l = b + 1; l < Levels && partner == kNone; ++l)
                    if (VerdictOf(f, l) != Verdict::Unknown) partner = l;
                if ((partner == kNone || partner > b + 1) && b + 1 < Levels && CanAsk(f, b + 1)) {
                    Ask(f, b + 1, columnWaits);
                    waiting = true;
                    break;
                }
                if (partner != kNone && !Settled(f, partner, Settings.StrictBound)) {
                    Ask(f, partner, columnWaits);
                    waiting = true;
                    break;
                }
                if (partner != kNone && VerdictOf(f, partner) == Verdict::No && partner > b + 1 &&
                    CanAsk(f, b + 1)) {
                    Ask(f, b + 1, columnWaits);
                    waiting = true;
                    break;
                }
            }
            if (const auto t = FileThreshold(f); t && *t <= b) {
                Views[f] = {ColumnStatus::InBand, t};
                lastInside = f;
                ++BandColumns;
                continue;
            }
            outside = f;
            break;
        }
        if (waiting) {
            open = true;
            continue;
        }
        if (!outside) continue;  // inside to the grid's edge: no edge to find on this side
        const Bracket out = Exact(*outside, b + 1, Settings.BandBound);
        Views[*outside] = {
            out.Done ? (out.Threshold ? ColumnStatus::Bracketed : ColumnStatus::NoThreshold)
                     : ColumnStatus::Searching,
            out.Threshold};
        if (!out.Done) {
            if (out.Want && CanAsk(*outside, *out.Want)) {
                Ask(*outside, *out.Want, ColumnWaits(*outside));
                // Near the limit, a first outside frequency without any threshold comes first:
                // without one the analysis gives no Q10 at all.
                if (Last() && !FileThreshold(*outside))
                    std::rotate(Wants.begin(), Wants.end() - 1, Wants.end());
            }
            open = true;
        }
        if (lastInside != *Cf) {
            const Bracket in = Exact(lastInside, b > 0 ? b - 1 : 0, Settings.BandBound);
            Views[lastInside] = {in.Done ? ColumnStatus::Bracketed : ColumnStatus::Searching,
                                 in.Threshold};
            if (!in.Done) {
                if (in.Want) Ask(lastInside, *in.Want, ColumnWaits(lastInside));
                open = true;
            }
        }
    }
    StageNow = open ? SearchStage::Band : SearchStage::Finished;
}

// The lowest level at a frequency far from the CF, fewest there first: while every want waits
// for an answer, this point is never wasted (the criterion is formed from it).
std::optional<GridCell> TuningSearch::Filler() const {
    if (Pressed()) return std::nullopt;
    const std::size_t nf = Settings.Frequencies;
    std::size_t had = 0;
    for (std::size_t f = 0; f < nf; ++f) had += static_cast<std::size_t>(Had(f, 0));
    const std::size_t cap =
        kFillerShare * static_cast<std::size_t>(std::max(Settings.SpontaneousPresentations, 1));
    if (had >= cap) return std::nullopt;
    std::size_t centre = nf / 2;
    if (Cf)
        centre = *Cf;
    else if (!Candidates.empty())
        centre = Candidates.front();
    std::optional<std::size_t> best;
    auto distance = [&](std::size_t f) { return f > centre ? f - centre : centre - f; };
    for (std::size_t f = 0; f < nf; ++f) {
        if (!CanAsk(f, 0) || At(f, 0).Pending > 0) continue;
        if (!best || Had(f, 0) < Had(*best, 0) ||
            (Had(f, 0) == Had(*best, 0) && distance(f) > distance(*best)))
            best = f;
    }
    if (!best || distance(*best) < 2) return std::nullopt;
    return GridCell{*best, 0};
}

std::optional<GridCell> TuningSearch::Next() {
    // One point of the limit stays for the silent record that ends the pass.
    if (PresentedCount + ClosedPasses + 2 > Limit() || Levels == 0) return std::nullopt;
    Plan();
    auto take = [&](GridCell cell) {
        ++At(cell).Pending;
        ++PresentedCount;
        return cell;
    };
    for (const Want& w : Wants)
        if (!w.Waits) return take(w.Cell);
    if (Wants.empty()) return std::nullopt;
    if (const auto filler = Filler()) return take(*filler);
    for (const Want& w : Wants)
        if (At(w.Cell).Pending == 0) return take(w.Cell);
    return take(Wants.front().Cell);
}

bool TuningSearch::Done() {
    for (const Cell& cell : Cells)
        if (cell.Pending > 0) return false;
    if (PresentedCount + ClosedPasses + 2 > Limit()) return true;
    Plan();
    return Wants.empty();
}

ColumnView TuningSearch::Column(std::size_t frequency) {
    Plan();
    return Views[frequency];
}

SearchStage TuningSearch::Stage() {
    Plan();
    return StageNow;
}

Text TuningSearch::StageName() {
    switch (Stage()) {
        case SearchStage::Spontaneous:
            return KMX_TR("analysis", "Spontanrate");
        case SearchStage::Locate:
            return KMX_TR("analysis", "CF-Suche");
        case SearchStage::Threshold:
            return KMX_TR("analysis", "Schwellensuche");
        case SearchStage::Band:
            return KMX_TR("analysis", "Bandkanten");
        case SearchStage::Finished:
            break;
    }
    return KMX_TR("analysis", "fertig");
}

Text TuningSearch::Activity() {
    Plan();
    switch (StageNow) {
        case SearchStage::Spontaneous:
            return Text(KMX_TR("analysis", "Spontanrate bei %1 dB: %2 Darbietungen"))
                .Arg(FloatToDotStr(Settings.LevelsDb.front()))
                .Arg(std::to_string(SpontaneousCount));
        case SearchStage::Locate: {
            std::size_t responding = 0;
            for (std::size_t f : CoarseColumns)
                responding += VerdictOf(f, CoarseLevel) == Verdict::Yes;
            return Text(KMX_TR("analysis", "CF-Suche bei %1 dB: %2 von %3 Frequenzen antworten"))
                .Arg(FloatToDotStr(Settings.LevelsDb[CoarseLevel]))
                .Arg(std::to_string(responding))
                .Arg(std::to_string(CoarseColumns.size()));
        }
        case SearchStage::Band:
            if (BandLevel)
                return Text(KMX_TR("analysis", "Bandkanten bei %1 dB: %2 Frequenzen im Band"))
                    .Arg(FloatToDotStr(Settings.LevelsDb[*BandLevel]))
                    .Arg(std::to_string(BandColumns + 1));
            break;
        case SearchStage::Threshold:
        case SearchStage::Finished:
            break;
    }
    std::size_t bracketed = 0, open = 0;
    for (const ColumnView& v : Views) {
        if (v.Status == ColumnStatus::Bracketed || v.Status == ColumnStatus::NoThreshold)
            ++bracketed;
        else if (v.Status == ColumnStatus::Searching)
            ++open;
    }
    if (!CfThreshold)
        return Text(KMX_TR("analysis", "Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen"))
            .Arg(std::to_string(bracketed))
            .Arg(std::to_string(open));
    return Text(KMX_TR("analysis",
                       "Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen, niedrigste "
                       "Schwelle %3 dB"))
        .Arg(std::to_string(bracketed))
        .Arg(std::to_string(open))
        .Arg(FloatToDotStr(Settings.LevelsDb[*CfThreshold]));
}

// What a unit typically still takes, stage by stage (counted on the model neurons): the
// threshold at a CF found by bisection with its bracket, the climb to a neighbour now and then;
// the band two frequencies each side of the CF plus its edges, or as wide as it has shown so far.
std::size_t TuningSearch::EstimatedLeft() const {
    const std::size_t nf = Settings.Frequencies;
    if (nf == 0 || Levels == 0) return 0;
    std::size_t pending = 0;
    for (const Cell& cell : Cells) pending += static_cast<std::size_t>(cell.Pending);
    const std::size_t threshold = 2 * Bits(Levels) + 12;
    const std::size_t edges = 8;  // per side: the first outside and the last inside bracketed
    const std::size_t insidePerSide = 3;
    std::size_t left = pending;
    for (const Want& w : Wants) left += w.Waits ? 0 : 1;
    switch (StageNow) {
        case SearchStage::Spontaneous:
        case SearchStage::Locate: {
            std::size_t open = 0;
            for (std::size_t f : CoarseColumns)
                open += VerdictOf(f, CoarseLevel) == Verdict::Unknown;
            left += open + threshold + 2 * (edges + 2 * insidePerSide);
            break;
        }
        case SearchStage::Threshold:
            left += threshold / 2 + 2 * (edges + 2 * insidePerSide);
            break;
        case SearchStage::Band: {
            const std::size_t seen = BandColumns / 2;
            const std::size_t more = seen >= insidePerSide ? 1 : insidePerSide - seen;
            left += 2 * (edges / 2 + 2 * more);
            break;
        }
        case SearchStage::Finished:
            break;
    }
    const std::size_t used = PresentedCount + ClosedPasses + 1;
    const std::size_t rest = Limit() - std::min(Limit(), used) + pending;
    return std::min(rest, left);
}

}  // namespace kmx::analysis
