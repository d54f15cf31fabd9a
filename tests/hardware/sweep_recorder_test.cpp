// The sweep through the engine on a fake audio host whose input is the speaker model hearing the
// host's own output a period later: the recording's frames, the latency, an xrun's retake and a
// host that dies, without JACK.
#include "hardware/sweep_recorder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_audio_host.h"
#include "tools/devsim/speaker_model.h"

namespace kmx::hardware {
namespace {

constexpr double Rate = 48000;
constexpr std::uint32_t Period = 256;

// The host's output goes through the speaker model into its input one period later (the loop's
// own delay, reported as the host's latency).
struct Loop {
    Loop() : Model(Params(), Rate) {
        Host.Threaded = true;
        Host.Speed = 8.0;  // eight times real time
        Host.Latency = Period;
        Host.Mono = true;
        Host.AfterPeriod = [this](std::uint64_t frame) {
            const std::size_t from = Host.Out1.size() - Period;
            Host.Input.resize(frame + Period);
            Model.Process(Host.Out1.data() + from, Host.Input.data() + frame, nullptr, Period);
            if (frame == DieAt) Host.Die();
            if (frame == XrunAt) Host.ForceXrun();
        };
        Settings.FullScaleDb = 120.0;
    }
    static devsim::SpeakerModelParams Params() {
        devsim::SpeakerModelParams p;
        p.Harmonic = 0.0;
        return p;
    }
    testing::FakeAudioHost Host{Rate, Period};
    devsim::SpeakerModel Model;
    engine::AudioSettings Settings;
    std::uint64_t DieAt = 0, XrunAt = 0;
};

calibration::SweepSettings Octaves() {
    calibration::SweepSettings s;
    s.FromHz = 1000;
    s.ToHz = 16000;
    s.PerOctave = 1;
    return s;
}

TEST(SweepRecorder, TheLevelsHeardAreTheModelsAndAnXrunRetakesTheTone) {
    for (const bool xrun : {false, true}) {
        SCOPED_TRACE(xrun);
        Loop loop;
        // In the second tone's plateau: silence and the first tone take 2 x 250 ms.
        if (xrun) loop.XrunAt = static_cast<std::uint64_t>(0.6 * Rate) / Period * Period;
        SweepRecorder recorder(loop.Host, loop.Settings);
        Text why;
        ASSERT_TRUE(recorder.Start(why)) << why;
        std::atomic<bool> stop{false};
        const auto result = calibration::RunSweep(recorder, Octaves(), {130.0}, nullptr, stop, {});
        recorder.Stop();
        ASSERT_EQ(result.How, calibration::SweepResult::End::Done) << result.Message;
        ASSERT_EQ(result.Points.size(), 5u);
        for (const auto& p : result.Points)
            EXPECT_NEAR(p.MeasuredDb, 70.0 + loop.Model.ResponseDb(p.FrequencyHz), 0.1)
                << p.FrequencyHz;
        EXPECT_EQ(recorder.Retaken() > 0, xrun);
    }
}

TEST(SweepRecorder, AHostThatDiesEndsTheSweepWithWhatWasMeasured) {
    Loop loop;
    loop.DieAt = static_cast<std::uint64_t>(0.9 * Rate) / Period * Period;  // in the third tone
    SweepRecorder recorder(loop.Host, loop.Settings);
    Text why;
    ASSERT_TRUE(recorder.Start(why));
    std::atomic<bool> stop{false};
    const auto result = calibration::RunSweep(recorder, Octaves(), {130.0}, nullptr, stop, {});
    EXPECT_EQ(result.How, calibration::SweepResult::End::Lost);
    EXPECT_EQ(result.Points.size(), 2u);
    EXPECT_EQ(result.Message.German(),
              "Die Messung endet: der JACK-Server oder ein Port ist nicht mehr da");
}

}  // namespace
}  // namespace kmx::hardware
