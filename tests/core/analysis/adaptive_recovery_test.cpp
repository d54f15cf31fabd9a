// The journal of an adaptive run, cut where a crash cuts it, gives back exactly the file the run
// saves when it is stopped after the same presentations, and every display mode draws the
// recovered run as it draws that file.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/adaptive_run.h"
#include "display/response_plot.h"
#include "files/line_source.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "files/run_recovery.h"
#include "hardware/device_model.h"
#include "platform/posix_file_ops.h"
#include "support/fake_clock.h"
#include "support/file_fixtures.h"
#include "support/model_serial_port.h"
#include "support/recording_canvas.h"
#include "support/recording_run_host.h"

namespace kmx::analysis {
namespace {

// 8 frequencies x 13 levels, at most 3 presentations of a point, on a model neuron; the journal
// written beside it and kept after the run.
struct AdaptiveRig {
    AdaptiveRig() : Model(Device()), Port(Model, Clock), Link(Port, Clock, Ws->Events) {
        Port.Open("sim");
        engine::Workspace& ws = *Ws;
        ws.HardwareChoice = engine::HardwareDevice;
        ws.LogStimulusBox = true;
        ws.XStart = 2000000;
        ws.XStop = 32000000;
        ws.XStep = 8000;
        ws.LogSkal = 15;
        ws.YStart = 0;
        ws.YStep = 5000;
        ws.YStop = 60000;
        ws.WiederholText = "3";
        ws.Comment = "50% Ratte 3, links";
        ws.Params.Value[engine::ParamIndex(engine::T4Pause, 0)] = 100;
        Journal.RemoveWhenRunEnds = false;
    }
    static hardware::DeviceOptions Device() {
        hardware::DeviceOptions o;
        o.PlayMs = 200;
        o.Response = hardware::ResponseKind::Neuron;
        o.Neuron = {6000, 20, 4, 300, 25, 10};
        o.Seed = 3;
        return o;
    }
    // Stopped while presentation `stopAt` plays (0: never), so the ones before it are kept.
    engine::RunOutcome Run(std::size_t stopAt = 0) {
        Host.StopAtProgress = stopAt;
        engine::RunContext run{*Ws, Host, Ask, Link, &Journal};
        return AdaptiveTuningRun(run);
    }
    std::string JournalBytes() const { return testing::ReadBytes(Dir.Path("run.journal")); }

