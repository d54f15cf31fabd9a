/*
 * Checks MeasureLinkTiming and its reports. It sends a given number of harmless commands
 * (TimingChannel with TimingValue) over the link and times each round trip to its acknowledgement
 * with the supplied clock, counting lost, late and stray acknowledgements. Summarise turns the
 * round trips into median, mean, nearest-rank 95th and 99th percentiles and maximum. LinkVerdict
 * turns the result into German text that names what looks wrong, or into LinkOkVerdict. A
 * measurement also marks every sent parameter as unknown (-1), so the next run programs them all
 * again.
 */
#include "engine/link_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"

namespace kmx::engine {
namespace {

// The emulated hardware on an in-memory line at fake time; the port is open at 38400 baud.
struct Bench {
    // The line is ready before any test measures, since each test calls Measure at once.
    explicit Bench(hardware::DeviceOptions options = {}) : model(std::move(options)) {
        port.Open("COM1:");
        port.SetBaudRate(38400);
    }
    LinkTiming Measure(int count) {
        // The fake clock's milliseconds are the time source, so round trips depend only on how the
        // emulated device advances time.
        return MeasureLinkTiming(ws, link, count, [this] { return clock.Ms; });
    }

    Workspace ws;
    hardware::DeviceModel model;
    testing::FakeClock clock;
    testing::ModelSerialPort port{model, clock};
    device::DeviceLink link{port, clock, ws.Events};
};

// Verdicts are checked by the phrases they contain, not their whole text.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(LinkTiming, APacedDeviceAnswersEveryCommandAtTheWiresPace) {
    hardware::DeviceOptions options;
    options.Pace = true;
    Bench bench(options);
    // Pretends a run has already programmed every parameter, so the -1 check below shows that the
    // measurement invalidated them.
    bench.ws.SentParams = bench.ws.Params;  // as after a run

    const LinkTiming timing = bench.Measure(50);

    EXPECT_EQ(timing.Count, 50);
    EXPECT_EQ(timing.RoundTripsMs.size(), 50u);
    EXPECT_EQ(timing.Lost + timing.Late + timing.Stray, 0);
    // The 1e-9 slack absorbs floating-point error in a median that should equal the wire minimum
    // exactly.
    EXPECT_GE(timing.MedianMs, WireMinimumMs - 1e-9);
    EXPECT_LT(timing.MedianMs, 2 * WireMinimumMs);
    EXPECT_LE(timing.MaxMs, 2 * WireMinimumMs);
    EXPECT_EQ(LinkVerdict(timing), LinkOkVerdict);

