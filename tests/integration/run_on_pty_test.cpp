// A whole measurement through the real serial port on a pseudo-terminal against the emulated
// hardware, and kmx run / kmx probe as programs against kmx-devsim.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "device/frame.h"
#include "engine/hardware_test.h"
#include "engine/measurement_run.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "support/child_process.h"
#include "support/device_on_pty.h"
#include "support/file_fixtures.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"
#include "support/two_by_three_run.h"

namespace kmx::engine {
namespace {

// Runs measurements over PosixSerialPort on a pseudo-terminal and the CLI as child processes, and
// checks the frames sent, what is printed, the exit status and the saved result. In this test
// TestHardware must succeed first, with the one message the scripted prompts expect. Its identify
// and channel 4 frames come before the frames the two-by-three sweep is worked out to send. The
// test then waits until that many frames have arrived before comparing them byte for byte. The
// later tests share KmxRun, a directory per process id holding a settings file that has only its
// header line. kmx-devsim prints the path of its pseudo-terminal as its first line.
TEST(RunOnPty, TheBytesOfAWholeRunAreThoseWorkedOutByHand) {
    hardware::DeviceOptions options;
    options.PlayMs = 30;
    testing::DeviceOnPty device(options);
    ASSERT_TRUE(device.Ok()) << device.Why();

    auto ws = std::make_unique<Workspace>();
    testing::SweepTwoByThree(*ws);
    ws->HardwareChoice = HardwareDevice;
    ws->ComPort = device.Path();
    platform::PosixSerialPort port;
    platform::MonotonicClock clock;
    device::DeviceLink link(port, clock, ws->Events);
    testing::ScriptedPrompts ask;
    ask.ExpectMessage("Hardware Test", "Kalomedrix Hardware gefunden");
    ASSERT_TRUE(engine::TestHardware(*ws, port, link, ask));

    testing::RecordingRunHost host(*ws);
    RunContext run{*ws, host, ask, link};
    StartenButClick(run);

    std::vector<device::Frame> expected = {device::EncodeCommand(1, 0),
                                           device::EncodeCommand(4, 0)};
    for (const auto& c : testing::ExpectedTwoByThreeRun())
        expected.push_back(device::EncodeCommand(c.Channel, c.Value));
    ASSERT_TRUE(device.WaitForFrames(expected.size()));
    EXPECT_EQ(device.FrameBytes(), expected);
    // Two repetitions of the six points of the two-by-three sweep.
    EXPECT_EQ(ws->MAnzWieder, 2);
    EXPECT_EQ(ws->ErgList[2].size(), 6u);
}

std::string Slurp(const std::string& path) {
    // A file that does not exist yields an empty string, which fails the list counts that follow.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct KmxRun {
    KmxRun() {
        dir =
            std::filesystem::path(::testing::TempDir()) / ("kmx-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        settings = (dir / "settings.KMX").string();
        result = (dir / "result.KMX").string();
        // With only the header in the settings file, a full run here takes 40 points with one
        // repetition.
        std::ofstream(settings, std::ios::binary) << "Kalomedrix Parameterfile v1.0\r\n";
    }
    // Removes the directory and everything the run left in it, the result included.
    ~KmxRun() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string settings, result;
};

TEST(KmxRunProcess, RunsOnTheEmulatedHardwareAndSavesTheResult) {
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--play-ms", "10"});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    KmxRun files;
    testing::ChildProcess kmx(KMX_CLI,
                              {"run", files.settings, "--out", files.result, "--port", path}, true);
    const std::string output = kmx.AllOutput(30000);
    EXPECT_EQ(kmx.Wait(), 0) << output;
    EXPECT_NE(output.find("Hardware Test: Kalomedrix Hardware gefunden"), std::string::npos);
    EXPECT_NE(output.find("Messung: 40/40"), std::string::npos) << output;
    const std::string saved = Slurp(files.result);
    EXPECT_EQ(testing::CountListEntries(saved, "MessList"), 40);
    EXPECT_EQ(testing::CountListEntries(saved, "ErgList 1"), 40);
    EXPECT_NE(saved.find("MAnzWieder 1\r\n"), std::string::npos);
}

TEST(KmxRunProcess, CtrlCStopsTheRunAndTheMeasuredPartIsSaved) {
    // Points are played slowly enough that the run is still under way when SIGINT arrives.
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--play-ms", "150"});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    KmxRun files;
    testing::ChildProcess kmx(KMX_CLI,
                              {"run", files.settings, "--out", files.result, "--port", path}, true);
    ASSERT_TRUE(kmx.WaitForLine("Messung: 4/40", 20000)) << kmx.Seen;
    ::kill(kmx.Pid, SIGINT);
    const std::string rest = kmx.AllOutput(20000);
    EXPECT_EQ(kmx.Wait(), 0) << kmx.Seen << rest;
    EXPECT_NE(rest.find("Status: Bereit"), std::string::npos) << rest;
    const std::string saved = Slurp(files.result);
    const int points = testing::CountListEntries(saved, "MessList");
    // "4/40" was printed, so at least three points were completed before the stop, and fewer than
    // 40.
    EXPECT_GE(points, 3);
    EXPECT_LT(points, 40);
    // Each saved point has its result in the first repetition.
    EXPECT_EQ(testing::CountListEntries(saved, "ErgList 1"), points);
}

TEST(KmxRunProcess, ProbeReportsASilentDeviceAndExitsOne) {
    // A device that never answers: the probe exits 1 with exactly the hardware test's failure
    // line.
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, {"--silent"});
    const std::string path = devsim.NextLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    testing::ChildProcess probe(KMX_CLI, {"probe", "--port", path}, true);
    const std::string output = probe.AllOutput(20000);
    EXPECT_EQ(probe.Wait(), 1);
    EXPECT_EQ(output, "Hardware Test: Konnte Kalomedrix Hardware nicht finden!\n");

    KmxRun files;
    testing::ChildProcess run(KMX_CLI,
                              {"run", files.settings, "--out", files.result, "--port", path}, true);
    run.AllOutput(20000);
    EXPECT_EQ(run.Wait(), 1);
    // The run stops at the same hardware test, so no result file is written.
    EXPECT_FALSE(std::filesystem::exists(files.result));
}

}  // namespace
}  // namespace kmx::engine
