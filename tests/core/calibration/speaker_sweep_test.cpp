/*
 * Tests the measuring side of speaker calibration. Tone analysis is checked on synthetic signals
 * from Signal: level, noise, SNR, distortion and locating a tone near a nominal frequency. Sweep
 * planning and validation, the correction table built from points, and RunSweep against
 * ModelDevice are covered for a full run, a run checked with its own table, and each way a run can
 * end early. The microphone's full-scale level is measured from a calibrator with a device that
 * returns only a calibrator tone. ModelDevice counts its takes and can lose the server or raise
 * the stop flag at a chosen take.
 */
#include "calibration/speaker_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "calibration/tone_analysis.h"
#include "support/model_sweep_device.h"

namespace kmx::calibration {
namespace {

using testing::ModelDevice;
using testing::Signal;

// Converts an amplitude ratio to decibels: 1 gives 0 dB and 0.5 gives about -6.02 dB.
double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// A 0.01 dB tolerance is an amplitude error of about 0.115 %, since 10^(0.01/20) ≈ 1.00115.
TEST(ToneAnalysis, TheLevelIsTheTonesOwnWithin0_01DbWhateverElseIsThere) {
    struct Case {
        double Rate, FreqHz, Amplitude, Phase;
        std::vector<double> Harmonics;
        double Noise;
        std::size_t Count;
    } cases[] = {
        {96000, 1000, 0.5, 0.0, {}, 0.0, 17000},
        {96000, 1234.567, 0.01, 1.0, {}, 0.0, 17000},      // no whole number of samples per cycle
        {96000, 43000, 0.3, 2.0, {}, 0.0, 17000},          // near 0.45 x the rate
        {48000, 250, 0.1, 0.5, {}, 0.0, 9000},             // few cycles (37)
        {96000, 3000, 0.01, 0.2, {0.3, 0.1}, 0.0, 17000},  // strong harmonics
        {96000, 5000, 0.01, 0.2, {}, 0.0001, 17000},       // 40 dB over broadband noise
        {192000, 12345, 1.0, 0.0, {}, 0.0, 34000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FreqHz);
        const auto x =
            Signal(c.Count, c.Rate, c.FreqHz, c.Amplitude, c.Phase, c.Harmonics, c.Noise);
        EXPECT_NEAR(Db(ToneAmplitude(x, c.Rate, c.FreqHz) / c.Amplitude), 0.0, 0.01);
    }
}

TEST(ToneAnalysis, NoiseSnrAndHarmonicDistortion) {
    const double rate = 96000;
    const std::size_t count = 17000;
    // 2 % second and 1 % third harmonic: THD sqrt(5) %; noise RMS 1e-4 against a 0.01 tone.
    const auto tone = Signal(count, rate, 2000, 0.01, 0.0, {0.02, 0.01}, 1e-4, 1);
    const auto silence = Signal(count, rate, 2000, 0.0, 0.0, {}, 1e-4, 2);
    const ToneFigures f = AnalyseTone(tone, silence, rate, 2000);
    EXPECT_NEAR(f.ThdPct, std::sqrt(5.0), 0.1);
    // White noise of RMS s in a bin of this window: 2 s sqrt(sum w^2) / sum w.
    const double expectedNoise = 2.0 * 1e-4 * std::sqrt(0.2580 * count) / (0.35875 * count);
    EXPECT_NEAR(Db(f.Noise / expectedNoise), 0.0, 1.5);
    EXPECT_NEAR(f.SnrDb, Db(0.01 / expectedNoise), 1.5);
    // The harmonics lift the expected peak about 3 % above the fundamental's amplitude.
    EXPECT_NEAR(f.Peak, 0.01 * 1.03, 0.001);

    // Harmonics above 0.45 x the rate are left out: at 20 kHz only the 2nd counts.
    const auto high = Signal(count, rate, 20000, 0.1, 0.0, {0.02, 0.05}, 0.0);
    // The 2nd harmonic at 40 kHz is under the 43.2 kHz limit, but the 3rd at 60 kHz is not, so THD
    // is 2 % and not sqrt(2² + 5²) ≈ 5.4 %. The silence passed in is all zeros.
    EXPECT_NEAR(AnalyseTone(high, std::vector<float>(count), rate, 20000).ThdPct, 2.0, 0.05);
}

TEST(ToneAnalysis, ACalibratorBesideItsNominalFrequencyIsFound) {
    const double rate = 48000;
    // Two seconds of a tone 12.5 Hz above the nominal 1000 Hz; FindTone must find its frequency
    // within 0.05 Hz and its amplitude within 0.01 dB.
    const auto x = Signal(96000, rate, 1012.5, 0.05, 0.4, {}, 1e-4);
    const FoundTone found = FindTone(x, rate, 1000.0);
    EXPECT_NEAR(found.FrequencyHz, 1012.5, 0.05);
    EXPECT_NEAR(Db(found.Amplitude / 0.05), 0.0, 0.01);
}

TEST(SweepPlan, FrequenciesPerOctaveInWholeHertzUpToTo) {
    const auto f = SweepFrequencies(1000, 40000, 12);
    ASSERT_EQ(f.size(), 65u);  // 64 steps of a semitone and 40 kHz itself
    EXPECT_EQ(f.front(), 1000);
    EXPECT_EQ(f[12], 2000);
    // Grid points are rounded to whole hertz. The next one, 1000 × 2^(64/12) ≈ 40317, would pass
    // 40000, so 40000 itself ends the list.
    EXPECT_EQ(f[13], 2119);  // 2000 x 2^(1/12) = 2118.9
    EXPECT_EQ(f[63], 38055);
    EXPECT_EQ(f.back(), 40000);
    // "to" on the grid is not doubled; a step within a quarter of "to" ends there.
    EXPECT_EQ(SweepFrequencies(1000, 8000, 3).size(), 10u);
    // The grid's last point under 8100 is 8000 and the next would be about 10079; the sweep ends
    // at 8000 and does not add 8100.
    EXPECT_EQ(SweepFrequencies(1000, 8100, 3).back(), 8000);
    // Neighbours that round to the same hertz are one point.
    const auto dense = SweepFrequencies(20, 40, 96);
    for (std::size_t i = 1; i < dense.size(); ++i) EXPECT_GT(dense[i], dense[i - 1]);
    // Default settings run up to the rate's limit, 0.45 × 96000.
    EXPECT_EQ(SweepTo(SweepSettings{}, 96000), 43200);
}

// Each case changes one default setting and expects CheckSweep's message to start with the given
// text. CheckSweep returns an empty optional when the settings pass.
TEST(SweepPlan, EachBadSettingHasItsOneMessage) {
    struct Case {
        std::function<void(SweepSettings&)> Change;
        double Rate;
        const char* Starts;
    } cases[] = {
        {[](SweepSettings& s) { s.FromHz = 8000, s.ToHz = 4000; }, 96000,
         "Die Startfrequenz 8000 Hz liegt über der Endfrequenz 4000 Hz."},
        {[](SweepSettings& s) { s.ToHz = 40000; }, 48000,
         "Die Endfrequenz 40000 Hz liegt über der Grenze von 21600 Hz (0.45 × Abtastrate 48000 "
         "Hz)."},
        {[](SweepSettings& s) { s.FromHz = 100, s.PerOctave = 96; }, 96000,
         "Der Durchlauf hätte mehr als 501 Punkte"},
        {[](SweepSettings& s) { s.PerOctave = 0; }, 96000, "Punkte pro Oktave: 1 bis 96."},
        {[](SweepSettings& s) { s.FromHz = 0; }, 96000, "Die Startfrequenz muss über 0 Hz"},
        {[](SweepSettings& s) { s.ToneMs = 40; }, 96000, "Die Tondauer muss"},
        {[](SweepSettings& s) { s.PauseMs = -1; }, 96000, "Die Pause muss"},
        {[](SweepSettings& s) { s.FromHz = 20; }, 96000, "Die Töne sind für 20 Hz zu kurz"},
        {[](SweepSettings& s) { s.LevelDb = 121; }, 96000,
         "Der Pegel 121.0 dB liegt über der Vollaussteuerung des Ausgangs (120.0 dB)."},
        {[](SweepSettings& s) { s.Sine = 3; }, 96000, "Gemessen wird Sinus 1 oder Sinus 2."},
    };
    for (const Case& c : cases) {
        SweepSettings s;
        c.Change(s);
        const auto message = CheckSweep(s, c.Rate, 120.0);
        ASSERT_TRUE(message) << c.Starts;
        EXPECT_EQ(message->German().rfind(c.Starts, 0), 0u) << message->German();
    }
    EXPECT_FALSE(CheckSweep(SweepSettings{}, 96000, 120.0));
    SweepSettings wide;
    // Default tones are too short for 20 Hz, as an earlier case shows; 1000 ms tones are long
    // enough, and the point count stays under 501.
    wide.FromHz = 20, wide.ToneMs = 1000, wide.PerOctave = 48;  // 10.1 octaves, 486 points
    EXPECT_FALSE(CheckSweep(wide, 44100, 120.0));
}

// Builds a sweep point with frequency, measured level and the marked flag.
SweepPoint Point(double f, double measured, bool marked = false) {
    SweepPoint p;
    p.FrequencyHz = f;
    p.MeasuredDb = measured;
    p.Marked = marked;
    return p;
}

TEST(CorrectionTable, WantedMinusMeasuredAndMarkedPointsFromTheirNeighbours) {
    // Nominal 70: 1 kHz reads 75 (correction -5), 4 kHz 66 (+4); 2 kHz between them in log
    // frequency (halfway: -0.5); the ends marked take their nearest trusted neighbour's.
    const std::vector<SweepPoint> points = {Point(500, 10, true), Point(1000, 75),
                                            Point(2000, 99, true), Point(4000, 66),
                                            Point(8000, 20, true)};
    // Every point is kept in the table, marked ones included, and the table gives an empty
    // optional when it cannot be built.
    const auto table = BuildCorrectionTable(points, 70.0);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->CalibCount, 5);
    const double freqs[] = {500, 1000, 2000, 4000, 8000};
    const double deltas[] = {-5, -5, -0.5, 4, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table->CalibFreq[i], freqs[i]);
        EXPECT_NEAR(table->CalibDelta[i], deltas[i], 1e-12);
    }
    // The lookup adds it: the level asked at 1 kHz is 65, which the speaker makes 70.
    EXPECT_NEAR(engine::CalibCorrection(*table, true, 1000), -5.0, 1e-12);

