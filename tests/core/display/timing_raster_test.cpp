// The spike raster of one point: the numbers read from the responses, the time axis with its
// ticks, and the spike lines, against a canvas with fixed text metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/timing_raster.h"
#include "support/recording_canvas.h"

namespace kmx::display {
namespace {

using testing::RecordingCanvas;

// MaxSpikeTime takes the latest time over all texts and MaxPairCount the largest count in one
// text; a last pair without ";" is still read, and empty fields as in ",4;9,;" still yield 9 and
// 4.
TEST(TimingRaster, LatestTimeAndLargestCount) {
    struct Case {
        const char* text;
        std::int32_t time, count;
    };
    const Case cases[] = {
        {"", 0, 0},    {"X", 0, 0},           {"12,1;250,2;", 250, 2},
        {"7,3", 7, 3}, {"40,1;12,5;", 40, 5}, {",4;9,;", 9, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaxSpikeTime({c.text}), c.time) << c.text;
        EXPECT_EQ(MaxPairCount(c.text), c.count) << c.text;
    }
    EXPECT_EQ(MaxSpikeTime({"12,1;", "95,1;", "40,2;"}), 95);
}

// Ties round to even: 104.5 gives 104, 5.5 gives 6 and 16.5 gives 16.
TEST(TimingRaster, InitialMaximumIsElevenTenthsOfTheLatestSpikeTiesToEven) {
    EXPECT_EQ(InitialXMaximum({"12,1;", "40,1;95,2;"}), 104);  // 104.5
    EXPECT_EQ(InitialXMaximum({"5,1;3,1;"}), 6);               // 5.5
    EXPECT_EQ(InitialXMaximum({"15,1;"}), 16);                 // 16.5
    EXPECT_EQ(InitialXMaximum({"", "X"}), 0);
    EXPECT_EQ(InitialXMaximum({"1000,1;"}), 1100);
}

TEST(TimingRaster, XMaximumEntry) {
    struct Case {
        const char* text;
        std::int32_t value;
        bool valid;
    };
    // Only a fully read positive number is valid; the value holds the leading number even when
    // invalid, as with "12a" and "-5".
    const Case cases[] = {{"104", 104, true}, {"1", 1, true}, {"0", 0, false},  {"-5", -5, false},
                          {"12a", 12, false}, {"", 0, false}, {"abc", 0, false}};
    for (const auto& c : cases) {
        const auto entry = ReadXMaximum(c.text);
        EXPECT_EQ(entry.Value, c.value) << c.text;
        EXPECT_EQ(entry.Valid, c.valid) << c.text;
    }
}

// Each repetition adds 200 pixels to 249, capped at 600.
TEST(TimingRaster, WindowHeightGrowsWithTheRepetitionsUpTo600) {
    EXPECT_EQ(TimingWindowHeight(1), 249);
    EXPECT_EQ(TimingWindowHeight(2), 449);
    EXPECT_EQ(TimingWindowHeight(3), 600);  // 649
    EXPECT_EQ(TimingWindowHeight(10), 600);
}

// One row on 500 x 230: g = Round(200 * 0.9) = 180, s = Round(450) - 110 = 340, o = 144, a = 18.
struct OneRow {
    RecordingCanvas canvas;
    // One response with a fixed caption on a 500 x 230 canvas, so the row numbers above hold.
    void Draw(std::string response, std::int32_t xMaximum) {
        DrawTiming({{std::move(response)}, "1000/60 (Hz/dB)", xMaximum}, canvas, 500, 230);
    }
    // Spike lines are the red ones; the axes and ticks are drawn in other colours.
    std::vector<RecordingCanvas::Op> Spikes() const {
        std::vector<RecordingCanvas::Op> out;
        for (const auto& l : canvas.Lines())
            if (l.Colour == Red) out.push_back(l);
        return out;
    }
};

TEST(TimingRaster, TicksEveryTenthOfTheMaximum) {
    OneRow row;
    row.Draw("12,1;40,1;95,1;", 104);
    // dt = Round(10.4) = 10: ticks 10 to 100 at Round(10 j / 104 * 340 + 50), labels below.
    std::vector<std::string> labels;
    for (const auto& t : row.canvas.Texts())
        if (t.Y1 == 144 + 28 && t.Text != "Zeit in ms") labels.push_back(t.Text);
    EXPECT_EQ(labels, (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80",
                                                "90", "100"}));
    const auto* fifty = row.canvas.FindText("50");
    ASSERT_NE(fifty, nullptr);
    // Two letters of 6 pixels are centred: 6 pixels left of the tick at 213.
    EXPECT_EQ(fifty->X1, 213 - 6);  // 50 / 104 * 340 + 50 = 213.46
    const auto* unit = row.canvas.FindText("Zeit in ms");
    ASSERT_NE(unit, nullptr);
    // The unit stands right of the axis, which ends at 50 + 340 = 390.
    EXPECT_EQ(unit->X1, 450);
}

TEST(TimingRaster, SmallMaximumTicksEveryMillisecond) {
    OneRow row;
    // Ticks at 1 to 6 ms, all within the maximum of 6.
    row.Draw("5,1;", 6);  // dt = Round(0.6) = 0, taken as 1: six ticks
    int ticks = 0;
    // A tick runs from 159 to 169, five pixels either side of the time axis at o + 20 = 164.
    for (const auto& l : row.canvas.Lines())
        if (l.Y1 == 159 && l.Y2 == 169) ++ticks;
    EXPECT_EQ(ticks, 6);
}

TEST(TimingRaster, SpikesStandOnTheTimeAxisScaledToTheRowsLargestCount) {
    OneRow row;
    // Time 0 and 105, beyond the maximum of 104, are skipped, yet the largest count of 4 still
    // scales the rest.
    row.Draw("52,1;104,4;0,2;105,3;", 104);
    const auto spikes = row.Spikes();
    ASSERT_EQ(spikes.size(), 2u);  // time 0 and a time beyond the maximum are not drawn
    // 52 of 104 at x = 220; a count of 1 of 4 reaches Round((0.8 - 0.1375) * 180) + 20 = 139.
    EXPECT_EQ(spikes[0].X1, 220);
    EXPECT_EQ(spikes[0].Y1, 164);
    EXPECT_EQ(spikes[0].Y2, 139);
    // The largest count reaches the mark beside the count axis, at Round(0.25 * 180) + 20 = 65.
    EXPECT_EQ(spikes[1].X1, 390);
    EXPECT_EQ(spikes[1].Y2, 65);
    const auto* cmax = row.canvas.FindText("4");
    ASSERT_NE(cmax, nullptr);
    // The count label ends 4 pixels left of the count axis at x = 50.
    EXPECT_EQ(cmax->X2, 46);
    EXPECT_EQ(cmax->Y1, 57);
}

TEST(TimingRaster, MaximumBelowOneHasNoTicksAndNoSpikes) {
    // Zero and negative maxima both count as below one.
    for (std::int32_t xMaximum : {0, -5, -50}) {
        OneRow row;
        row.Draw("1,1;2,2;", xMaximum);
        EXPECT_TRUE(row.Spikes().empty()) << xMaximum;
        for (const auto& l : row.canvas.Lines()) EXPECT_FALSE(l.Y1 == 159 && l.Y2 == 169);
        // The axis and its unit are still drawn.
        EXPECT_NE(row.canvas.FindText("Zeit in ms"), nullptr);
    }
}

TEST(TimingRaster, TitleIsBoldAndEachRepetitionGetsItsRow) {
    RecordingCanvas canvas;
    // Three responses split the 180 pixels of g into rows of 60.
    DrawTiming({{"10,1;", "", "X"}, "2/0 (Hz/dB)", 11}, canvas, 500, 230);
    const auto texts = canvas.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].Text, "Zeitliche Darstellung von 2/0 (Hz/dB)");
    EXPECT_TRUE(texts[0].Bold);
    EXPECT_EQ(texts[0].Size, 8);
    // 37 letters of 6 pixels centred on half the width of 500.
    EXPECT_EQ(texts[0].X1, 250 - 37 * 6 / 2);
    EXPECT_EQ(texts[0].Y1, 5);
    EXPECT_FALSE(texts[1].Bold);
    // g = Round(180 / 3) = 60: the time axes of the rows at o + 20 = 68, 128, 188.
    std::vector<int> axes;
    for (const auto& l : canvas.Lines())
        if (l.X1 == 50 && l.Y1 == l.Y2 && l.X2 == 430) axes.push_back(l.Y1);
    EXPECT_EQ(axes, (std::vector<int>{68, 128, 188}));
    // Rows without spikes show a largest count of 0.
    int zeros = 0;
    for (const auto& t : texts) zeros += t.Text == "0";
    EXPECT_EQ(zeros, 2);
}

