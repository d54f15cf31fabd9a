/*
 * Tests the run journal: a recorder that writes the settings, each repetition start and each
 * measured point to a checksummed line file during a run, the reader that parses such a file and
 * stops at the first bad record, and the start-up recovery that offers to restore a journal left
 * behind. Most tests drive a simulated run through StartenButClick with a journal attached.
 * CrashBeforeEnd keeps that file on disk so it can be read with ReadRunJournal, and what
 * RestoreRun rebuilds is compared with the workspace the run left. Other tests count flushes
 * through FlushLog under a fake clock, cut a hand-written journal at every byte, or check the
 * exact German prompts through ScriptedPrompts.
 */
#include "files/run_journal.h"

#include <gtest/gtest.h>

#include <memory>

#include "device/device_link.h"
#include "engine/measurement_run.h"
#include "files/parameter_file.h"
#include "files/run_recovery.h"
#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using testing::ReadBytes;
using testing::ScriptedPrompts;
using testing::TempDir;
using testing::WriteBytes;

// Passes everything to the journal but the end of the run: the program "crashed" just before.
class CrashBeforeEnd final : public engine::RunRecorder {
public:
    // The journal is held by reference, so it must outlive this recorder.
    explicit CrashBeforeEnd(RunJournal& journal) : Journal(journal) {}
    void RunStarted(const engine::Workspace& ws) override { Journal.RunStarted(ws); }
    void RepetitionStarted(int r) override { Journal.RepetitionStarted(r); }
    void PointMeasured(int r, std::size_t k, const std::string& point,
                       const std::string& spikes) override {
        Journal.PointMeasured(r, k, point, spikes);
    }
    // Swallowing RunEnded leaves the journal file on disk, as a crash would. A journal that sees
    // the end removes its file, as TheRunRemovesItsJournalWhenItEndsOrIsStopped checks.
    void RunEnded() override {}

private:
    RunJournal& Journal;
};

// A simulated run of 2 x 3 points, three repetitions in random order; the 130 dB row is out of
// range, so failed points ("X") lower the sums of later repetitions. The comment holds the
// characters the journal escapes.
struct SimulatedRun {
    // The grid is X 1000000..2000000 in steps of 1000000 (2 columns) by Y 110000..130000 in steps
    // of 10000 (3 rows), so 6 points per repetition. WiederholText "3" gives 18 points in all, the
    // 18 expected by AStopAndTheEndOfTheRunAreFlushed.
    SimulatedRun() {
        ws->HardwareChoice = engine::SimulationMode;
        ws->XStart = 1000000;
        ws->XStep = 1000000;
        ws->XStop = 2000000;
        ws->YStart = 110000;
        ws->YStep = 10000;
        ws->YStop = 130000;
        ws->WiederholText = "3";
        ws->ZufallBox = true;
        // The '%' and ',' and the carriage return must survive the journal's escaping; HandJournal
        // shows '%' written as "%25".
        ws->Comment = "50% Ratte 3,\r links";
    }
    // stopAtProgress 0 lets the run finish; n stops it at the n-th progress text. The host and
    // prompts live only for this call, while the workspace, clock, port and link stay in the
    // struct so the results can be inspected afterwards.
    engine::RunOutcome Run(engine::RunRecorder* journal, std::size_t stopAtProgress = 0) {
        testing::RecordingRunHost host(*ws);
        host.StopAtProgress = stopAtProgress;
        SilentPrompts ask;
        engine::RunContext run{*ws, host, ask, link, journal};
        return engine::StartenButClick(run);
    }
    std::unique_ptr<engine::Workspace> ws = std::make_unique<engine::Workspace>();
    testing::FakeClock clock;
    testing::FakeSerialPort port{clock};
    // Members are built in declaration order, so ws, clock and port must stay above link, which
    // takes port, clock and ws->Events.
    device::DeviceLink link{port, clock, ws->Events};
};

// Compares settings and results through the parameter-file text both workspaces produce, plus the
// two spike maxima compared field by field.
void ExpectSameResults(const engine::Workspace& restored, const engine::Workspace& left) {
    EXPECT_EQ(ParameterFileText(restored), ParameterFileText(left));
    EXPECT_EQ(restored.MaxSpikeCount, left.MaxSpikeCount);
    EXPECT_EQ(restored.MaxSpikeSum, left.MaxSpikeSum);
}