    // No table comes from points that are all marked, nor from more than 501 points.
    EXPECT_FALSE(BuildCorrectionTable({Point(1000, 10, true)}, 70.0));
    EXPECT_FALSE(BuildCorrectionTable(std::vector<SweepPoint>(502, Point(1000, 70)), 70.0));
    // The message lists every marked frequency in order.
    EXPECT_NE(MarkedPointsMessage(points).German().find("bei 500, 2000, 8000 Hz:"),
              std::string::npos);
}

TEST(RunSweep, CorrectionsAreTheSpeakersResponseAndVerifyReadsFlat) {
    ModelDevice device;
    SweepSettings s;
    s.ToHz = 40000;
    // The microphone's full scale is 130 dB.
    const MicrophoneSettings mic{130.0};
    std::atomic<bool> stop{false};
    std::size_t seen = 0;
    // The callback gets each point as it is measured, together with the planned total. The 1000 to
    // 40000 Hz sweep at 12 per octave has 65 tones.
    const SweepResult result =
        RunSweep(device, s, mic, nullptr, stop, [&](const SweepPoint&, std::size_t total) {
            ++seen;
            EXPECT_EQ(total, 65u);
        });
    ASSERT_EQ(result.How, SweepResult::End::Done) << result.Message;
    ASSERT_EQ(result.Points.size(), 65u);
    EXPECT_EQ(seen, 65u);
    EXPECT_EQ(device.Takes, 66);  // the silence first

    int marked = 0;
    for (const SweepPoint& p : result.Points) {
        SCOPED_TRACE(p.FrequencyHz);
        // What the microphone should hear is the nominal 70 dB plus the model speaker's response
        // at that frequency.
        const double heard = 70.0 + device.Response(p.FrequencyHz);
        if (p.Marked) {
            ++marked;
            EXPECT_LT(heard, 60.0);  // only the roll-off's top is under the noise
            continue;
        }
        EXPECT_GE(p.SnrDb, MinSnrDb);
        if (p.SnrDb < 40) continue;  // where the noise cannot move the level by more than 0.1 dB
        EXPECT_NEAR(p.MeasuredDb, heard, 0.1);
        // Distortion is compared only where the second harmonic lies under the 0.45 × rate limit.
        if (2 * p.FrequencyHz <= 0.45 * device.Rate) {
            EXPECT_NEAR(p.ThdPct, 100 * device.Harmonic * std::pow(10, (heard - 130) / 20) / 2,
                        0.5);
        }
    }
    EXPECT_GT(marked, 0);
    const auto table = BuildCorrectionTable(result.Points, 70.0);
    ASSERT_TRUE(table);

    // The second run plays through the table just built; an empty callback is allowed.
    const SweepResult check = RunSweep(device, s, mic, &*table, stop, {});
    ASSERT_EQ(check.How, SweepResult::End::Done) << check.Message;
    for (std::size_t i = 0; i < check.Points.size(); ++i) {
        if (!result.Points[i].Marked && result.Points[i].SnrDb >= 40) {
            EXPECT_NEAR(check.Points[i].MeasuredDb, 70.0, 0.15) << check.Points[i].FrequencyHz;
        }
    }
    EXPECT_FALSE(OffPoints(check.Points, 70.0, 1.0).empty());  // the marked top stays off
}

