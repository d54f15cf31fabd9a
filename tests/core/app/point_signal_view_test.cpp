#include "app/point_signal_view.h"

#include <gtest/gtest.h>

#include "platform/flac_signal.h"
#include "support/file_fixtures.h"
#include "support/recorded_signal.h"
#include "support/scripted_prompts.h"

namespace kmx::app {
namespace {

using testing::RecordedSignalRun;
using testing::ScriptedPrompts;
using testing::TempDir;

TEST(PointSignalView, ThePointsSignalRowsAndTheRecountOfTheWholeRun) {
    TempDir dir;
    const std::string data = dir.Path("Daten.KMX");
    ASSERT_TRUE(RecordedSignalRun::WriteFiles(data));
    engine::Workspace ws;
    MainState state;
    ScriptedPrompts quiet;
    LoadChosenFile(ws, state, quiet, data);
    platform::FlacSignalFiles signalFiles;
    ScriptedPrompts prompts;

    display::PointSignalView view = PointSignalFor(ws, state, signalFiles, prompts, 1);
    ASSERT_TRUE(view.Signal);
    ASSERT_EQ(view.Signal->Rows.size(), 2u);  // both repetitions of point 2
    EXPECT_EQ(view.Signal->SampleRate, RecordedSignalRun::Rate);
    EXPECT_EQ(view.Signal->SpikeThreshold, 0.5);
    for (const auto& row : view.Signal->Rows) {
        ASSERT_GE(row.size(), RecordedSignalRun::Cycle);
        EXPECT_NEAR(row[202], 0.8f, 1e-6);  // 20 ms and two samples after the response's start
        EXPECT_NEAR(row[402], 0.3f, 1e-6);
        EXPECT_EQ(row[100], 0.0f);
    }

    // Below the small unit: every point of the run gets both spikes, and the next showing
    // starts at that threshold.
    prompts.ExpectMessage("Alle neu zählen", "4 Darbietungen neu gezählt.");
    const auto responses = view.RecountAll(0.2);
    ASSERT_TRUE(responses);
    EXPECT_EQ(*responses, (std::vector<std::string>{"20,1;40,1;", "20,1;40,1;"}));
    EXPECT_EQ(ws.ErgList[1][0], "20,1;40,1;");
    EXPECT_EQ(ws.MaxSpikeSum, 4);  // two spikes in each of two repetitions
    EXPECT_EQ(PointSignalFor(ws, state, signalFiles, prompts, 0).Signal->SpikeThreshold, 0.2);
    // Saved in place, the index beside the data says which threshold gave their spikes, so the
    // data read again show it, and an archive of them says it.
    state.DataFileName = data;
    ASSERT_TRUE(SaveSignalBeside(state, prompts, signalFiles));
    {
        engine::Workspace again;
        MainState read;
        LoadChosenFile(again, read, quiet, data);
        const auto shown = PointSignalFor(again, read, signalFiles, prompts, 0);
        ASSERT_TRUE(shown.Signal);
        EXPECT_EQ(shown.Signal->SpikeThreshold, 0.2);
    }

    // Data the signal does not belong to: a raster of spikes only, nothing read.
    ws.MessList[1] = "20000000;5000";
    EXPECT_FALSE(PointSignalFor(ws, state, signalFiles, prompts, 1).Signal);
    // The signal removed while the window was open: the recount says so and changes nothing.
    ws.MessList[1] = "10000000;5000";
    view = PointSignalFor(ws, state, signalFiles, prompts, 1);
    std::filesystem::remove(files::SignalIndexPathFor(files::SignalPathFor(data)));
    prompts.ExpectMessage("Alle neu zählen",
                          "Das Signal " + files::SignalPathFor(data) +
                              " kann nicht gelesen werden (No such file or directory).");
    EXPECT_FALSE(view.RecountAll(0.6));
    EXPECT_EQ(ws.ErgList[1][0], "20,1;40,1;");
    // No signal at all.
    state.SignalFileName.clear();
    EXPECT_FALSE(PointSignalFor(ws, state, signalFiles, prompts, 0).Signal);
}

}  // namespace
}  // namespace kmx::app
