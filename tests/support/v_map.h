#pragma once
// A V-shaped frequency/level map measured once: 1, 2, 4, 8 and 16 kHz against 0 to 50 dB in
// 10 dB steps, thresholds 40, 30, 10, 30 and 40 dB; above threshold 5 spikes, below none. Only
// the lists and MAnzWieder are set.

#include "common/number_text.h"
#include "engine/workspace.h"

namespace kmx::testing {

inline engine::Workspace VMapLists() {
    engine::Workspace ws;
    const double thresholds[] = {40, 30, 10, 30, 40};
    for (int level = 0; level <= 50; level += 10)
        for (int f = 0; f < 5; ++f) {
            ws.MessList.push_back(FloatToDotStr(1000000.0 * (1 << f)) + ";" +
                                  FloatToDotStr(level * 1000.0));
            ws.ErgList[1].push_back(level >= thresholds[f] ? "20,5;" : "");
        }
    ws.MAnzWieder = 1;
    return ws;
}

}  // namespace kmx::testing