TEST(RunSweep, EndsKeepWhatWasMeasuredAndSayWhy) {
    SweepSettings s;
    s.ToHz = 8000;
    // Here s is shared by all the blocks below, so any change to it has to be undone before the
    // next one.
    s.PerOctave = 3;  // 1000 .. 8000: 10 tones
    const MicrophoneSettings mic{130.0};
    std::atomic<bool> stop{false};

    {  // the server gone at the 4th take (the 3rd tone)
        ModelDevice device;
        device.LostAtTake = 4;
        const auto r = RunSweep(device, s, mic, nullptr, stop, {});
        EXPECT_EQ(r.How, SweepResult::End::Lost);
        EXPECT_EQ(r.Points.size(), 2u);
        // The message is the fixed prefix followed by the text the device gave for losing the
        // server.
        EXPECT_EQ(r.Message.German(), "Die Messung endet: weg");
    }
    {  // stopped
        ModelDevice device;
        std::atomic<bool> stopNow{false};
        // The stop flag goes up during the 3rd take, the 2nd tone; that tone is not kept, so only
        // the first point remains.
        device.StopAtTake = &stopNow;
        device.StopTake = 3;
        const auto r = RunSweep(device, s, mic, nullptr, stopNow, {});
        EXPECT_EQ(r.How, SweepResult::End::Stopped);
        EXPECT_EQ(r.Points.size(), 1u);
    }
    {  // the resonance drives the microphone into clipping at 4 kHz: 110 + 6 dB over 116
        ModelDevice device;
        device.MicFullScale = 116;
        device.Harmonic = 0;
        s.LevelDb = 110;
        const auto r = RunSweep(device, s, mic, nullptr, stop, {});
        EXPECT_EQ(r.How, SweepResult::End::InputClips);
        // The tones before 4000 Hz are 1000, 1260, 1587, 2000, 2520 and 3175; these six are kept
        // and the clipping tone is not.
        EXPECT_EQ(r.Points.size(), 6u);
        EXPECT_NE(r.Message.German().find("bei 4000 Hz"), std::string::npos) << r.Message;
        // Restores the level for the later blocks, which share s.
        s.LevelDb = 70;
    }
    {  // a table whose correction would need more than full scale
        ModelDevice device;
        engine::CalibrationTable table;
        table.CalibCount = 2;
        table.CalibFreq[0] = 1000, table.CalibDelta[0] = 0;
        // The correction rises to +70 dB toward 8000 Hz, so the nominal level plus correction
        // passes the output's full scale part-way through. Points measured before that are still
        // returned.
        table.CalibFreq[1] = 8000, table.CalibDelta[1] = 70;
        const auto r = RunSweep(device, s, mic, &table, stop, {});
        EXPECT_EQ(r.How, SweepResult::End::OutputClips);
        EXPECT_FALSE(r.Points.empty());
    }
    {  // refused before anything is played
        ModelDevice device;
        SweepSettings bad = s;
        // 50000 Hz is over the 0.45 × rate limit, so the run is refused before any take.
        bad.ToHz = 50000;
        const auto r = RunSweep(device, bad, mic, nullptr, stop, {});
        EXPECT_EQ(r.How, SweepResult::End::Refused);
        EXPECT_EQ(device.Takes, 0);
    }
}