// Stops early, mid-run and at the end, each time through CrashBeforeEnd so the journal stays.
// RestoreRun on a fresh workspace must reproduce the stopped run's state and point list.
TEST(RunJournal, RestoringGivesWhatTheStoppedRunLeft) {
    // The stop comes with the n-th progress text; 0: the run measured every point.
    for (std::size_t stopAt : {1u, 4u, 9u, 18u, 0u}) {
        SCOPED_TRACE(stopAt);
        TempDir dir;
        platform::PosixFileOps ops;
        SilentPrompts ask;
        testing::FakeClock clock;
        RunJournal journal(dir.Path("run.journal"), ops, ask, clock);
        CrashBeforeEnd crash(journal);
        SimulatedRun run;
        run.Run(&crash, stopAt);

        // The reader works on raw bytes, so the test sees exactly what reached the file.
        const JournalContents contents = ReadRunJournal(ReadBytes(dir.Path("run.journal")));
        auto restored = std::make_unique<engine::Workspace>();
        ASSERT_TRUE(RestoreRun(*restored, contents, ask));
        ExpectSameResults(*restored, *run.ws);
        EXPECT_EQ(contents.MessList.size(), run.ws->MessList.size());
    }
}

// Here the journal gets RunEnded itself, so both a finished run and one stopped at progress 5 must
// leave the folder empty and the journal no longer writing.
TEST(RunJournal, TheRunRemovesItsJournalWhenItEndsOrIsStopped) {
    for (std::size_t stopAt : {0u, 5u}) {
        TempDir dir;
        platform::PosixFileOps ops;
        SilentPrompts ask;
        testing::FakeClock clock;
        RunJournal journal(dir.Path("run.journal"), ops, ask, clock);
        SimulatedRun run;
        run.Run(&journal, stopAt);
        EXPECT_TRUE(dir.Files().empty()) << stopAt;
        EXPECT_FALSE(journal.Writing());
    }
}

// An existing file at the journal path is never overwritten. Creation fails with the system's
// "File exists" text, one German warning is shown, the run still completes, and the old bytes stay
// as they were.
TEST(RunJournal, AJournalAlreadyThereIsKeptAndTheRunGoesOnWithoutOne) {
    TempDir dir;
    const std::string path = dir.Path("run.journal");
    WriteBytes(path, "unfinished run\r\n");
    platform::PosixFileOps ops;
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", "Das Messjournal " + path +
                                     " kann nicht angelegt werden (File exists). Die Messung "
                                     "läuft ohne Journal: bei einem Absturz gehen die "
                                     "Messpunkte verloren.");
    testing::FakeClock clock;
    RunJournal journal(path, ops, ask, clock);
    SimulatedRun run;
    EXPECT_EQ(run.Run(&journal), engine::RunOutcome::Completed);
    // ErgList is indexed by repetition from 1, so entry 3 holding 6 results means the third
    // repetition measured the full 2 x 3 grid.
    EXPECT_EQ(run.ws->ErgList[3].size(), 6u);
    EXPECT_EQ(ReadBytes(path), "unfinished run\r\n");
}

// A failing write or flush must stop journaling without any prompt, since SilentPrompts is used,
// and must not disturb the run.
TEST(RunJournal, AFailedWriteOrFlushEndsTheJournalQuietlyAndTheRunGoesOn) {
    using Step = testing::FaultyFileOps::Step;
    for (Step step : {Step::Write, Step::Sync}) {
        TempDir dir;
        testing::FaultyFileOps ops;
        ops.FailAt = step;
        // The counter is per write call: call 1 is the settings, call 2 the start of repetition 1,
        // call 3 the first point.
        ops.FailOnWriteCall = 3;  // the settings and repetition 1 are written, point 1 fails
        SilentPrompts ask;
        testing::FakeClock clock;
        RunJournal journal(dir.Path("run.journal"), ops, ask, clock);
        CrashBeforeEnd crash(journal);
        SimulatedRun run;
        EXPECT_EQ(run.Run(&crash), engine::RunOutcome::Completed);
        EXPECT_EQ(run.ws->ErgList[3].size(), 6u);
        EXPECT_FALSE(journal.Writing());
        // Whatever reached the file reads back without a wrong point.
        const JournalContents c = ReadRunJournal(ReadBytes(dir.Path("run.journal")));
        // At most one point reads back: the failing step may come after the point's bytes were
        // written, and anything after that is never written.
        EXPECT_LE(c.Points, 1u);
    }
}

