#include "display/signal_raster.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/timing_form.h"
#include "support/recording_canvas.h"

namespace kmx::display {
namespace {

using testing::RecordingCanvas;

constexpr int W = 800;
constexpr int H = 500;

// Two rows of 100 ms at 10 kHz: a pulse of 0.8 at 20 ms, and nothing.
std::shared_ptr<files::PointSignal> TwoRows() {
    auto signal = std::make_shared<files::PointSignal>();
    signal->SampleRate = 10000.0;
    signal->SpikeThreshold = 0.5;
    signal->Rows.assign(2, std::vector<float>(1000, 0.0f));
    for (int i = 200; i < 203; ++i) signal->Rows[0][i] = 0.8f;
    return signal;
}

TEST(SignalRaster, TheThresholdLineAndItsRowsMeetAndStayWithinFullScale) {
    const auto signal = TwoRows();
    const double peak = SignalPeak(*signal, 0.5);
    EXPECT_DOUBLE_EQ(peak, 0.8f * 1.1);
    EXPECT_DOUBLE_EQ(SignalPeak(*signal, -1.0), 1.0);  // never beyond full scale
    for (std::size_t row : {0u, 1u}) {
        const SignalBand band = SignalRowBand(row, 2, W, H, peak);
        // Inside the raster's row: between the count axis's tip and the time axis.
        const int g = static_cast<int>(std::lround((H - 30) * 0.9 / 2));
        EXPECT_EQ(band.Top, static_cast<int>(std::lround((row + 0.1) * g)) + 20);
        EXPECT_EQ(band.Bottom, static_cast<int>(std::lround((row + 0.8) * g)) + 20);
        EXPECT_EQ(band.Right, 660);  // the time axis's X maximum: 0.9 w - 60
        // The peak reaches the band's edges.
        EXPECT_NEAR(ThresholdRow(band, peak), band.Top, 1);
        EXPECT_NEAR(ThresholdRow(band, -peak), band.Bottom, 1);
        // A row read back gives the threshold drawn there, to a pixel's worth.
        for (double t : {0.5, -0.3, 0.05}) {
            EXPECT_NEAR(ThresholdAtRow(band, ThresholdRow(band, t)), t, 1.0 / band.PixelsPerUnit);
        }
        // Dragged far beyond the band: full scale; onto the zero line: the smallest on its side.
        EXPECT_DOUBLE_EQ(ThresholdAtRow(band, -10000), 1.0);
        EXPECT_DOUBLE_EQ(ThresholdAtRow(band, 10000), -1.0);
        EXPECT_DOUBLE_EQ(ThresholdAtRow(band, band.Zero), SmallestThreshold);
    }
    const SignalBand second = SignalRowBand(1, 2, W, H, peak);
    const int line = ThresholdRow(second, 0.5);
    EXPECT_EQ(ThresholdHit(*signal, 0.5, 300, line + ThresholdGrip, W, H), 1u);
    EXPECT_EQ(ThresholdHit(*signal, 0.5, 300, line + ThresholdGrip + 1, W, H), std::nullopt);
    EXPECT_EQ(ThresholdHit(*signal, 0.5, 20, line, W, H), std::nullopt);  // left of the axis
}

TEST(SignalRaster, EachRowIsDrawnBehindItsSpikesWithTheThresholdAcross) {
    const auto signal = TwoRows();
    TimingRaster raster{{"20,1;", ""}, "p", 100, signal, 0.5};
    RecordingCanvas canvas;
    DrawTiming(raster, canvas, W, H);
    const double peak = SignalPeak(*signal, 0.5);
    std::size_t firstRed = canvas.Ops.size(), lastSignal = 0, thresholdLines = 0;
    int pulseColumns = 0;
    for (std::size_t i = 0; i < canvas.Ops.size(); ++i) {
        const auto& op = canvas.Ops[i];
        if (op.Colour == Red) firstRed = std::min(firstRed, i);
        if (op.Colour == SignalColour) {
            lastSignal = i;
            // The pulse at 20 ms of a 100 ms axis 610 pixels long: from x = 50 + 122.
            if (op.Y1 == ThresholdRow(SignalRowBand(0, 2, W, H, peak), 0.8)) {
                ++pulseColumns;
                EXPECT_NEAR(op.X1, 173, 2);  // joined to the column after it
            }
        }
        if (op.Colour == ThresholdColour) {
            ++thresholdLines;
            EXPECT_EQ(op.X1, 50);
            EXPECT_EQ(op.X2, 660);
        }
    }
    EXPECT_EQ(thresholdLines, 2u);
    EXPECT_GE(pulseColumns, 1);
    EXPECT_LT(lastSignal, firstRed);  // the spikes on top

    // A signal with fewer rows than responses is not drawn.
    raster.Responses.push_back("");
    RecordingCanvas spikesOnly;
    DrawTiming(raster, spikesOnly, W, H);
    for (const auto& op : spikesOnly.Ops) EXPECT_NE(op.Colour, SignalColour);
}

TEST(TimingForm, TheDraggedThresholdRecountsTheRunAndTheRowsFollow) {
    const auto signal = TwoRows();
    double askedFor = 0.0;
    std::optional<std::vector<std::string>> answer =
        std::vector<std::string>{"20,1;40,1;", "40,1;"};
    PointSignalView view{signal, [&](double threshold) {
                             askedFor = threshold;
                             return answer;
                         }};
    TimingForm form;
    form.ShowPoint("p", {"20,1;", ""}, view);
    ASSERT_TRUE(form.SignalShown());
    EXPECT_EQ(form.Threshold, 0.5);
    EXPECT_EQ(form.ThresholdText().German(), "Schwelle: +0.500");

    const double peak = SignalPeak(*signal, 0.5);
    const SignalBand band = SignalRowBand(1, 2, W, H, peak);
    const int line = ThresholdRow(band, 0.5);
    EXPECT_FALSE(form.PressThreshold(300, line + 20, W, H));  // beside the line: nothing
    EXPECT_FALSE(form.DragThreshold(line, W, H));
    ASSERT_TRUE(form.PressThreshold(300, line + 2, W, H));
    EXPECT_TRUE(form.DragThreshold(line + 10, W, H));  // down: a lower threshold
    EXPECT_DOUBLE_EQ(form.Threshold, ThresholdAtRow(band, line + 10));
    EXPECT_NEAR(form.Threshold, 0.5 - 10 / band.PixelsPerUnit, 1 / band.PixelsPerUnit);
    EXPECT_FALSE(form.DragThreshold(line + 10, W, H));  // the same row: nothing new
    form.ReleaseThreshold();
    EXPECT_FALSE(form.DragThreshold(line, W, H));
    const double dragged = form.Threshold;
    EXPECT_EQ(form.Raster().Threshold, dragged);

    EXPECT_TRUE(form.RecountAllClick());
    EXPECT_EQ(askedFor, dragged);
    EXPECT_TRUE(form.Recounted);
    EXPECT_FALSE(form.Deleted);
    EXPECT_EQ(form.Responses, (std::vector<std::string>{"20,1;40,1;", "40,1;"}));
    EXPECT_EQ(form.XMax, "44");
    answer.reset();  // refused: nothing changes
    EXPECT_FALSE(form.RecountAllClick());

    // The next point starts afresh; without a signal there is no line to take.
    form.ShowPoint("q", {"5,1;"});
    EXPECT_FALSE(form.SignalShown());
    EXPECT_FALSE(form.Recounted);
    EXPECT_FALSE(form.PressThreshold(300, line, W, H));
    EXPECT_FALSE(form.RecountAllClick());
}

// Recounts from inside the window without deleting anything.
class RecountingWindow final : public TimingViewer {
public:
    bool ShowPoint(const std::string&, std::vector<std::string>, PointSignalView view) override {
        if (view.RecountAll) view.RecountAll(0.2);
        return false;
    }
};

TEST(TimingForm, AClickWhoseWindowRecountedTheRunRepaintsThePlot) {
    engine::Workspace ws;
    engine::ResetToDefaults(ws);
    ws.MessList = {"5000000;5000"};
    ws.ErgList[1] = {"20,1;"};
    ws.MAnzWieder = 1;
    RecountingWindow window;
    int asked = 0;
    const auto source = [&](bool answers) {
        return [&, answers](std::size_t k) {
            ++asked;
            EXPECT_EQ(k, 0u);
            return PointSignalView{TwoRows(), [answers](double) {
                                       return answers ? std::optional(std::vector<std::string>{})
                                                      : std::nullopt;
                                   }};
        };
    };
    EXPECT_TRUE(PaintBoxMouseDown(ws, window, 500, 500, 1000, 1000, source(true)));
    EXPECT_FALSE(PaintBoxMouseDown(ws, window, 500, 500, 1000, 1000, source(false)));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(PaintBoxMouseDown(ws, window, 500, 500, 1000, 1000));
}

}  // namespace
}  // namespace kmx::display
