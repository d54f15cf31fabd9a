// kmx probe --timing against kmx-devsim as programs: the figures, the verdict, the exit status.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/link_timing.h"
#include "support/child_process.h"

namespace kmx::device {
namespace {

struct Probe {
    std::string Output;
    int Status = -1;
    double MedianMs = -1.0;
    std::string Verdict;  // the last line
};

// kmx-devsim with the given options, and kmx probe --timing --count N on its port.
Probe ProbeTiming(const std::vector<std::string>& devsimArgs, int count) {
    Probe probe;
    testing::ChildProcess devsim(KMX_DEVSIM_EXE, devsimArgs, false, true);
    const std::string path = devsim.NextLine();
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    testing::ChildProcess kmx(
        KMX_CLI, {"probe", "--port", path, "--timing", "--count", std::to_string(count)}, false,
        true);
    probe.Output = kmx.AllOutput(10000);
    probe.Status = kmx.Wait();
    std::smatch median;
    if (std::regex_search(probe.Output, median, std::regex(R"(median +([0-9.]+) ms)")))
        probe.MedianMs = std::stod(median[1]);
    const auto end = probe.Output.find_last_not_of('\n');
    const auto start = probe.Output.rfind('\n', end);
    probe.Verdict = probe.Output.substr(start == std::string::npos ? 0 : start + 1,
                                        end == std::string::npos ? 0 : end - start);
    EXPECT_EQ(devsim.End(SIGTERM), 0);
    return probe;
}

// Round trips are real time. Other programs busy on the computer wake kmx or the emulator late,
// by a time slice of the scheduler, enough to tip the verdict (round trips that scatter, a slow
// median). Both therefore run at a real-time priority where the system allows it, which ordinary
// load cannot delay. Where it does not, or a moment's load still gets in: load only ever adds
// time, it never makes a trip shorter nor a late or lost acknowledgement come in time, so a
// faulty link fails every probe while a healthy one is in order in one the load leaves alone.
// The link is judged by the first of up to five probes that is in order (the last when none is).
constexpr int Probes = 5;

Probe FirstInOrder(const std::vector<std::string>& devsimArgs, int count) {
    Probe probe;
    for (int attempt = 0; attempt < Probes; ++attempt) {
        probe = ProbeTiming(devsimArgs, count);
        if (probe.Status == 0 && probe.Verdict == engine::LinkOkVerdict) break;
    }
    return probe;
}

TEST(ProbeTiming, AHealthyLinkIsInOrderUnpacedAndAtTheWiresPace) {
    const Probe unpaced = FirstInOrder({"--play-ms", "0"}, 50);
    EXPECT_EQ(unpaced.Status, 0) << unpaced.Output;
    EXPECT_EQ(unpaced.Verdict, engine::LinkOkVerdict) << unpaced.Output;
    EXPECT_GE(unpaced.MedianMs, 0.0) << unpaced.Output;
    for (const char* figure : {"95th pct.", "99th pct.", "maximum", "wire minimum  1.56 ms"})
        EXPECT_NE(unpaced.Output.find(figure), std::string::npos) << figure;

    // Paced, no round trip can be shorter than the wire's three bytes each way, however idle the
    // computer; in order, the median is at most twice that.
    const Probe paced = FirstInOrder({"--play-ms", "0", "--pace"}, 100);
    EXPECT_EQ(paced.Status, 0) << paced.Output;
    EXPECT_EQ(paced.Verdict, engine::LinkOkVerdict) << paced.Output;
    EXPECT_GE(paced.MedianMs, engine::WireMinimumMs - 0.01) << paced.Output;  // printed to 0.01 ms
    EXPECT_LE(paced.MedianMs, 2 * engine::WireMinimumMs) << paced.Output;
}

TEST(ProbeTiming, ASlowLinkIsNamedInEveryProbe) {
    // Every acknowledgement a few ms late, as an adapter that holds bytes back gives: taking the
    // first probe in order must not let it pass. The hardware test's stop takes the first one.
    const int count = 20;
    std::vector<std::string> args = {"--play-ms", "0", "--pace"};
    for (int ack = 1; ack <= count + 1; ++ack) {
        args.push_back("--late-ack");
        args.push_back(std::to_string(ack) + ":5");
    }
    const Probe slow = FirstInOrder(args, count);
    EXPECT_EQ(slow.Status, 1) << slow.Output;
    EXPECT_NE(slow.Verdict.find("Latenz-Timer"), std::string::npos) << slow.Output;
}

TEST(ProbeTiming, LateAndLostAcknowledgementsAreNamedAndFailTheProbe) {
    // The hardware test's stop takes the first acknowledgement; the timing commands the rest.
    const Probe faulty =
        ProbeTiming({"--play-ms", "0", "--late-ack", "5:300", "--no-ack", "9"}, 20);
    EXPECT_EQ(faulty.Status, 1) << faulty.Output;
    EXPECT_NE(faulty.Verdict.find("1 von 20 Quittungen verloren"), std::string::npos)
        << faulty.Output;
    EXPECT_NE(faulty.Verdict.find("1 Quittung verspätet"), std::string::npos) << faulty.Output;
}

TEST(ProbeTiming, CountMustBeAWholeNumberAndBelongsToTiming) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"probe", "--port", "/dev/null", "--timing", "--count", "0"},
          {"probe", "--port", "/dev/null", "--timing", "--count", "x"},
          {"probe", "--port", "/dev/null", "--count", "5"}}) {
        testing::ChildProcess kmx(KMX_CLI, args);
        kmx.AllOutput();
        EXPECT_EQ(kmx.Wait(), 2) << args.back();
    }
}

}  // namespace
}  // namespace kmx::device
