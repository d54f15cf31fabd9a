// kmx-devsim as a program: the path on its first line, serving until SIGTERM, the frame log.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "engine/hardware_test.h"
#include "engine/workspace.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "support/child_process.h"
#include "support/scripted_prompts.h"

namespace kmx::device {
namespace {

// kmx-devsim started with the given arguments, its standard output on a pipe.
struct Devsim : testing::ChildProcess {
    explicit Devsim(const std::vector<std::string>& args) : ChildProcess(KMX_DEVSIM_EXE, args) {}
    // The path line is awaited for up to five seconds by default.
    std::string FirstLine(int deadlineMs = 5000) { return NextLine(deadlineMs); }
};

TEST(DevsimProcess, PrintsItsPortFirstServesItLogsEveryFrameAndEndsCleanlyOnSigterm) {
    // The frame log goes into the googletest temporary directory and is removed at the end of the
    // test.
    const std::string log = ::testing::TempDir() + "kmx-devsim-frames.log";
    // The "--play-ms=0" form checks that an option with an equals sign is accepted.
    Devsim devsim({"--identify-from", "2", "--play-ms=0", "--log", log});
    ASSERT_GT(devsim.Pid, 0);
    const std::string path = devsim.FirstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    engine::Workspace ws;
    ws.HardwareChoice = engine::HardwareDevice;
    ws.ComPort = path;
    platform::PosixSerialPort port;
    platform::MonotonicClock clock;
    DeviceLink link(port, clock, ws.Events);
    testing::ScriptedPrompts prompts;
    prompts.ExpectMessage(std::string(engine::HardwareTestCaption),
                          std::string(engine::HardwareFoundMessage));
    // The scripted prompts expect exactly the found-hardware message, so any other dialog fails
    // the test.
    EXPECT_TRUE(engine::TestHardware(ws, port, link, prompts));
    link.SendCommand(ChannelStop, 0);
    // The device logs each frame as it takes it: read the log until all four are there.
    std::vector<std::string> lines;
    // Up to 50 rounds of at most 0.1 s each, about five seconds, until the log holds four lines.
    for (int i = 0; i < 50 && lines.size() < 4; ++i) {
        link.WaitForEvent(ChannelAck);  // blocks up to 0.1 s
        // The whole log is read again each round, because devsim appends lines while the test
        // waits.
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // The serial port is closed before SIGTERM, and a clean exit must then give status 0.
    port.Close();
    EXPECT_EQ(devsim.End(SIGTERM), 0);

    // Four frames are logged: two with bytes 84 00 00 on channel 1, then two with 90 00 00 on
    // channel 4.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("84 00 00  channel  1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("84 00 00  channel  1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("90 00 00  channel  4"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("90 00 00  channel  4"), std::string::npos) << lines[3];
    EXPECT_NE(lines[0].find(" ms "), std::string::npos);
    std::remove(log.c_str());
}

TEST(DevsimProcess, HelpDocumentsTheOptionsAndABadOptionIsRefused) {
    Devsim help({"--help"});
    ASSERT_GT(help.Pid, 0);
    const std::string text = help.AllOutput();
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_NE(text.find("--identify-from"), std::string::npos);
    EXPECT_NE(text.find("--pace"), std::string::npos);

    Devsim bad({"--no-such-option"});
    ASSERT_GT(bad.Pid, 0);
    // A bad option writes nothing to standard output and exits with status 2, unlike --help, which
    // exits with 0.
    EXPECT_EQ(bad.AllOutput(), "");
    EXPECT_EQ(bad.Wait(), 2);
}

}  // namespace
}  // namespace kmx::device
