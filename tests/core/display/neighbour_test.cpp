// The colour mode finds each cell's neighbours from the distinct values sorted once per drawing;
// it must draw exactly what the literal search over all of MessList draws, call for call (the
// same fills with the same corners and colours set the same pixels).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "display/plot_points.h"
#include "display/response_plot.h"
#include "engine/plan.h"
#include "support/literal_colour_mode.h"
#include "support/recording_canvas.h"

namespace kmx::display {
namespace {

using testing::RecordingCanvas;

// Builds 0 to 5 "count,number;" pairs, with the first number 0 to 499 and the second 1 to 5. In
// about one call in 40 it returns "X" instead, a response that cannot be read. The pairs are drawn
// even then, so the random sequence advances the same way.
std::string RandomResponse(std::mt19937& rng) {
    std::string text;
    const int pairs = static_cast<int>(rng() % 6);
    for (int k = 0; k < pairs; ++k)
        text += std::to_string(rng() % 500) + "," + std::to_string(rng() % 5 + 1) + ";";
    return rng() % 40 == 0 ? "X" : text;
}

// A run of the sweep set up by `configure`, measured `reps` times with made-up responses.
engine::Workspace Measured(const std::function<void(engine::Workspace&)>& configure, int reps) {
    // The order matters: the plan fills MessList before the sweep is copied to the measured
    // fields, and the maxima are recomputed last, from the made-up responses. ErgList is indexed
    // by repetition from 1, and the fixed seed makes every run identical.
    engine::Workspace ws;
    configure(ws);
    ws.MessList = engine::BuildPlan(ws).Points;
    engine::CopySweepToMeasured(ws);
    ws.MLogStimulus = ws.LogStimulusBox;
    std::mt19937 rng(7);
    for (int r = 1; r <= reps; ++r)
        for (std::size_t i = 0; i < ws.MessList.size(); ++i)
            ws.ErgList[static_cast<std::size_t>(r)].push_back(RandomResponse(rng));
    ws.MAnzWieder = reps;
    ws.Display = engine::DisplayMode::Colours;
    engine::RecomputeMaxima(ws);
    return ws;
}

void FrequencyByLevel(engine::Workspace& ws) {
    // X takes 12 values (5000000 to 60000000) and Y takes 9 values (0 to 80000).
    ws.XStart = 5000000;
    ws.XStep = 5000000;
    ws.XStop = 60000000;
    ws.YStart = 0;
    ws.YStep = 10000;
    ws.YStop = 80000;
}

// Draws once through DrawPlot and once through the literal colour mode, each on its own recording
// canvas, then compares the draw calls in order. Requiring at least one fill keeps two empty
// pictures from passing. The size check comes first so the index loop stays in range of both
// lists.
void ExpectSamePicture(const engine::Workspace& ws, int width, int height) {
    RecordingCanvas fast;
    DrawPlot(ws, fast, width, height);
    RecordingCanvas literal;
    PlotTarget target{literal, width, height};
    testing::DrawColoursLiteral(ws, target);
    ASSERT_GT(fast.Fills().size(), 0u);
    ASSERT_EQ(fast.Ops.size(), literal.Ops.size());
    for (std::size_t k = 0; k < fast.Ops.size(); ++k)
        ASSERT_EQ(fast.Ops[k], literal.Ops[k]) << "draw call " << k;
}

struct GridCase {
    const char* name;
    std::function<void(engine::Workspace&)> configure;
    int reps;
    // Applied to the finished workspace after Measured; nullptr means the run is left as measured.
    std::function<void(engine::Workspace&)> afterRun;
};

TEST(NeighbourSearch, FastColourModeDrawsWhatTheLiteralSearchDraws) {
    const GridCase cases[] = {
        {"linear", FrequencyByLevel, 3, nullptr},
        {"logarithmic grid on a logarithmic axis",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.XStop = 100000000;
             ws.XStep = 17000;  // 17 points
             ws.LogStimulusBox = true;
         },
         2, [](engine::Workspace& ws) { ws.xAchse = true; }},
        {"logarithmic grid on a linear axis",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.XStep = 9000;
             ws.LogStimulusBox = true;
             ws.LogSkal = 3;
         },
         1, nullptr},
        {"single row",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.YStop = ws.YStart;
         },
         2, nullptr},
        {"single column",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.XStop = ws.XStart;
         },
         2, nullptr},
        {"shuffled",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.ZufallBox = true;
         },
         4, nullptr},
        {"partly measured: stopped in repetition 2", FrequencyByLevel, 2,
         [](engine::Workspace& ws) {
             // Keeps 2/5 of the points. Repetition 1 keeps a response for each of them, and
             // repetition 2 keeps a third. The maxima are recomputed because responses were
             // removed.
             ws.MessList.resize(ws.MessList.size() * 2 / 5);
             ws.ErgList[1].resize(ws.MessList.size());
             ws.ErgList[2].resize(ws.MessList.size() / 3);
             engine::RecomputeMaxima(ws);
         }},
        {"partly measured and shuffled, mirrored Y with an offset stop",
         [](engine::Workspace& ws) {
             FrequencyByLevel(ws);
             ws.YStop = 75000;
             ws.ZufallBox = true;
         },
         1,
         [](engine::Workspace& ws) {
             ws.MessList.resize(31);
             ws.ErgList[1].resize(31);
             ws.YAchsenSpiegel = true;
             engine::RecomputeMaxima(ws);
         }},
        {"edited file: duplicates, negative and huge values, an unreadable entry", FrequencyByLevel,
         2,
         [](engine::Workspace& ws) {
             // This gives a duplicate entry, negative values, an X beyond 10^15, text that cannot
             // be read, and a point at -1;-1.
             ws.MessList[3] = ws.MessList[4];
             ws.MessList[5] = "-2000;-7";
             ws.MessList[6] = "2E15;90000";
             ws.MessList[7] = "abc;1";
             ws.MessList[8] = "-1;-1";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = Measured(c.configure, c.reps);
        if (c.afterRun) c.afterRun(ws);
        // One size with unequal sides and one square size, so rounding differs between the two
        // pictures.
        ExpectSamePicture(ws, 700, 542);
        ExpectSamePicture(ws, 1000, 1000);
    }
}

