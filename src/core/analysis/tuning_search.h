#pragma once
// The point choice of the adaptive tuning run: which point of the frequency x level grid to
// present next, from the responses measured so far, so that the threshold at every frequency
// that matters is bracketed to the level step with as few presentations as possible. The rules
// are written down in HACKING.md ("Adaptive tuning run"); the response criterion and the
// threshold rule are the tuning analysis's own, so the search stops where the analysis of its
// result will find the same threshold.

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
    // How far a mean must lie from the criterion, in standard errors of a Poisson count at the
    // criterion, before one presentation more could not turn its verdict.
    double ConfidenceZ = 1.4;
    // Spontaneous responses measured first at the lowest level, at least one per frequency.
    int SpontaneousPresentations = 12;
    // The band whose edges must be bracketed on both sides of the CF (Q10).
    double BandDb = 10.0;
};

// What the search knows about one frequency.
enum class ColumnStatus {
    Searching,    // still presenting here
    Bracketed,    // the threshold is bracketed to the level step
    NoThreshold,  // no threshold up to the highest level
    NotNeeded,    // neither a CF candidate nor inside the band around the CF: left as it is
};

struct ColumnView {
    ColumnStatus Status = ColumnStatus::Searching;
    std::optional<std::size_t> ThresholdLevel;  // the analysis's threshold from what is measured
};

class TuningSearch {
public:
    explicit TuningSearch(TuningSearchSettings settings);

    // The next point to present, now counted as presented and awaiting its answer; nothing when
    // the search is done or every point of the grid has had its presentations (the size of the
    // full map). Points still awaiting their answer are taken into account: the choice avoids a
    // frequency whose last answer is still out while another frequency has work.
    std::optional<GridCell> Next();
    // The answer to the oldest presentation of cell still out: its spike count, -1 for a failed
    // point (left out, as the analysis leaves it out).
    void Answer(GridCell cell, std::int32_t count);
    // A presentation that will never be answered (the run was stopped while it played).
    void Withdraw(GridCell cell);

    std::size_t Presented() const { return PresentedCount; }
    std::size_t Budget() const;
    bool Done();  // Next() would give nothing and no answer is out
    double ResponseCriterion() const { return Criterion; }
    ColumnView Column(std::size_t frequency);
    // What the search is doing, as the stop box shows it.
    Text Activity();
    // The presentations still to come, the ones out included, estimated from the progress so
    // far: for each frequency still searched, what its bracket still lacks when its threshold is
    // known (every presentation at t - 1, t and t + 1), else a bisection over the levels with
    // each probe asked twice, less what it had (once a CF is known, at most two probes and one
    // level's presentations more). Read from the state the last Activity() or Next() planned, so
    // asking never changes a choice. Never more than the full map leaves.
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
    struct ColumnPlan {
        ColumnView View;
        std::optional<std::size_t> Want;  // the level this frequency needs next
        std::size_t LowestPossible = 0;   // the lowest level its threshold could still have
        int Presentations = 0;            // answered and out
        bool Pending = false;
    };

    Cell& At(GridCell c) { return Cells[c.Level * Settings.Frequencies + c.Frequency]; }
    const Cell& At(std::size_t f, std::size_t l) const {
        return Cells[l * Settings.Frequencies + f];
    }
    double MeanOf(std::size_t f, std::size_t l) const;
    bool Confident(std::size_t f, std::size_t l) const;
    void Plan();
    void PlanColumn(std::size_t f);
    std::optional<std::size_t> Prediction(std::size_t f) const;
    void MarkRelevance();

    TuningSearchSettings Settings;
    std::size_t Levels = 0;
    std::vector<Cell> Cells;
    std::vector<ColumnPlan> Columns;
    std::size_t PresentedCount = 0;
    double Criterion = 0;
    std::optional<std::size_t> CfLevel;  // the lowest bracketed threshold
};

}  // namespace kmx::analysis