    // Every command was the harmless one; the next run programs everything again.
    ASSERT_EQ(bench.model.Frames().size(), 50u);
    for (const auto& frame : bench.model.Frames()) {
        EXPECT_EQ(frame.Channel, TimingChannel);
        EXPECT_EQ(frame.Value, TimingValue);
    }
    for (double value : bench.ws.SentParams.Value) EXPECT_EQ(value, -1.0);
    // Every acknowledgement was consumed; none is left to confuse a later run.
    EXPECT_EQ(bench.link.CountEvents(device::ChannelAck), 0);
}

TEST(LinkTiming, CountsLateAndLostAcknowledgementsAndNamesThem) {
    hardware::DeviceOptions options;
    // The third acknowledgement comes after 300 ms and the sixth and ninth never come: 12
    // commands, 2 lost, 10 round trips, with the late one among them, which is why MaxMs reaches
    // 300.
    options.Fault.LateAck = {{3, 300.0}};
    options.Fault.NoAck = {6, 9};
    Bench bench(options);

    const LinkTiming timing = bench.Measure(12);

    EXPECT_EQ(timing.Count, 12);
    EXPECT_EQ(timing.Lost, 2);
    EXPECT_EQ(timing.Late, 1);  // the 3rd, after 300 ms
    EXPECT_EQ(timing.Stray, 0);
    EXPECT_EQ(timing.RoundTripsMs.size(), 10u);
    EXPECT_GE(timing.MaxMs, 300.0);
    const std::string verdict = LinkVerdict(timing);
    EXPECT_TRUE(Contains(verdict, "2 von 12 Quittungen verloren")) << verdict;
    EXPECT_TRUE(Contains(verdict, "verspätet")) << verdict;
    EXPECT_NE(verdict, LinkOkVerdict);
    for (double value : bench.ws.SentParams.Value) EXPECT_EQ(value, -1.0);
}

TEST(LinkTiming, SummariesUseTheMiddleAndTheNearestRank) {
    struct Case {
        std::vector<double> Ms;
        double Median, Mean, P95, P99, Max;
    };
    std::vector<double> hundred;
    // Filled from 100 down to 1, so the summary must sort before taking ranks.
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    // Four values: median (2 + 3) / 2 = 2.5, and the nearest rank for 95% is ceil(0.95 * 4) = 4,
    // the largest. A hundred values: 95% picks the 95th value, 95, and 99% the 99th, 99. No values
    // gives zeros.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{2.5}, 2.5, 2.5, 2.5, 2.5, 2.5},
        {{4, 1, 3, 2}, 2.5, 2.5, 4, 4, 4},
        {{1, 1, 10}, 1, 4, 10, 10, 10},
        {hundred, 50.5, 50.5, 95, 99, 100},
    };
    for (const Case& c : cases) {
        LinkTiming timing;
        timing.RoundTripsMs = c.Ms;
        Summarise(timing);
        SCOPED_TRACE(c.Ms.size());
        EXPECT_DOUBLE_EQ(timing.MedianMs, c.Median);
        EXPECT_DOUBLE_EQ(timing.MeanMs, c.Mean);
        EXPECT_DOUBLE_EQ(timing.P95Ms, c.P95);
        EXPECT_DOUBLE_EQ(timing.P99Ms, c.P99);
        EXPECT_DOUBLE_EQ(timing.MaxMs, c.Max);
    }
}

TEST(LinkTiming, TheVerdictNamesWhatLooksWrong) {
    struct Case {
        const char* Name;
        std::vector<double> Ms;
        int Lost, Late, Stray;
        std::vector<std::string> Says;  // empty: in order
    };
    // Ten slow values in a hundred reach the 95th percentile and must be named; three in a hundred
    // reach only the 99th and must still pass as OK.
    std::vector<double> scattered(100, 1.6);
    for (int i = 90; i < 100; ++i) scattered[i] = 40.0;
    std::vector<double> busyComputer(100, 2.1);
    busyComputer[97] = busyComputer[98] = busyComputer[99] = 12.0;
    const Case cases[] = {
        {"faster than the wire (a pseudo-terminal)", {0.05, 0.06, 0.04}, 0, 0, 0, {}},
        {"at the wire's pace", {1.6, 1.7, 1.65, 2.9}, 0, 0, 0, {}},
        {"latency timer", {16.0, 16.1, 15.9}, 0, 0, 0, {"Latenz-Timer", "16.00 ms statt 1.56 ms"}},
        {"slow adapter", {3.5, 3.6, 3.4}, 0, 0, 0, {"langsamer Adapter"}},
        {"scattered", scattered, 0, 0, 0, {"unregelmäßige Antwortzeiten", "Median 1.60 ms"}},
        {"a few slow ones on a busy computer", busyComputer, 0, 0, 0, {}},
        {"lost", {1.6}, 1, 0, 0, {"1 von 2 Quittungen verloren"}},
        {"all lost", {}, 3, 0, 0, {"3 von 3 Quittungen verloren"}},
        {"late and stray", {1.6, 150.0}, 1, 1, 1, {"2 Quittungen verspätet", "verloren"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LinkTiming timing;
        timing.RoundTripsMs = c.Ms;
        timing.Lost = c.Lost;
        timing.Late = c.Late;
        timing.Stray = c.Stray;
        // Count is the answered commands plus the lost ones: one round trip and one loss give "1
        // von 2", no round trips and three losses give "3 von 3".
        timing.Count = static_cast<int>(c.Ms.size()) + c.Lost;
        Summarise(timing);
        const std::string verdict = LinkVerdict(timing);
        // No expected phrases means the verdict must be exactly the OK text.
        if (c.Says.empty()) {
            EXPECT_EQ(verdict, LinkOkVerdict);
        }
        for (const auto& part : c.Says) EXPECT_TRUE(Contains(verdict, part)) << verdict;
    }
}

}  // namespace
}  // namespace kmx::engine