TEST(NeighbourSearch, IndexAnswersLikeTheLiteralScan) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> small(-3, 40);
    // Twenty random lists with seed 11. X ranges over -1.5 to 20 in halves and Y over -750 to
    // 10000 in steps of 250.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> messList;
        for (int k = 0; k < 30; ++k) {
            // Few distinct values, so that ties and duplicates occur; some at or below -1 and
            // some beyond 10^15, which never count as neighbours.
            double x = small(rng) * 0.5;
            double y = small(rng) * 250.0;
            // Entries 0, 11 and 22 get X = 3e15.
            if (k % 11 == 0) x = 3e15;
            messList.push_back(FloatToDotStr(x) + ";" + FloatToDotStr(y));
        }
        // The index is built once per list and then asked 98 times.
        const NeighbourIndex index(ReadPoints(messList));
        // The queries run X from -2 to 22.25 and Y from -1000 to 11125. They fall below, between,
        // on and above the stored values, so ties with equal values are asked too.
        for (int q = -8; q < 90; ++q) {
            const double x = q * 0.25;
            const double y = q * 125.0;
            const auto literal = FindNeighbours(messList, x, y);
            const auto fast = index.Find(x, y);
            ASSERT_EQ(fast.XBelow, literal.XBelow) << x;
            ASSERT_EQ(fast.XAbove, literal.XAbove) << x;
            ASSERT_EQ(fast.YBelow, literal.YBelow) << y;
            ASSERT_EQ(fast.YAbove, literal.YAbove) << y;
        }
    }
}

TEST(PointText, ReadsXBeforeTheFirstSemicolonAndYUpToTheNext) {
    struct Case {
        const char* text;
        bool readable;
        double x, y;
    };
    // A point needs a number before the first semicolon and one after it. Text after a second
    // semicolon is ignored; a missing semicolon, an empty Y or an empty text makes the point
    // unreadable.
    const Case cases[] = {
        {"5000000;60000", true, 5000000, 60000},
        {"1.5;2.25;junk", true, 1.5, 2.25},
        {"1E20;0", true, 1e20, 0},
        {"12", false, 0, 0},
        {"a;1", false, 0, 0},
        {"1;", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto p = ReadPointText(c.text);
        ASSERT_EQ(p.has_value(), c.readable) << c.text;
        if (p) {
            // Exact comparison is sound here: each expected value is the same double the literal
            // text denotes.
            EXPECT_EQ(p->X, c.x);
            EXPECT_EQ(p->Y, c.y);
        }
    }
}

}  // namespace
}  // namespace kmx::display
