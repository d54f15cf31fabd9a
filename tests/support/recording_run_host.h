#pragma once
// A RunHost that records what a run shows, and can play the user pressing OK in the stop box at
// a chosen moment.

#include <functional>
#include <string>
#include <vector>

#include "engine/run_host.h"
#include "engine/workspace.h"

namespace kmx::testing {

class RecordingRunHost final : public engine::RunHost {
public:
    explicit RecordingRunHost(engine::Workspace& ws) : Ws(ws) {}

    void ShowStopBox() override { ++StopBoxShown; }
    void CloseStopBox() override { ++StopBoxClosed; }
    void SetStatus(int panel, const Text& text) override {
        (panel == 0 ? Progress : State).push_back(text);
        if (panel == 0 && StopAtProgress && Progress.size() == StopAtProgress)
            Ws.Measuring.Set(false);
        if (panel == 0 && OnProgress) OnProgress(Progress.size());
    }
    void SetDurationLabel(const Text& text) override { Labels.push_back(text); }
    void RepaintPlot() override { ++Repaints; }
    void ShowProgress(const engine::RunProgress& p) override { Steps.push_back(p); }
    void Pump() override { ++Pumps; }

    // The stop box is confirmed when the n-th progress text (1-based) is shown; 0: never.
    std::size_t StopAtProgress = 0;
    // Called with the number of progress texts shown so far (1-based), after the stop above.
    std::function<void(std::size_t)> OnProgress;

    std::vector<std::string> Progress;  // panel 0
    std::vector<std::string> State;     // panel 1
    std::vector<std::string> Labels;
    std::vector<engine::RunProgress> Steps;  // ShowProgress
    int StopBoxShown = 0;
    int StopBoxClosed = 0;
    int Repaints = 0;
    int Pumps = 0;

private:
    engine::Workspace& Ws;
};

}  // namespace kmx::testing