// A calibrator on the microphone, nothing played.
class CalibratorDevice final : public SweepDevice {
public:
    // Level is the calibrator's sound level, Hz its actual frequency, and MicFullScale the
    // microphone's full-scale level. The window amplitude is 10^((Level − MicFullScale)/20): 94 −
    // 127.3 = -33.3 dB, about 0.0216.
    double Level = 94, Hz = 1004, MicFullScale = 127.3;
    double SampleRate() const override { return 48000; }
    double FullScaleDb() const override { return 120; }
    Outcome Take(const SweepTone& tone, const ToneTiming& timing, const std::atomic<bool>&,
                 std::vector<float>& window, Text&) override {
        // Measuring a calibrator must not play anything.
        EXPECT_EQ(tone.Amplitude, 0.0);
        // Fills exactly the window length the timing asks for, with light noise under the tone.
        window = Signal(timing.Window, 48000, Hz, std::pow(10, (Level - MicFullScale) / 20), 0.1,
                        {}, 1e-5);
        return Outcome::Taken;
    }
};

TEST(MeasureCalibrator, GivesTheMicrophonesFullScaleLevel) {
    std::atomic<bool> stop{false};
    CalibratorDevice device;
    const CalibratorResult r = MeasureCalibrator(device, 94, 1000, 2.0, stop);
    ASSERT_TRUE(r.Ok) << r.Message;
    // The full scale is recovered as the calibrator's level plus the tone's distance below full
    // scale, here 94 + 33.3.
    EXPECT_NEAR(r.FullScaleDb, 127.3, 0.02);
    EXPECT_NEAR(r.FrequencyHz, 1004, 0.1);

    // At -100 dB the tone's amplitude is about 4e-12, far under the 1e-5 noise, so no tone can be
    // found.
    device.Level = -100;  // no calibrator: only the noise
    const CalibratorResult none = MeasureCalibrator(device, 94, 1000, 2.0, stop);
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.Message.German().rfind("Kein Kalibratorton bei 1000 Hz", 0), 0u);
    EXPECT_FALSE(MeasureCalibrator(device, 200, 1000, 2.0, stop).Ok);
}

}  // namespace
}  // namespace kmx::calibration
