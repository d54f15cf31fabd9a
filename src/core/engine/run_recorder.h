#pragma once
// What a run reports as it goes, so that a record of it outlives a crash of the program: the
// settings when the run begins, each repetition as it starts and ends, and each point once its
// response is in the result lists. The run journal (files/run_journal.h) is the one that writes it
// down.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/workspace.h"

namespace kmx::engine {

class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    // The lists are emptied and the measured copies taken: the workspace now describes the run.
    virtual void RunStarted(const Workspace& ws) = 0;
    // Right after RunStarted, from a run that chooses its points as it goes (the adaptive run):
    // each of its presentations is then reported as the next point of repetition 1, and its
    // lists hold them as StorePresentations (workspace.h) lays them out.
    virtual void PointsArePresentations() {}
    // MAnzWieder has just become r.
    virtual void RepetitionStarted(int r) = 0;
    // Point k (1-based) of repetition r is in the lists: its point text and its SpikeList.
    virtual void PointMeasured(int r, std::size_t k, const std::string& pointText,
                               const std::string& spikeList) = 0;
    // The device played the point before once more, because the program came to its next point
    // late; that presentation was thrown away (AwaitReady, measurement_run.h).
    virtual void PresentationDiscarded() {}
    // Repetition r has ended: every point measured, or the run stopped within it.
    virtual void RepetitionEnded(int /*r*/) {}
    // The run ended or was stopped; its results are in the workspace.
    virtual void RunEnded() = 0;
};

// Hands every report on to each of several recorders in turn (the journal, the signal's
// presentations).
class RunRecorders final : public RunRecorder {
public:
    explicit RunRecorders(std::vector<RunRecorder*> recorders) : All(std::move(recorders)) {}
    void RunStarted(const Workspace& ws) override {
        for (RunRecorder* r : All) r->RunStarted(ws);
    }
    void PointsArePresentations() override {
        for (RunRecorder* r : All) r->PointsArePresentations();
    }
    void RepetitionStarted(int rep) override {
        for (RunRecorder* r : All) r->RepetitionStarted(rep);
    }
    void PointMeasured(int rep, std::size_t k, const std::string& pointText,
                       const std::string& spikeList) override {
        for (RunRecorder* r : All) r->PointMeasured(rep, k, pointText, spikeList);
    }
    void PresentationDiscarded() override {
        for (RunRecorder* r : All) r->PresentationDiscarded();
    }
    void RepetitionEnded(int rep) override {
        for (RunRecorder* r : All) r->RepetitionEnded(rep);
    }
    void RunEnded() override {
        for (RunRecorder* r : All) r->RunEnded();
    }

private:
    std::vector<RunRecorder*> All;
};

}  // namespace kmx::engine
