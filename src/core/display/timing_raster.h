#pragma once
// The spike raster of one point (the timing window): one row per repetition, a red line per
// spike pair at its time, as tall as its count against the row's largest count.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "display/canvas.h"
#include "files/point_signal.h"

namespace kmx::display {

// The warning shown when "X-Maximum" holds no whole number of at least 1 (caption "Achtung").
inline constexpr TextSource XMaximumWarning = KMX_TR("display", "Bitte X-Maximum überprüfen!");

// The numbers of one pair of a SpikeList: the whole number before "," and the one after it up to
// ";", 0 where there are no digits. "X" yields a pair with time 0, which is never drawn.
struct SpikePair {
    std::int32_t Time = 0;
    std::int32_t Count = 0;
};
std::vector<SpikePair> ReadSpikePairs(std::string_view spikeList);

// The latest time in any of the texts, 0 when there is none.
std::int32_t MaxSpikeTime(const std::vector<std::string>& responses);
// The largest count of one pair of the text, 0 when there is none.
std::int32_t MaxPairCount(std::string_view spikeList);

// Round(1.1 x MaxSpikeTime), worked out exactly with ties to even: 95 gives 104, 5 gives 6.
std::int32_t InitialXMaximum(const std::vector<std::string>& responses);

// The text of "X-Maximum" read as a whole number; Valid only for a strict whole number of at least
// 1. An invalid text still gives the number of its leading digits, and the raster is drawn with
// it (with a maximum below 1 it has no ticks and no spikes).
struct XMaximumEntry {
    std::int32_t Value = 0;
    bool Valid = false;
};
XMaximumEntry ReadXMaximum(std::string_view text);

// 200 pixels per repetition plus 49, at most 600.
std::int32_t TimingWindowHeight(std::size_t responseCount);

// What the raster shows: the point's responses, the caption of the point and the X maximum.
struct TimingRaster {
    std::vector<std::string> Responses;
    std::string Caption;
    std::int32_t XMaximum = 0;
    // A recorded run's signal of the point, one row per response, drawn behind the spikes with
    // the threshold as a line (display/signal_raster.h); null: spikes only.
    std::shared_ptr<const files::PointSignal> Signal = nullptr;
    double Threshold = 0.5;
};

// The language of the raster's own texts (its title and the time axis's unit); none: German, as in
// the pictures the command-line tool writes.
using RasterLanguage = std::function<std::string(const Text&)>;

// The raster on a surface of width x height pixels; nothing for no responses. The font is left
// regular at 8 points.
void DrawTiming(const TimingRaster& raster, Canvas& canvas, std::int32_t width, std::int32_t height,
                const RasterLanguage& language = {});

}  // namespace kmx::display