TEST(TimingRaster, OwnTextsInTheGivenLanguageAroundTheUsersCaption) {
    RecordingCanvas canvas;
    const RasterLanguage english = [](const Text& text) {
        // The user's caption arrives as the first value of the pattern and is passed through
        // unchanged.
        const std::string caption = text.Values().empty() ? "" : text.Values()[0].German();
        if (text.SourcePattern() == "Zeitliche Darstellung von %1") return "Timing of " + caption;
        if (text.SourcePattern() == "Zeit in ms") return std::string("Time in ms");
        // Any other text stays German.
        return text.German();
    };
    DrawTiming({{"10,1;"}, "2/0 (Frequenz/Pegel)", 11}, canvas, 500, 230, english);
    ASSERT_FALSE(canvas.Texts().empty());
    EXPECT_EQ(canvas.Texts()[0].Text, "Timing of 2/0 (Frequenz/Pegel)");
    EXPECT_NE(canvas.FindText("Time in ms"), nullptr);
    EXPECT_EQ(canvas.FindText("Zeit in ms"), nullptr);
}

TEST(TimingRaster, NothingWithoutResponses) {
    RecordingCanvas canvas;
    // An empty response list draws nothing, not even the title or the axes.
    DrawTiming({{}, "caption", 100}, canvas, 500, 230);
    EXPECT_TRUE(canvas.Ops.empty());
}

}  // namespace
}  // namespace kmx::display
