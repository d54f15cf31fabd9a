/*
 * Lays out and draws a point's recorded signal behind its spike raster, one band per row, and
 * turns mouse positions back into a threshold. SignalRowBand is the shared geometry. DrawSignal
 * draws the trace and the threshold line inside it, and ThresholdHit and ThresholdAtRow use the
 * same bands to find which row's line a press takes hold of and which threshold a pixel row stands
 * for. SignalPeak sets one vertical scale for every row of a drawing from both the samples and the
 * threshold.
 */
#include "display/signal_raster.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "display/plot_frame.h"

namespace kmx::display {

SignalBand SignalRowBand(std::size_t row, std::size_t rows, std::int32_t width, std::int32_t height,
                         double peak) {
    SignalBand band;
    // With no rows the band stays at its defaults, and a PixelsPerUnit of 0 makes ThresholdAtRow
    // return SmallestThreshold.
    if (rows == 0) return band;
    // The raster's own rows (DrawTiming): height g, the time axis at (i + 0.8) g + 20, the
    // count axis's tip at (i + 0.1) g + 20.
    const long double g = static_cast<long double>(RoundExt(
        (static_cast<long double>(height) - 30.0L) * 0.9L / static_cast<long double>(rows)));
    const auto i = static_cast<long double>(row);
    // Worked example: height 330 and 3 rows give g = round(300 * 0.9 / 3) = 90. Row 0 then has Top
    // 29, Bottom 92 and Zero 60 (integer halving), and a peak of 0.5 gives 63 / 2 / 0.5 = 63
    // pixels per unit.
    band.Top = ToCoord(RoundExt((i + 0.1L) * g) + 20);
    band.Bottom = ToCoord(RoundExt((i + 0.8L) * g) + 20);
    band.Zero = (band.Top + band.Bottom) / 2;
    band.PixelsPerUnit = peak > 0.0 ? (band.Bottom - band.Top) / 2.0 / peak : 0.0;
    band.Left = 50;
    // Right minus Left is round(0.9 width) - 110, the same span DrawSignal spreads the X maximum
    // over.
    band.Right = ToCoord(RoundExt(static_cast<long double>(width) * 0.9L) - 60);
    return band;
}

double SignalPeak(const files::PointSignal& signal, double threshold) {
    float largest = 0.0f;
    for (const auto& row : signal.Rows)
        for (float v : row) largest = std::max(largest, std::fabs(v));
    // If the threshold is larger than every sample, its line still fits inside the band. An empty
    // signal with threshold 0 gives 0, which the clamp raises to 0.01.
    const double peak = std::max(static_cast<double>(largest), std::fabs(threshold)) * 1.1;
    return std::clamp(peak, 0.01, 1.0);
}

int ThresholdRow(const SignalBand& band, double threshold) {
    return static_cast<int>(std::lround(band.Zero - threshold * band.PixelsPerUnit));
}

double ThresholdAtRow(const SignalBand& band, int y) {
    if (band.PixelsPerUnit <= 0.0) return SmallestThreshold;
    const double value = std::clamp((band.Zero - y) / band.PixelsPerUnit, -1.0, 1.0);
    if (std::fabs(value) >= SmallestThreshold) return value;
    // A value this close to 0 is pushed out to SmallestThreshold on the side of Zero the row lies
    // on. A row exactly at Zero gives the positive one.
    return y > band.Zero ? -SmallestThreshold : SmallestThreshold;
}

std::optional<std::size_t> ThresholdHit(const files::PointSignal& signal, double threshold, int x,
                                        int y, std::int32_t width, std::int32_t height) {
    const double peak = SignalPeak(signal, threshold);
    for (std::size_t row = 0; row < signal.Rows.size(); ++row) {
        const SignalBand band = SignalRowBand(row, signal.Rows.size(), width, height, peak);
        // The press may lie up to ThresholdGrip pixels beyond either end of the line. The first
        // row in order whose line is near enough wins.
        if (x < band.Left - ThresholdGrip || x > band.Right + ThresholdGrip) continue;
        if (std::abs(y - ThresholdRow(band, threshold)) <= ThresholdGrip) return row;
    }
    return std::nullopt;
}

void DrawSignal(const files::PointSignal& signal, double threshold, std::int32_t xMaximum,
                Canvas& canvas, std::int32_t width, std::int32_t height) {
    if (signal.Rows.empty() || signal.SampleRate <= 0.0) return;
    const double peak = SignalPeak(signal, threshold);
    // Time 0 at x = 50, the X maximum at x = s + 50, as the raster's time axis.
    const double span = static_cast<double>(RoundExt(static_cast<long double>(width) * 0.9L) - 110);
    // xMaximum * SampleRate / 1000 samples fill the span. For example, 100 and 20000 give 2000
    // samples over an 800-pixel span, which is 2.5 per pixel. A value of 0 draws no trace, but the
    // threshold line is still drawn.
    const double samplesPerPixel =
        xMaximum >= 1 && span > 0.0 ? xMaximum * signal.SampleRate / 1000.0 / span : 0.0;
    for (std::size_t row = 0; row < signal.Rows.size(); ++row) {
        const SignalBand band = SignalRowBand(row, signal.Rows.size(), width, height, peak);
        const auto& samples = signal.Rows[row];
        const auto y = [&](double v) {
            return static_cast<int>(
                std::lround(band.Zero - std::clamp(v, -peak, peak) * band.PixelsPerUnit));
        };
        canvas.SetPenColour(SignalColour);
        if (samplesPerPixel > 0.0) {
            // Each column from its smallest to its largest sample, joined to the column before
            // (zoomed in, a column holds one sample or none).
            std::optional<float> previous;
            for (int px = 0; px < static_cast<int>(span); ++px) {
                const auto first = static_cast<std::size_t>(std::floor(px * samplesPerPixel));
                if (first >= samples.size()) break;
                auto end = static_cast<std::size_t>(std::floor((px + 1) * samplesPerPixel));
                // When zoomed in, end can equal first, so each column takes at least one sample.
                // The last columns stop at the end of the samples.
                end = std::min(std::max(end, first + 1), samples.size());
                const auto [lowAt, highAt] =
                    std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                        samples.begin() + static_cast<std::ptrdiff_t>(end));
                float low = *lowAt, high = *highAt;
                if (previous) {
                    // Widening the column to the last sample of the column before joins the
                    // vertical strokes into one unbroken trace.
                    low = std::min(low, *previous);
                    high = std::max(high, *previous);
                }
                previous = samples[end - 1];
                const int x = 50 + px;
                canvas.MoveTo(x, y(high));
                // The line reaches one pixel past y(low), so a column whose low and high fall on
                // the same pixel still draws a stroke of nonzero length.
                canvas.LineTo(x, y(low) + 1);
            }
        }
        // The threshold across the row's time axis.
        canvas.SetPenColour(ThresholdColour);
        const int line = ThresholdRow(band, threshold);
        canvas.MoveTo(band.Left, line);
        canvas.LineTo(band.Right, line);
    }
    // The pen is left black for the raster's spikes, which are drawn after this.
    canvas.SetPenColour(Black);
}

}  // namespace kmx::display
