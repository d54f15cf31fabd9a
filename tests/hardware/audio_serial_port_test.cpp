/*
 * Tests the port that puts the software device on a FakeAudioHost behind a descriptor the program
 * can watch. Command frames go in with WriteBytes, and events come back three bytes at a time
 * through WaitReadable and ReadByte and are decoded. PortRig and RunRig each build their host
 * before the port that holds it. RunRig also wires the port into a DeviceLink and a Workspace, so
 * the program's measurement run and adaptive run go through it unchanged.
 */
#include "hardware/audio_serial_port.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>

#include "analysis/adaptive_run.h"
#include "device/device_link.h"
#include "device/frame.h"
#include "engine/measurement_run.h"
#include "platform/monotonic_clock.h"
#include "support/fake_audio_host.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"

namespace kmx::hardware {
namespace {

using kmx::testing::FakeAudioHost;

// poll returns 1 when the one watched descriptor reports an event within timeoutMs; a timeout of 0
// checks without waiting.
bool Readable(int fd, int timeoutMs) {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, timeoutMs) == 1;
}

// Each of the three bytes may wait up to 2 s. A timeout or failed read on any of them gives
// nullopt, so a partial frame is never decoded.
std::optional<device::FrameContent> ReadEvent(AudioSerialPort& port) {
    std::uint8_t b[3];
    for (auto& byte : b) {
        if (!port.WaitReadable(2000) || !port.ReadByte(byte)) return std::nullopt;
    }
    return device::DecodeEvent(b[0], b[1], b[2]);
}

struct PortRig {
    PortRig() {
        Host.Threaded = true;
        Host.Record = false;
    }
    // Host is declared before Port, so it is built before the port that takes it and destroyed
    // after it.
    FakeAudioHost Host{48000.0, 64};
    AudioSerialPort Port{Host, engine::AudioSettings{}};
};

TEST(AudioSerialPort, AHostThatCannotStartGivesItsReason) {
    FakeAudioHost host;
    host.StartFails = "no JACK server";
    AudioSerialPort port(host, {});
    EXPECT_FALSE(port.Open("JACK"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError(), "no JACK server");
    EXPECT_EQ(port.Descriptor(), -1);
}

// The window watches the descriptor: it turns readable when the device has answered, and the
// answer reads as the emulator's would.
TEST(AudioSerialPort, AnswersIdentifyAndItsDescriptorTurnsReadable) {
    PortRig rig;
    ASSERT_TRUE(rig.Port.Open("JACK"));
    ASSERT_GE(rig.Port.Descriptor(), 0);
    // Nothing is readable before a command is sent. Once the answer's three bytes are read, the
    // descriptor is quiet again.
    EXPECT_FALSE(Readable(rig.Port.Descriptor(), 0));
    const auto frame = device::EncodeCommand(device::ChannelIdentify, 0);
    rig.Port.WriteBytes(frame.data(), frame.size());
    EXPECT_TRUE(Readable(rig.Port.Descriptor(), 2000));
    const auto answer = ReadEvent(rig.Port);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Channel, device::ChannelIdentifyAnswer);
    EXPECT_FALSE(Readable(rig.Port.Descriptor(), 0));
    const auto playback = rig.Port.Playback();
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->SampleRate, 48000.0);
    EXPECT_EQ(playback->FullScaleDb, 120.0);
    EXPECT_FALSE(rig.Port.LineLost());
}

// The server goes away: the line is lost as when a cable is pulled, the descriptor stays
// readable so the window notices, and nothing more comes.
TEST(AudioSerialPort, AHostThatDiesLosesTheLine) {
    PortRig rig;
    ASSERT_TRUE(rig.Port.Open("JACK"));
    rig.Host.Die();
    EXPECT_TRUE(Readable(rig.Port.Descriptor(), 2000));
    EXPECT_TRUE(rig.Port.LineLost());
    // After the host dies, waiting and reading both fail at once, so a reader gets no stale bytes.
    EXPECT_FALSE(rig.Port.WaitReadable(10));
    std::uint8_t byte = 0;
    EXPECT_FALSE(rig.Port.ReadByte(byte));
    // Closing clears the lost-line state.
    rig.Port.Close();
    EXPECT_FALSE(rig.Port.LineLost());
}

// The program's own run through the port, on a host that plays at half real time (the program
// has a cycle's time and more to load each next point, even on a busy machine).
struct RunRig {
    explicit RunRig(double rate = 48000.0) : Host(rate, 64) {
        Host.Threaded = true;
        Host.Speed = 0.5;
        Ws->HardwareChoice = engine::HardwareDevice;
        Ws->WiederholText = "1";
        Ws->XStart = 1000000.0;  // 1, 2 and 3 kHz of sine 1 at 60 dB
        Ws->XStep = 1000000.0;
        Ws->XStop = 3000000.0;
        Ws->YStart = Ws->YStop = 60000.0;
        auto set = [&](int param, int sine, double v) {
            Ws->Params.Value[static_cast<std::size_t>(engine::ParamIndex(param, sine))] = v;
        };
        // Start delay, T1, T2, T3 and T4 of sine 1 are set in that order from StartDelay, giving a
        // 90 ms cycle per point.
        const double times[] = {5.0, 2.0, 20.0, 3.0, 60.0};
        for (int p = 0; p < 5; ++p) set(engine::StartDelay + p, 0, times[p]);
        set(engine::Amplitude, 1, engine::SineOffAmplitude);
    }
    engine::RunOutcome Run() {
        // The port is opened on first use, and a failed open refuses the run without starting it.
        if (!Port.IsOpen() && !Port.Open("JACK")) return engine::RunOutcome::Refused;
        engine::RunContext run{*Ws, RunHost, Ask, Link};
        return engine::StartenButClick(run);
    }

