// Every fault a stimulus device or its cable can produce, one row each, against the emulator on
// a pseudo-terminal through the real serial port: the program must not crash, a stop must end
// any run the fault holds up, and the points measured before the fault must be kept, journalled
// and saved.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "files/parameter_file.h"
#include "files/run_journal.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_file_ops.h"
#include "platform/posix_serial_port.h"
#include "support/device_on_pty.h"
#include "support/file_fixtures.h"
#include "support/recording_run_host.h"

namespace kmx::engine {
namespace {

// Presses OK in the stop box after the given time, unless the run has ended before.
class StopBoxTimer {
public:
    StopBoxTimer(RunFlag& flag, std::chrono::milliseconds after)
        : Thread([this, &flag, after] {
              std::unique_lock lock(Mutex);
              if (!Done.wait_for(lock, after, [this] { return Ended; })) {
                  flag.Set(false);
                  Pressed = true;
              }
          }) {}
    ~StopBoxTimer() { Finish(); }
    // The run is over; true when the stop had to end it.
    bool Finish() {
        {
            std::lock_guard lock(Mutex);
            Ended = true;
        }
        Done.notify_all();
        if (Thread.joinable()) Thread.join();
        return Pressed;
    }

private:
    std::mutex Mutex;
    std::condition_variable Done;
    bool Ended = false;
    bool Pressed = false;
    std::thread Thread;
};

struct FaultRow {
    const char* Name;
    std::function<void(hardware::Faults&)> Fault;
    bool Completes;             // the run ends by itself; otherwise only the stop ends it
    std::size_t MinPoints;      // points (of all repetitions) that were measured before the fault
    int HangUpAfterFrames = 0;  // > 0: the emulator goes away after this many frames
    // The run may also end by itself: after a flood the buffer is emptied and the repetition's
    // events may or may not still come, depending on how far the device had got.
    bool MayComplete = false;
};

// 3 x 2 points, two repetitions: 12 points. Point 1 of the run takes 14 parameter commands and
// the start; every later point one or two commands (frequency, level) and the last of each
// repetition the two start delays.
void SweepThreeByTwo(Workspace& ws) {
    ws.XStart = 1000000;
    ws.XStep = 1000000;
    ws.XStop = 3000000;
    ws.YStart = 10000;
    ws.YStep = 10000;
    ws.YStop = 20000;
    ws.WiederholText = "2";
    ws.Params.MessWin1 = 15;
}

std::size_t PointsMeasured(const Workspace& ws) {
    std::size_t n = 0;
    for (int r = 1; r <= RepetitionsStored(ws); ++r)
        n += ws.ErgList[static_cast<std::size_t>(r)].size();
    return n;
}

TEST(DeviceFaultMatrix, NoCrashNoEndlessRunAndTheMeasuredPointsAreKept) {
    const std::vector<FaultRow> rows = {
        {"no acknowledgement", [](hardware::Faults& f) { f.NoAck = {30}; }, false, 4},
        {"late acknowledgement",
         [](hardware::Faults& f) {
             f.LateAck = {{30, 400.0}};
         },
         true, 12},
        {"lost byte", [](hardware::Faults& f) { f.DropByte = {200}; }, true, 12},
        {"extra byte", [](hardware::Faults& f) { f.ExtraByte = {200}; }, true, 12},
        {"event on channel 12", [](hardware::Faults& f) { f.Channel12AfterFrame = {26}; }, false,
         3},
        {"flood over the event buffer", [](hardware::Faults& f) { f.FloodAfterFrame = 26; }, false,
         3, 0, true},
        {"silence after identify",
         [](hardware::Faults& f) {
             for (int n = 2; n < 400; ++n) f.NoAck.push_back(n);
         },
         false, 0},
        {"line hung up mid-run", [](hardware::Faults&) {}, false, 3, 28},
        {"identify answered at the 4th attempt", [](hardware::Faults& f) { f.IdentifyFrom = 4; },
         true, 12},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.Name);
        hardware::DeviceOptions options;
        options.PlayMs = 20;
        row.Fault(options.Fault);
        testing::DeviceOnPty device(options);
        ASSERT_TRUE(device.Ok()) << device.Why();

        auto ws = std::make_unique<Workspace>();
        SweepThreeByTwo(*ws);
        ws->HardwareChoice = HardwareDevice;
        ws->ComPort = device.Path();
        platform::PosixSerialPort port;
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        SilentPrompts ask;
        ASSERT_TRUE(engine::TestHardware(*ws, port, link, ask));

        testing::TempDir dir;
        platform::PosixFileOps fileOps;
        files::RunJournal journal(dir.Path("run.journal"), fileOps, ask, clock);
        journal.RemoveWhenRunEnds = false;
        testing::RecordingRunHost host(*ws);
        RunContext run{*ws, host, ask, link, &journal};

        std::thread hangUp;
        if (row.HangUpAfterFrames > 0) {
            hangUp = std::thread([&] {
                device.WaitForFrames(static_cast<std::size_t>(row.HangUpAfterFrames), 10000);
                device.Stop();
            });
        }
        RunOutcome outcome;
        {
            StopBoxTimer stop(ws->Measuring,
                              std::chrono::milliseconds(row.Completes ? 20000 : 2500));
            outcome = StartenButClick(run);
            const bool stopped = stop.Finish();
            if (!row.MayComplete) {
                EXPECT_EQ(stopped, !row.Completes);
            }
        }
        if (hangUp.joinable()) hangUp.join();
        if (!row.MayComplete) {
            EXPECT_EQ(outcome, row.Completes ? RunOutcome::Completed : RunOutcome::Stopped);
        }
        const std::size_t measured = PointsMeasured(*ws);
        EXPECT_GE(measured, row.MinPoints);
        if (row.Completes) {
            EXPECT_EQ(measured, 12u);
        }
        for (int r = 1; r <= RepetitionsStored(*ws); ++r)
            EXPECT_LE(ws->ErgList[static_cast<std::size_t>(r)].size(), ws->MessList.size());

        // Journalled: the journal holds exactly the points in the lists.
        const files::JournalContents j =
            files::ReadRunJournal(testing::ReadBytes(dir.Path("run.journal")));
        EXPECT_EQ(j.MessList, ws->MessList);
        for (std::size_t r = 1; r <= 10; ++r) EXPECT_EQ(j.ErgList[r], ws->ErgList[r]) << r;

        // Saved: the file reads back with the same lists.
        const std::string saved = dir.Path("saved.KMX");
        ASSERT_TRUE(files::WriteParameterFile(*ws, saved, ask, fileOps));
        auto back = std::make_unique<Workspace>();
        ASSERT_EQ(files::LoadParameterFile(*back, saved, ask), files::LoadOutcome::Loaded);
        EXPECT_EQ(back->MessList, ws->MessList);
        EXPECT_EQ(back->ErgList, ws->ErgList);
        EXPECT_EQ(back->MAnzWieder, ws->MAnzWieder);
        port.Close();
    }
}

}  // namespace
}  // namespace kmx::engine
