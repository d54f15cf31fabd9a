#pragma once
// The point choice of the adaptive tuning run: which point of the frequency x level grid to
// present next, from the responses measured so far, so that the analysis of the result finds the
// CF, its threshold and the edges of the band at threshold + 10 dB (Q10) with as few
// presentations as possible: the region of the CF from a coarse pass, the threshold bracketed
// there, the band walked outwards at its level, each point presented until a sequential test
// settles its verdict. The rules are written down in HACKING.md ("Adaptive tuning run"); the
// response criterion and the threshold rule are the tuning analysis's own, so the search stops
// where the analysis of its result finds the same figures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/tuning_analysis.h"
#include "common/text.h"

namespace kmx::analysis {

// A point of the grid by its indices: frequency (X) and level (Y), both ascending.
struct GridCell {
    std::size_t Frequency = 0;
    std::size_t Level = 0;
    bool operator==(const GridCell&) const = default;
};

struct TuningSearchSettings {
    std::size_t Frequencies = 0;
    std::vector<double> LevelsDb;  // the levels of the grid in dB, ascending
    int MaxPresentations = 5;      // at one point (the repetitions of the settings)
    TuningCriterion Criterion;
    // The sequential test of a point: the log likelihood ratio of its counts between the
    // spontaneous mean and a clear response (the criterion as far above it as the criterion lies
    // above the spontaneous mean) that ends its presentations, by what hangs on the verdict: a
    // look on the way (the coarse pass, a bisection step), a frequency's place in the band, and
    // the points that decide the CF's threshold.
    double LooseBound = 1.4;   // a likelihood ratio of about 4
    double BandBound = 2.3;    // about 10
    double StrictBound = 3.9;  // about 50
    // A yes needs this much more than a no until late in the run: a lone burst of spontaneous
    // spikes must not become a threshold.
    double YesMargin = 0.6;
    // The presentations a threshold's own level needs before late in the run.
    int ThresholdPresentations = 2;
    // Spontaneous responses measured first at the lowest level, spread over the frequencies.
    int SpontaneousPresentations = 16;
    // The band whose edges must be bracketed on both sides of the CF (Q10).
    double BandDb = 10.0;
    // The share of the full map's presentations the search never exceeds (Limit()). Past
    // PressedShare of it verdicts are taken at the band's bound, past LateShare at the loose
    // bound; the stages before the band count BandReserve presentations more, which the band's
    // edges (the Q10) are to have. With LastFew presentations left a verdict stands on one
    // answer.
    double AimShare = 0.05;
    double PressedShare = 0.7;
    double LateShare = 0.9;
    double BandReserve = 40.0;
    std::size_t LastFew = 8;
};

// What the search knows about one frequency.
enum class ColumnStatus {
    Searching,    // still presenting here
    Bracketed,    // the threshold is bracketed to the level step
    NoThreshold,  // no threshold up to the highest level
    NotNeeded,    // neither a CF candidate nor inside the band around the CF: left as it is
    InBand,       // responds at the band's level: its threshold lies at or below it
};

struct ColumnView {
    ColumnStatus Status = ColumnStatus::Searching;
    std::optional<std::size_t> ThresholdLevel;  // the analysis's threshold from what is measured
};

// Where the search stands, as the status bar names it.
enum class SearchStage {
    Spontaneous,  // the spontaneous rate at the lowest level
    Locate,       // the coarse pass over frequency for the region of the CF
    Threshold,    // the threshold at the CF and its neighbours
    Band,         // the band's edges at the CF's threshold + BandDb
    Finished,
};

class TuningSearch {
public:
    explicit TuningSearch(TuningSearchSettings settings);

    // The next point to present, now counted as presented and awaiting its answer; nothing when
    // the search is done or has made Limit() presentations. Points still awaiting their answer are
    // taken into account: the choice avoids a point whose want hangs on an answer still out while
    // another has work, and while every want waits on one, it presents the lowest level far from
    // the CF (the spontaneous rate, which the criterion is formed from) rather than leave a gap.
    std::optional<GridCell> Next();
    // The answer to the oldest presentation of cell still out: its spike count, -1 for a failed
    // point (left out, as the analysis leaves it out).
    void Answer(GridCell cell, std::int32_t count);
    // A presentation that will never be answered (the run was stopped while it played).
    void Withdraw(GridCell cell);

    // The run ended a pass with its silent record, a point the device plays as well: the limit
    // counts it.
    void PassEnded() { ++ClosedPasses; }