    std::unique_ptr<engine::Workspace> Ws = std::make_unique<engine::Workspace>();
    testing::FakeClock Clock;
    hardware::DeviceModel Model;
    testing::ModelSerialPort Port;
    device::DeviceLink Link;
    testing::RecordingRunHost Host{*Ws};
    SilentPrompts Ask;
    testing::TempDir Dir;
    platform::PosixFileOps Ops;
    files::RunJournal Journal{Dir.Path("run.journal"), Ops, Ask, Clock};
};

// Where each presentation's record ends in the journal: ends[k] is the length of the journal up
// to and including the k-th presentation (ends[0]: before the first).
std::vector<std::size_t> PresentationEnds(const std::string& journal) {
    std::vector<std::size_t> ends;
    std::size_t pos = 0;
    while (pos < journal.size()) {
        const std::size_t lf = journal.find('\n', pos);
        if (lf == std::string::npos) break;
        const std::size_t next = lf + 1;
        const std::string_view line(journal.data() + pos, next - pos);
        if (line.size() > 11 && line.substr(9, 2) == "P ") {
            if (ends.empty()) ends.push_back(pos);
            ends.push_back(next);
        }
        pos = next;
    }
    return ends;
}

std::unique_ptr<engine::Workspace> Restored(std::string_view journal) {
    auto ws = std::make_unique<engine::Workspace>();
    engine::ResetToDefaults(*ws);
    SilentPrompts ask;
    EXPECT_TRUE(files::RestoreRun(*ws, files::ReadRunJournal(journal), ask));
    return ws;
}

std::unique_ptr<engine::Workspace> Loaded(const std::string& fileText) {
    auto ws = std::make_unique<engine::Workspace>();
    engine::ResetToDefaults(*ws);
    files::TextLineSource source(fileText);
    SilentPrompts ask;
    files::LoadParameterLines(*ws, source, ask);
    return ws;
}

std::vector<testing::RecordingCanvas::Op> Drawn(const engine::Workspace& ws,
                                                engine::DisplayMode mode) {
    testing::RecordingCanvas canvas;
    canvas.SetFontSize(8);
    display::DrawPlot(ws, mode, canvas, 640, 480);
    return canvas.Ops;
}

TEST(AdaptiveRecovery, AKilledRunRecoversTheFileItsStopAtThatMomentSaves) {
    AdaptiveRig whole;
    ASSERT_EQ(whole.Run(), engine::RunOutcome::Completed);
    const std::string journal = whole.JournalBytes();
    const std::vector<std::size_t> ends = PresentationEnds(journal);
    const std::size_t n = ends.size() - 1;
    ASSERT_GT(n, 20u);
    EXPECT_EQ(files::ReadRunJournal(journal).Points, n);

    // Killed before the first presentation was in, after the first, in the middle of a record,
    // a quarter, half and three quarters through, and after the last one.
    for (const std::size_t k :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, n / 4, n / 2, 3 * n / 4, n}) {
        SCOPED_TRACE(k);
        // A kill also tears the record being written: half of the next one follows.
        const std::size_t torn = k < n ? (ends[k + 1] - ends[k]) / 2 : 0;
        const auto recovered = Restored(std::string_view(journal).substr(0, ends[k] + torn));

        AdaptiveRig stopped;
        stopped.Run(k < n ? k + 1 : 0);
        const std::string saved = files::ParameterFileText(*stopped.Ws);
        ASSERT_TRUE(testing::SameText(saved, files::ParameterFileText(*recovered)));
        EXPECT_EQ(recovered->MaxSpikeCount, stopped.Ws->MaxSpikeCount);
        EXPECT_EQ(recovered->MaxSpikeSum, stopped.Ws->MaxSpikeSum);
        EXPECT_EQ(recovered->MAnzWieder, stopped.Ws->MAnzWieder);

        const auto fromFile = Loaded(saved);
        for (const engine::DisplayMode mode :
             {engine::DisplayMode::Bars, engine::DisplayMode::Colours,
              engine::DisplayMode::Table}) {
            SCOPED_TRACE(static_cast<int>(mode));
            const auto ops = Drawn(*recovered, mode);
            EXPECT_EQ(ops.empty(), k == 0);
            EXPECT_EQ(ops, Drawn(*fromFile, mode));
        }
    }
}

// A journal written before runs said that they choose their points has no "A" record: its
// presentations still come back as points of repetition 1, one each, as they always did.
TEST(AdaptiveRecovery, AJournalWithoutTheMarkRecoversAsBefore) {
    AdaptiveRig whole;
    whole.Run(31);
    std::string journal = whole.JournalBytes();
    const std::string mark = files::JournalRecordLine("A");
    const auto at = journal.find(mark);
    ASSERT_NE(at, std::string::npos);

    const files::JournalContents marked = files::ReadRunJournal(journal);
    EXPECT_TRUE(marked.Presentations);
    EXPECT_EQ(marked.Points, 30u);
    EXPECT_NE(files::RecoveryQuestion("run.journal", marked, "aside")
                  .German()
                  .find("30 Darbietungen einer adaptiven Messung"),
              std::string::npos);

    journal.erase(at, mark.size());
    const files::JournalContents old = files::ReadRunJournal(journal);
    EXPECT_FALSE(old.Presentations);
    const auto ws = Restored(journal);
    EXPECT_EQ(ws->MAnzWieder, 1);
    EXPECT_EQ(ws->MessList, old.MessList);
    EXPECT_EQ(ws->MessList.size(), 30u);
    EXPECT_EQ(ws->ErgList[1].size(), 30u);
    EXPECT_TRUE(ws->ErgList[2].empty());
    EXPECT_LT(whole.Ws->MessList.size(), 30u);  // the run itself lists each point once
}

}  // namespace
}  // namespace kmx::analysis