// Real file operations that note, at every flush, how many bytes had been written by then.
class FlushLog final : public FileOps {
public:
    // Every call goes to the real POSIX operations; only Write and Sync also keep counts.
    int CreateNew(const std::string& path, std::optional<unsigned> permissions) override {
        return Real.CreateNew(path, permissions);
    }
    long Write(int handle, const char* data, std::size_t size) override {
        // Only a positive return is counted, so Written is the number of bytes the file really
        // received, even with short or failed writes.
        const long n = Real.Write(handle, data, size);
        if (n > 0) Written += static_cast<std::size_t>(n);
        return n;
    }
    int Sync(int handle) override {
        // The byte count is noted before the real sync runs, so each entry is the amount the flush
        // was asked to cover, even if that sync fails.
        Flushed.push_back(Written);
        return Real.Sync(handle);
    }
    int Close(int handle) override { return Real.Close(handle); }
    int Rename(const std::string& from, const std::string& to) override {
        return Real.Rename(from, to);
    }
    int Remove(const std::string& path) override { return Real.Remove(path); }
    void SyncFolder(const std::string& folder) override { Real.SyncFolder(folder); }

    // Running total of bytes written across all handles.
    std::size_t Written = 0;
    std::vector<std::size_t> Flushed;  // Written at each flush

private:
    platform::PosixFileOps Real;
};