    std::size_t Presented() const { return PresentedCount; }
    std::size_t Budget() const;  // the full map's presentations
    // The most points the run plays, the silent record of each pass included: AimShare of the
    // full map rounded down, never fewer than 100 (a small grid's fixed costs: the spontaneous
    // rate, the coarse pass, the CF's bracket) and never more than the full map.
    std::size_t Limit() const;
    bool Done();  // Next() would give nothing and no answer is out
    double ResponseCriterion() const { return Criterion; }
    ColumnView Column(std::size_t frequency);
    // What the search is doing, as the stop box shows it.
    Text Activity();
    // The stage in a word or two, as the status bar shows it.
    Text StageName();
    SearchStage Stage();
    // The presentations still to come, the ones out included, estimated from the progress so
    // far: what the present stage still lacks and what the stages after it take on a typical
    // unit, the band from the width the curve has shown. Read from the state the last
    // Activity() or Next() planned, so asking never changes a choice. Never more than the limit
    // leaves.
    std::size_t EstimatedLeft() const;

private:
    struct Cell {
        int Answered = 0;
        int Pending = 0;
        double Sum = 0;  // of the valid answers
        double SumSquares = 0;
        int Failed = 0;
        int Valid() const { return Answered - Failed; }
    };
    enum class Verdict { Unknown, No, Yes };
    // One point the search wants presented; Waits: the reason for it hangs on an answer still
    // out (a bisection's next step, a neighbour's check).
    struct Want {
        GridCell Cell;
        bool Waits = false;
    };
    // The threshold of one frequency bracketed as the analysis will find it.
    struct Bracket {
        bool Done = false;
        std::optional<std::size_t> Threshold;  // when done: none if no level up to the top
        std::optional<std::size_t> Want;
    };

    Cell& At(GridCell c) { return Cells[c.Level * Settings.Frequencies + c.Frequency]; }
    const Cell& At(std::size_t f, std::size_t l) const {
        return Cells[l * Settings.Frequencies + f];
    }
    int Had(std::size_t f, std::size_t l) const { return At(f, l).Answered + At(f, l).Pending; }
    bool CanAsk(std::size_t f, std::size_t l) const {
        return Had(f, l) < Settings.MaxPresentations;
    }
    bool ColumnWaits(std::size_t f) const;
    bool Pressed() const;
    bool Late() const;
    bool Last() const;
    double Spent() const;
    bool AdjacentInPass(std::size_t a, std::size_t b) const;
    double MeanOf(std::size_t f, std::size_t l) const;
    Verdict VerdictOf(std::size_t f, std::size_t l) const;
    bool Settled(std::size_t f, std::size_t l, double bound) const;
    std::vector<double> Means(std::size_t f) const;
    std::optional<std::size_t> FileThreshold(std::size_t f) const;
    Bracket Exact(std::size_t f, std::optional<std::size_t> hint, double bound) const;
    void Plan();
    bool PlanLocate();
    void LocateFurther();
    bool PlanThreshold();
    void PlanBand();
    void Ask(std::size_t f, std::size_t l, bool waits);
    std::optional<GridCell> Filler() const;

    TuningSearchSettings Settings;
    std::size_t Levels = 0;
    std::vector<Cell> Cells;
    std::size_t PresentedCount = 0;
    std::size_t ClosedPasses = 0;  // the silent records that ended a pass
    double Criterion = 0;
    double SpontaneousMean = 0;
    std::size_t SpontaneousCount = 0;  // valid answers at the lowest level

    // The plan: what the stages want now, in order, and what they found.
    SearchStage StageNow = SearchStage::Spontaneous;
    std::vector<Want> Wants;
    std::vector<ColumnView> Views;
    // The coarse pass: its level and frequencies, the ones that responded at a level above
    // before it went down, and how it got where it is.
    std::size_t CoarseLevel = 0;
    std::vector<std::size_t> CoarseColumns;
    std::vector<std::size_t> HigherResponders;
    std::size_t HigherLevel = 0;
    bool WentUp = false;
    bool WentDown = false;
    bool Filled = false;
    bool Silent = false;  // nothing responded anywhere
    // The frequencies whose threshold is bracketed exactly as CF candidates, the best of them
    // (lowest threshold, first found on a tie) and its threshold.
    std::vector<std::size_t> Candidates;
    std::vector<std::optional<std::size_t>> CandidateHints;  // the first probe of each
    std::optional<std::size_t> Cf;
    std::optional<std::size_t> CfThreshold;
    std::optional<std::size_t> BandLevel;
    std::size_t BandColumns = 0;  // found inside the band so far
    std::size_t EstimateLeft = 0;
};

}  // namespace kmx::analysis
