#pragma once
// A measured 3 x 2 map: columns 1000, 2000, 3000 and rows 10000, 20000 (internal units), with the
// given responses per repetition. On 1000 x 1000 pixels the points lie at x = 312, 525, 738 and
// y = 623, 337.

#include <string>
#include <vector>

#include "engine/workspace.h"

namespace kmx::testing {

inline engine::Workspace SmallMap(const std::vector<std::vector<std::string>>& repetitions) {
    engine::Workspace ws;
    ws.MXStart = 1000;
    ws.MXStep = 1000;
    ws.MXStop = 3000;
    ws.MYStart = 10000;
    ws.MYStep = 10000;
    ws.MYStop = 20000;
    ws.MessList = {"1000;10000", "2000;10000", "3000;10000",
                   "1000;20000", "2000;20000", "3000;20000"};
    for (std::size_t r = 0; r < repetitions.size(); ++r) ws.ErgList[r + 1] = repetitions[r];
    ws.MAnzWieder = static_cast<std::int32_t>(repetitions.size());
    engine::RecomputeMaxima(ws);
    return ws;
}

}  // namespace kmx::testing