// Writes two repetitions of 10 points directly to the journal, moving the fake clock PointMs
// before each point. After every point, each point stamped 200 ms or more ago must lie within the
// last flushed byte count. Each repetition end and the run end must flush everything written.
TEST(RunJournal, FlushesAreGroupedByTimeAndAPowerCutCostsAtMostTheLastFifthOfASecond) {
    struct Case {
        const char* Name;
        double PointMs;
        std::vector<std::size_t> FlushedAfter;  // points written at each flush; empty: not checked
    };
    std::vector<std::size_t> everyPoint;
    // 0..20 means a flush after the settings and then one after every point.
    for (std::size_t n = 0; n <= 20; ++n) everyPoint.push_back(n);
    // Worked case of 50 ms: four points take 200 ms, so flushes come after points 4 and 8. The
    // repetition end then forces one at 10, and counting restarts, giving 14 and 18, then 20 at
    // the end.
    const Case cases[] = {
        // The settings, then the end of each repetition.
        {"simulated points, all at once", 0.0, {0, 10, 20}},
        {"points of 50 ms: a flush every 4th point and at each repetition's end",
         50.0,
         {0, 4, 8, 10, 14, 18, 20}},
        {"hardware points of 0.2 s: one flush each", 200.0, everyPoint},
        {"hardware points a little short of 0.2 s: still one flush each", 185.0, everyPoint},
        {"points of 7 ms", 7.0, {}},
        {"points of 120 ms", 120.0, {}},
        {"points of 1.02 s", 1020.0, everyPoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        FlushLog ops;
        SilentPrompts ask;
        testing::FakeClock clock;
        RunJournal journal(dir.Path("run.journal"), ops, ask, clock);
        // The file is kept after RunEnded so the final read can count its points.
        journal.RemoveWhenRunEnds = false;
        auto ws = std::make_unique<engine::Workspace>();
        journal.RunStarted(*ws);
        std::vector<std::size_t> pointEnds;  // bytes written up to the end of each point
        std::vector<double> pointTimes;
        for (int r = 1; r <= 2; ++r) {
            journal.RepetitionStarted(r);
            for (std::size_t k = 1; k <= 10; ++k) {
                // The clock moves before the point is recorded, so each point's time is the time
                // it was written.
                clock.AdvanceMs(c.PointMs);
                journal.PointMeasured(r, k, std::to_string(k * 1000) + ";5000", "1,1;");
                pointEnds.push_back(ops.Written);
                pointTimes.push_back(clock.Ms);
                // A power cut now keeps every point measured 0.2 s or more ago.
                ASSERT_FALSE(ops.Flushed.empty());
                for (std::size_t j = 0; j < pointEnds.size(); ++j) {
                    // With 50 ms points, at 250 ms (point 5) point 1, stamped 50 ms, qualifies and
                    // must lie inside the flush made after point 4.
                    if (pointTimes[j] <= clock.Ms - 200.0) {
                        EXPECT_LE(pointEnds[j], ops.Flushed.back()) << "point " << j + 1;
                    }
                }
            }
            journal.RepetitionEnded(r);
            EXPECT_EQ(ops.Flushed.back(), ops.Written);  // the end of a repetition is on the disk
        }
        journal.RunEnded();
        EXPECT_EQ(ops.Flushed.back(), ops.Written);
        if (!c.FlushedAfter.empty()) {
            std::vector<std::size_t> flushedAfter;
            for (std::size_t bytes : ops.Flushed) {
                std::size_t n = 0;
                while (n < pointEnds.size() && pointEnds[n] <= bytes) ++n;
                flushedAfter.push_back(n);
            }
            EXPECT_EQ(flushedAfter, c.FlushedAfter);
        }
        // Both repetitions' 20 points must read back.
        EXPECT_EQ(ReadRunJournal(ReadBytes(dir.Path("run.journal"))).Points, 20u);
    }
}

// The clock never moves, so only the flushes that do not depend on time occur. With a stop at
// progress 5 there are two flushes, with a full run four, and the last always covers every byte
// written.
TEST(RunJournal, AStopAndTheEndOfTheRunAreFlushed) {
    // Progress text 5: the stop comes during point 5 of repetition 1; 0: all three repetitions.
    const struct {
        std::size_t StopAt;
        std::size_t Flushes;  // the settings and each repetition's end (the clock stands still)
    } cases[] = {{5, 2}, {0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StopAt);
        TempDir dir;
        FlushLog ops;
        SilentPrompts ask;
        testing::FakeClock clock;
        RunJournal journal(dir.Path("run.journal"), ops, ask, clock);
        journal.RemoveWhenRunEnds = false;
        SimulatedRun run;
        run.Run(&journal, c.StopAt);
        EXPECT_EQ(ops.Flushed.size(), c.Flushes);
        EXPECT_EQ(ops.Flushed.back(), ops.Written);
        EXPECT_EQ(ReadRunJournal(ReadBytes(dir.Path("run.journal"))).Points,
                  c.StopAt == 0 ? 18u : 5u);
    }
}

// A small journal written by hand: two points of repetition 1, one of repetition 2.
std::string HandJournal() {
    // Record kinds as the reader expects them: S settings lines, B the start of measuring, R the
    // start of a repetition, and P with repetition, point index, point and spike text. "X" marks a
    // failed point and an empty spike text is allowed.
    std::string j = std::string(RunJournalHeader) + "\r\n";
    j += JournalRecordLine("S Kalomedrix Parameterfile v1.0");
    j += JournalRecordLine("S Kommentar 100%25 links");
    j += JournalRecordLine("B");
    j += JournalRecordLine("R 1");
    j += JournalRecordLine("P 1 1 1000;5000 12,1;250,2;");
    j += JournalRecordLine("P 1 2 2000;5000 X");
    j += JournalRecordLine("R 2");
    j += JournalRecordLine("P 2 1 1000;5000 ");
    return j;
}

TEST(RunJournal, EveryCutOfTheLastRecordRecoversTheRecordsBeforeItAndNothingElse) {
    // Reading the whole text checks the parse: "%25" decodes to '%', MessList holds each point
    // once, ErgList is kept per repetition, and every byte counts as valid.
    const std::string whole = HandJournal();
    const JournalContents all = ReadRunJournal(whole);
    ASSERT_EQ(all.Points, 3u);
    EXPECT_EQ(all.Settings,
              (std::vector<std::string>{"Kalomedrix Parameterfile v1.0", "Kommentar 100% links"}));
    EXPECT_EQ(all.MessList, (std::vector<std::string>{"1000;5000", "2000;5000"}));
    EXPECT_EQ(all.ErgList[1], (std::vector<std::string>{"12,1;250,2;", "X"}));
    EXPECT_EQ(all.ErgList[2], (std::vector<std::string>{""}));
    EXPECT_EQ(all.ValidBytes, whole.size());

    // Searching back from size-2 skips the final line end, so this finds the end of the
    // second-to-last record; adding 1 gives the start of the last record.
    const std::size_t lastStart = whole.rfind("\n", whole.size() - 2) + 1;
    // Every cut from the last record's first byte up to one byte short must drop just that record:
    // repetition 2 is begun but holds no point, and the valid length ends where the record starts.
    for (std::size_t cut = lastStart; cut < whole.size(); ++cut) {
        const JournalContents c = ReadRunJournal(std::string_view(whole).substr(0, cut));
        EXPECT_EQ(c.Points, 2u) << cut;
        EXPECT_EQ(c.Repetition, 2) << cut;
        EXPECT_TRUE(c.ErgList[2].empty()) << cut;
        EXPECT_EQ(c.ErgList[1], all.ErgList[1]) << cut;
        EXPECT_EQ(c.ValidBytes, lastStart) << cut;
    }
}

TEST(RunJournal, ADamagedOrMisplacedRecordEndsTheReadingThere) {
    // Each case appends a tail to this one-point journal, then a valid "R 2". Reading must stop at
    // the bad record, so the later "R 2" is never accepted.
    const std::string head = std::string(RunJournalHeader) + "\r\n" +
                             JournalRecordLine("S Kalomedrix Parameterfile v1.0") +
                             JournalRecordLine("B") + JournalRecordLine("R 1") +
                             JournalRecordLine("P 1 1 1000;5000 1,1;");
    std::string flipped = JournalRecordLine("P 1 2 2000;5000 1,1;");
    // Flipping one bit inside the record after its checksum was computed makes the checksum
    // disagree.
    flipped[14] ^= 1;
    struct Case {
        const char* Name;
        std::string Tail;
    } cases[] = {
        {"checksum does not match", flipped},
        {"point skipped", JournalRecordLine("P 1 3 2000;5000 1,1;")},
        {"repetition skipped", JournalRecordLine("R 3")},
        {"a point of repetition 2 that repetition 1 did not measure",
         JournalRecordLine("R 2") + JournalRecordLine("P 2 1 9000;5000 1,1;")},
        {"settings after the beginning", JournalRecordLine("S XStart 7")},
        {"unknown record", JournalRecordLine("Q 1")},
        {"the mark of a run that chooses its points after its first repetition began",
         JournalRecordLine("A")},
        {"blank inside a field", JournalRecordLine("P 1 2 2000; 5000 1,1;")},
        {"bad escape", JournalRecordLine("P 1 2 2000;5000 1,1;%4")},
        {"line end without CR", "00000000 B\n"},
        {"empty line", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The reader must keep the one good point in every case.
        const JournalContents j = ReadRunJournal(head + c.Tail + JournalRecordLine("R 2"));
        EXPECT_EQ(j.Points, 1u);
        // Only the case whose tail itself starts with a valid "R 2" gets that record counted; its
        // point is then rejected because repetition 1 never measured it.
        EXPECT_EQ(j.ValidBytes, c.Tail.rfind("R 2") == std::string::npos
                                    ? head.size()
                                    : head.size() + JournalRecordLine("R 2").size());
    }
    // A header line with a trailing blank is not accepted.
    EXPECT_FALSE(ReadRunJournal("Kalomedrix Messjournal v1.0 \r\n").HeaderOk);
    // A record with no header and no settings before it does not make the settings complete.
    EXPECT_FALSE(ReadRunJournal(JournalRecordLine("B")).SettingsComplete);
    // "123456789" is the standard CRC-32 check input, tying the record checksums to that
    // well-known algorithm.
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

TEST(RunRecovery, TheQuestionAtStartUpAndBothAnswers) {
    // A fixed time makes the aside names predictable.
    const std::time_t now = 1700000000;
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        TempDir dir;
        const std::string path = dir.Path("kalomedrix-messung.journal");
        WriteBytes(path, HandJournal());
        // A journal kept aside at the same second before is not replaced.
        const std::string taken = AsideJournalName(path, now);
        WriteBytes(taken, "older");
        const std::string aside = AsideJournalName(path, now);
        EXPECT_EQ(aside, taken.substr(0, taken.size() - 8) + "-2.journal");

        platform::PosixFileOps ops;
        ScriptedPrompts ask;
        // The question must state the path, the 3 points, the last repetition and the aside name;
        // ExpectYesNo returns the scripted answer.
        ask.ExpectYesNo("Messung wiederherstellen",
                        "Die letzte Messung wurde nicht beendet (Programmabbruch oder "
                        "Stromausfall).\nDas Messjournal " +
                            path +
                            " enthält 3 gemessene Punkte (Wiederholung 2).\n\nSollen die "
                            "gemessenen Punkte wiederhergestellt werden?\n\nDas Journal wird in "
                            "jedem Fall als " +
                            aside + " aufbewahrt.",
                        yes);
        auto ws = std::make_unique<engine::Workspace>();
        ws->Comment = "vorher";
        const RecoveryOutcome outcome = OfferRecovery(*ws, ask, ops, path, now);
        // Whatever the answer, the journal is moved to the new aside name, the original path is
        // gone, and the earlier aside file is left alone.
        EXPECT_EQ(outcome, yes ? RecoveryOutcome::Restored : RecoveryOutcome::KeptAside);
        EXPECT_EQ(ReadBytes(aside), HandJournal());
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(ReadBytes(taken), "older");
        if (yes) {
            EXPECT_EQ(ws->Comment, "100% links");
            EXPECT_EQ(ws->MessList.size(), 2u);
            EXPECT_EQ(ws->MAnzWieder, 2);
            EXPECT_EQ(ws->MaxSpikeCount, 3);
            EXPECT_EQ(ws->MaxSpikeSum, 3);  // point 1: 3 + 0; point 2 failed (-1)
        } else {
            // A No answer leaves the workspace exactly as it was.
            EXPECT_EQ(ws->Comment, "vorher");
            EXPECT_TRUE(ws->MessList.empty());
        }
    }
}

TEST(RunRecovery, NoJournalAsksNothingAndAnIncompleteOneIsKeptAsideWithAMessage) {
    TempDir dir;
    const std::string path = dir.Path("kalomedrix-messung.journal");
    platform::PosixFileOps ops;
    auto ws = std::make_unique<engine::Workspace>();
    {
        ScriptedPrompts silent;
        // With no file present, recovery must return NoJournal and ask nothing; this
        // ScriptedPrompts expects no prompt.
        EXPECT_EQ(OfferRecovery(*ws, silent, ops, path, 0), RecoveryOutcome::NoJournal);
    }
    // A header, one settings record and a torn "3a" line give no complete measurement. The file is
    // moved aside with a message and no question.
    const std::string torn = std::string(RunJournalHeader) + "\r\n" +
                             JournalRecordLine("S Kalomedrix Parameterfile v1.0") + "3a";
    WriteBytes(path, torn);
    // The aside name is computed before the call moves the file, using the same time of 0.
    const std::string aside = AsideJournalName(path, 0);
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", "Das Messjournal " + path +
                                     " enthält keine vollständige Messung. Es wird als " + aside +
                                     " aufbewahrt.");
    EXPECT_EQ(OfferRecovery(*ws, ask, ops, path, 0), RecoveryOutcome::KeptAside);
    EXPECT_EQ(ReadBytes(aside), torn);
}

// A signal file with the journal's stem goes aside with it. Its index file moves too when it
// exists, and the aside signal path is reported through the last argument, or left empty when
// there was none.
TEST(RunRecovery, TheSignalBesideTheJournalGoesAsideWithIt) {
    TempDir dir;
    const std::string path = dir.Path("kalomedrix-messung.journal");
    const std::string signal = dir.Path("kalomedrix-messung.flac");
    platform::PosixFileOps ops;
    platform::FlacSignalFiles signalFiles;
    // Every question answered Yes.
    struct Yes final : Prompts {
        // No message is expected on either pass, so any message fails the test.
        void Message(const Text&, const Text& text) override { ADD_FAILURE() << text.German(); }
        bool YesNo(const Text&, const Text&) override { return true; }
        std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
            return std::nullopt;
        }
    } yes;
    for (const bool recorded : {true, false}) {
        WriteBytes(path, HandJournal());
        if (recorded) {
            SignalIndex header;
            header.SampleRate = 48000.0;
            int error = 0;
            auto writer = platform::CreateSignalFiles(signal, header, error);
            ASSERT_TRUE(writer) << error;
            const std::vector<float> samples(480, 0.5f);
            ASSERT_TRUE(writer->Write(samples.data(), samples.size()));
            // The writer is synced but never finished, as a crash would leave it.
            ASSERT_TRUE(writer->Sync());  // cut off by the crash: no end
        }
        auto ws = std::make_unique<engine::Workspace>();
        // The out-value starts as "stale" to show recovery overwrites it, with an empty string
        // when there is no signal.
        std::string aside = "stale";
        // The second pass uses a different time than the first, so it is checked against its own
        // aside name.
        const std::time_t now = recorded ? 0 : 60;
        const std::string moved = SignalPathFor(AsideJournalName(path, now));
        EXPECT_EQ(OfferRecovery(*ws, yes, ops, path, now, &signalFiles, &aside),
                  RecoveryOutcome::Restored);
        EXPECT_NE(moved, signal);
        EXPECT_EQ(aside, recorded ? moved : std::string());
        EXPECT_EQ(signalFiles.Exists(moved), recorded);
        EXPECT_EQ(FileExists(SignalIndexPathFor(moved)), recorded);
        // After recovery no signal file is left at the original path.
        EXPECT_FALSE(signalFiles.Exists(signal));
    }
}

}  // namespace
}  // namespace kmx::files
