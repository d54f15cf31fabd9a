// Any bytes as the texts the display reads from the lists: the first line of each pair of lines
// a point text ("X;Y"), the second the SpikeList of that point in every repetition. The readers
// must take whatever a file brought in without a crash or undefined behaviour (no overflow of a
// count or a time), a failed point ("X") counts -1, and the plot data, the neighbours and the
// raster scale come out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/plot_data.h"
#include "display/plot_points.h"
#include "display/timing_raster.h"
#include "engine/spike_list.h"
#include "files/line_source.h"
#include "fuzz_support.h"

using namespace kmx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto ws = std::make_unique<engine::Workspace>();
    files::TextLineSource source(text);
    std::string point, spikes;
    while (source.ReadLine(point)) {
        if (!source.ReadLine(spikes)) spikes.clear();
        ws->MessList.push_back(point);
        for (int r = 1; r <= 3; ++r) ws->ErgList[static_cast<std::size_t>(r)].push_back(spikes);

        const std::int32_t count = engine::SpikeCount(spikes);
        fuzz::Require(spikes != "X" || count == -1, "a failed point counts -1");
        display::ReadSpikePairs(spikes);
        display::MaxPairCount(spikes);
        display::ReadXMaximum(spikes);
        if (auto xy = display::ReadPointText(point)) {
            display::FindNeighbours(ws->MessList, xy->X, xy->Y);
        }
    }
    ws->MAnzWieder = 3;
    engine::RecomputeMaxima(*ws);
    display::PlotData plot(*ws);
    plot.Neighbours();
    display::MaxSpikeTime(ws->ErgList[1]);
    display::InitialXMaximum(ws->ErgList[1]);
    return 0;
}
