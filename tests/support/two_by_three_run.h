#pragma once
// A small hardware run whose every command is worked out by hand: X 1 kHz and 2 kHz of sine 1,
// Y 10, 20 and 30 dB of sine 1, two repetitions.

#include <vector>

#include "engine/stimulus_commands.h"
#include "engine/workspace.h"

namespace kmx::testing {

inline void SweepTwoByThree(engine::Workspace& ws) {
    ws.XStart = 1000000;
    ws.XStep = 1000000;
    ws.XStop = 2000000;
    ws.YStart = 10000;
    ws.YStep = 10000;
    ws.YStop = 30000;
    ws.WiederholText = "2";
    ws.Params.MessWin1 = 15;  // every phase of sine 1 counts: (5 ms, 1075 ms]
}

// 1 kHz -> 410, 2 kHz -> 819; 10/20/30 dB -> 27/53/80 steps -> 3341/6682/10280; the final
// record of a repetition has both start delays at 5 s (25000, and 25000 + 25000 - 1).
inline std::vector<engine::StimulusCommand> ExpectedTwoByThreeRun() {
    return {
        // repetition 1: every parameter of point 1, start
        {16, 410},
        {17, 3341},
        {18, 25},
        {19, 200},
        {20, 300},
        {21, 200},
        {22, 5000},
        {24, 2048},
        {25, 0},
        {26, 25},
        {27, 200},
        {28, 300},
        {29, 200},
        {30, 0},
        {3, 0},
        // points 2 and 3, point 4 (the next frequency), points 5 and 6
        {17, 6682},
        {17, 10280},
        {16, 819},
        {17, 3341},
        {17, 6682},
        {17, 10280},
        // the final record, stop
        {18, 25000},
        {26, 49999},
        {4, 0},
        // repetition 2 starts from the final record of repetition 1
        {16, 410},
        {17, 3341},
        {18, 25},
        {26, 25},
        {3, 0},
        {17, 6682},
        {17, 10280},
        {16, 819},
        {17, 3341},
        {17, 6682},
        {17, 10280},
        {18, 25000},
        {26, 49999},
        {4, 0},
    };
}

}  // namespace kmx::testing
