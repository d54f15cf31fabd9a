#pragma once
// The recorded signal in the spike raster of a point: each row's response drawn behind its
// spikes, on the raster's own time axis, with the detector's threshold as a horizontal line the
// user drags to try another one. The geometry lives here so that the window's mouse and the
// drawing agree to the pixel.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "display/canvas.h"
#include "files/point_signal.h"

namespace kmx::display {

inline constexpr Rgb SignalColour{70, 110, 190};
inline constexpr Rgb ThresholdColour{0, 150, 0};
// How far (in pixels) from the threshold line a press still takes hold of it.
inline constexpr int ThresholdGrip = 4;
// The smallest threshold a drag leaves (the detector needs one other than 0).
inline constexpr double SmallestThreshold = 0.001;

// Where the signal of row `row` of `rows` lies on a raster of width x height pixels: the band
// between the row's count-axis tip and its time axis, zero in its middle, the largest value
// shown (`peak`, in full-scale units) at its edges.
struct SignalBand {
    int Top = 0;
    int Bottom = 0;
    int Zero = 0;
    double PixelsPerUnit = 0.0;  // upwards
    int Left = 50;               // time 0
    int Right = 50;              // the X maximum
};
SignalBand SignalRowBand(std::size_t row, std::size_t rows, std::int32_t width, std::int32_t height,
                         double peak);

// The largest magnitude the band shows: the signal's and the threshold's, a tenth more, at
// most full scale.
double SignalPeak(const files::PointSignal& signal, double threshold);

// The row of the threshold line, and the threshold a row stands for (clamped to full scale and
// kept away from 0 on the side it lies on).
int ThresholdRow(const SignalBand& band, double threshold);
double ThresholdAtRow(const SignalBand& band, int y);

// The row of the raster whose threshold line a press at (x, y) takes hold of, if any.
std::optional<std::size_t> ThresholdHit(const files::PointSignal& signal, double threshold, int x,
                                        int y, std::int32_t width, std::int32_t height);

// The signal rows (each pixel column from its smallest to its largest sample) and the
// threshold line, drawn before the raster's spikes so that these stay on top.
void DrawSignal(const files::PointSignal& signal, double threshold, std::int32_t xMaximum,
                Canvas& canvas, std::int32_t width, std::int32_t height);

}  // namespace kmx::display
