// kmx run killed with SIGKILL in the middle of a run on the emulated hardware: kmx recover
// brings back every point the run completed, as the emulator's frame log shows them; of an
// adaptive run, in the shape the run leaves when it is stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/plan.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/tuning_map.h"

namespace kmx::files {
namespace {

// Channel numbers of the frames in the emulator's log, in order ("... channel NN value ...").
std::vector<int> LoggedChannels(const std::string& log) {
    std::vector<int> channels;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find("channel ");
        if (at != std::string::npos) channels.push_back(std::stoi(line.substr(at + 8)));
    }
    return channels;
}

TEST(JournalProcess, AKilledRunIsRecoveredUpToThePointInProgress) {
    testing::TempDir dir;
    const std::string log = dir.Path("frames.log");
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--play-ms", "60", "--log", log});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    const std::string settings = dir.Path("settings.KMX");
    testing::WriteBytes(settings, "Kalomedrix Parameterfile v1.0\r\n");
    const std::string journal = dir.Path("result.KMX.journal");
    testing::ChildProcess kmx(
        KMX_CLI, {"run", settings, "--out", dir.Path("result.KMX"), "--port", path}, true);
    ASSERT_TRUE(kmx.WaitForLine("Messung: 9/40", 30000)) << kmx.Seen;
    ::kill(kmx.Pid, SIGKILL);
    EXPECT_EQ(kmx.Wait(), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("result.KMX")));

    // With the default sweep each point after the first changes the frequency (channel 16), the
    // level (17) or both, in this order: each such group after the start is the programming of
    // the next point, sent while the one before it is played. So with n of them, points 1..n-1
    // were completed and point n was in progress.
    const std::vector<int> channels = LoggedChannels(testing::ReadBytes(log));
    const auto start = std::find(channels.begin(), channels.end(), 3);
    ASSERT_NE(start, channels.end());
    std::size_t programmed = 0;
    for (auto c = start + 1; c != channels.end(); ++c)
        programmed += *c == 16 || (*c == 17 && *(c - 1) != 16);

    testing::ChildProcess recover(KMX_CLI, {"recover", journal, dir.Path("recovered.KMX")}, true);
    const std::string said = recover.AllOutput(20000);
    ASSERT_EQ(recover.Wait(), 0) << said;

    auto ws = std::make_unique<engine::Workspace>();
    testing::ScriptedPrompts ask;
    ASSERT_EQ(LoadParameterFile(*ws, dir.Path("recovered.KMX"), ask), LoadOutcome::Loaded);
    const std::size_t recovered = ws->MessList.size();
    EXPECT_GE(recovered + 1, programmed);
    EXPECT_LE(recovered, programmed);
    EXPECT_GE(recovered, 8u);
    auto plan = std::make_unique<engine::Workspace>();
    const auto points = engine::BuildPlan(*plan).Points;
    EXPECT_EQ(ws->MessList, std::vector<std::string>(points.begin(), points.begin() + recovered));
    EXPECT_EQ(ws->ErgList[1].size(), recovered);
    EXPECT_EQ(ws->MAnzWieder, 1);

    // The same journal cut anywhere in its last record gives every record before it.
    const std::string bytes = testing::ReadBytes(journal);
    const JournalContents whole = ReadRunJournal(bytes);
    ASSERT_EQ(whole.Points, recovered);
    ASSERT_EQ(whole.ValidBytes, bytes.size());
    const std::size_t lastStart = bytes.rfind('\n', bytes.size() - 2) + 1;
    for (std::size_t cut = lastStart; cut < bytes.size(); ++cut) {
        const JournalContents c = ReadRunJournal(std::string_view(bytes).substr(0, cut));
        ASSERT_EQ(c.Points, recovered - 1) << cut;
        EXPECT_EQ(c.ErgList[1],
                  std::vector<std::string>(whole.ErgList[1].begin(), whole.ErgList[1].end() - 1));
    }
}

// The adaptive run on a model neuron, killed after 40 presentations: kmx recover lists each
// point presented once, its presentations in the repetitions, as the run's own stop leaves them.
TEST(JournalProcess, AKilledAdaptiveRunIsRecoveredInTheShapeItsStopLeaves) {
    testing::TempDir dir;
    testing::ChildProcess devsim(KMX_DEVSIM_EXE,
                                 {"--play-ms", "20", "--model", "neuron", "--cf", "6000"});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    const std::string settings = dir.Path("map.KMX");
    testing::WriteBytes(settings, ParameterFileText(*testing::TuningMapSettings()));
    const std::string journal = dir.Path("result.KMX.journal");
    testing::ChildProcess kmx(
        KMX_CLI, {"run", settings, "--out", dir.Path("result.KMX"), "--port", path, "--adaptive"},
        true);
    ASSERT_TRUE(kmx.WaitForLine("Adaptive Messung: 40 (", 60000)) << kmx.Seen;
    ::kill(kmx.Pid, SIGKILL);
    EXPECT_EQ(kmx.Wait(), -1);

    testing::ChildProcess recover(KMX_CLI, {"recover", journal, dir.Path("recovered.KMX")}, true);
    const std::string said = recover.AllOutput(20000);
    ASSERT_EQ(recover.Wait(), 0) << said;
    auto ws = std::make_unique<engine::Workspace>();
    testing::ScriptedPrompts ask;
    ASSERT_EQ(LoadParameterFile(*ws, dir.Path("recovered.KMX"), ask), LoadOutcome::Loaded);

    const JournalContents presented = ReadRunJournal(testing::ReadBytes(journal));
    ASSERT_TRUE(presented.Presentations);
    ASSERT_GE(presented.Points, 39u);
    std::vector<engine::Presentation> presentations;
    for (std::size_t k = 0; k < presented.Points; ++k)
        presentations.push_back({presented.MessList[k], presented.ErgList[1][k]});
    auto stopped = std::make_unique<engine::Workspace>(*ws);
    engine::StorePresentations(*stopped, presentations);
    EXPECT_EQ(ParameterFileText(*ws), ParameterFileText(*stopped));

    // Each point once; every repetition a leading part of the one before; all presentations in.
    std::vector<std::string> points = ws->MessList;
    std::sort(points.begin(), points.end());
    EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
    EXPECT_GE(ws->MAnzWieder, 2);
    std::size_t stored = ws->ErgList[1].size();
    EXPECT_EQ(stored, ws->MessList.size());
    for (int r = 2; r <= ws->MAnzWieder; ++r) {
        EXPECT_LE(ws->ErgList[r].size(), ws->ErgList[r - 1].size()) << r;
        stored += ws->ErgList[r].size();
    }
    EXPECT_EQ(stored, presented.Points);
    // It says how many presentations came back, and on how many points.
    EXPECT_NE(said.find(std::to_string(presented.Points) + " Darbietungen an " +
                        std::to_string(ws->MessList.size()) + " Punkten wiederhergestellt"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace kmx::files