    std::unique_ptr<engine::Workspace> Ws = std::make_unique<engine::Workspace>();
    FakeAudioHost Host;
    AudioSerialPort Port{Host, engine::AudioSettings{}};
    platform::MonotonicClock Clock;
    device::DeviceLink Link{Port, Clock, Ws->Events};
    kmx::testing::RecordingRunHost RunHost{*Ws};
    kmx::testing::ScriptedPrompts Ask;
};

TEST(AudioSerialPort, TheProgramsRunPlaysEveryPointBackToBack) {
    RunRig rig;
    ASSERT_EQ(rig.Run(), engine::RunOutcome::Completed);
    ASSERT_EQ(rig.Ws->ErgList[1].size(), 3u);
    rig.Port.Close();

    // The tones' onsets lie one cycle (90 ms) apart: each point started on the sample after the
    // cycle before it.
    const auto& out = rig.Host.Out1;
    std::vector<std::size_t> onsets;
    // An onset is a nonzero sample after a zero one, at least 2000 frames (about 42 ms) past the
    // last onset. This keeps a sine's own zero samples inside a tone from counting as new onsets,
    // while staying under the 4320-frame cycle.
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i] != 0.0f && out[i - 1] == 0.0f && (onsets.empty() || i > onsets.back() + 2000))
            onsets.push_back(i);
    ASSERT_GE(onsets.size(), 3u);
    // 90 ms at 48 frames per ms is 4320 frames. The unsigned difference wraps on a short gap, so
    // only gaps of 4320 or 4321 pass.
    EXPECT_LE(onsets[1] - onsets[0] - 4320, 1u);
    EXPECT_LE(onsets[2] - onsets[1] - 4320, 1u);
}

struct LimitCase {
    const char* Name;
    double Rate;
    double Sine1Hz, Sine1Db, Sine2Db;
    const char* Message;
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, TheRunRefusesToStartAndNamesThePoint) {
    const LimitCase& c = GetParam();
    RunRig rig(c.Rate);
    rig.Ws->XStart = 1000000.0;
    // The grid has exactly two frequencies, 1 kHz and the case's own, so the frequency case fails
    // on point 2. At 48000 Hz the limit is 0.45 × 48000 = 21600 Hz.
    rig.Ws->XStep = c.Sine1Hz * 1000.0 - 1000000.0;
    rig.Ws->XStop = c.Sine1Hz * 1000.0;
    rig.Ws->YStart = rig.Ws->YStop = c.Sine1Db * 1000.0;
    rig.Ws->Params.Value[engine::ParamIndex(engine::Amplitude, 1)] = c.Sine2Db * 1000.0;
    rig.Ask.ExpectMessage("Achtung", c.Message);
    EXPECT_EQ(rig.Run(), engine::RunOutcome::Refused);
    // The refusal comes before any point plays: the port's model exists, but nothing has started
    // and no result is stored.
    ASSERT_TRUE(rig.Port.Model());
    EXPECT_EQ(rig.Port.Model()->PointsStarted(), 0);
    EXPECT_TRUE(rig.Ws->ErgList[1].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Limits,
    ::testing::Values(
        LimitCase{"FrequencyOverTheLimit", 48000.0, 25000.0, 60.0, 95.0,
                  "Messung nicht gestartet: Punkt 2, Sinus 1: 25000.0 Hz liegt über der Grenze "
                  "von 21600.0 Hz (0.45 × Abtastrate)."},
        LimitCase{"Clipping", 192000.0, 2000.0, 120.0, 60.0,
                  "Messung nicht gestartet: Punkt 1: beide Sinus zusammen erreichen 0.01 dB "
                  "über Vollaussteuerung (Grenze: 0 dB)."}),
    [](const auto& info) { return std::string(info.param.Name); });

// The adaptive run checks its whole grid: the first point of the third frequency is the 7th.
TEST(AudioSerialPort, TheAdaptiveRunRefusesAGridOverTheLimit) {
    // Sine 1 steps over 1, 13 and 25 kHz, with three levels (20, 40 and 60 dB) each. The first 25
    // kHz point is therefore 2 × 3 + 1 = 7.
    RunRig rig;
    rig.Ws->XStop = 25000000.0;
    rig.Ws->XStep = 12000000.0;
    rig.Ws->YStart = 20000.0;
    rig.Ws->YStep = 20000.0;
    rig.Ws->YStop = 60000.0;
    rig.Ask.ExpectMessage("Achtung",
                          "Messung nicht gestartet: Punkt 7, Sinus 1: 25000.0 Hz liegt über der "
                          "Grenze von 21600.0 Hz (0.45 × Abtastrate).");
    // The port is opened by hand because AdaptiveTuningRun is called directly, not through Run.
    ASSERT_TRUE(rig.Port.Open("JACK"));
    engine::RunContext run{*rig.Ws, rig.RunHost, rig.Ask, rig.Link};
    EXPECT_EQ(analysis::AdaptiveTuningRun(run), engine::RunOutcome::Refused);
    EXPECT_EQ(rig.Port.Model()->PointsStarted(), 0);
}

}  // namespace
}  // namespace kmx::hardware
