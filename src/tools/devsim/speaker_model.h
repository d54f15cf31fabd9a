#pragma once
// A model of an amplifier, a speaker and a measurement microphone, for testing the speaker's
// calibration without a sound card: it hears the samples sent to the amplifier and gives the
// samples the microphone's input would carry.
//
// - The amplifier and a flat speaker: a full-scale sine at its input is OutputFullScaleDb dB SPL
//   at the microphone.
// - The speaker's frequency response, a fixed chain of biquads: a high-pass at 300 Hz (2nd
//   order), a resonance of +8 dB at 4 kHz (Q 2), a dip of -10 dB at 12 kHz (Q 5), a roll-off of
//   three 2nd-order low-passes at 20 kHz (18 dB per octave beyond). ResponseDb gives its exact
//   gain at any frequency.
// - Second-harmonic distortion at the microphone: m + Harmonic x m², so a tone of amplitude A
//   (in the microphone's full-scale units) has a second harmonic of Harmonic x A / 2 of it.
// - White noise of NoiseDb dB SPL (its RMS), from a seeded source.
// - The microphone: a full-scale sine at its input is MicFullScaleDb dB SPL.
// The calibrator model puts a steady tone of CalibratorDb at CalibratorHz on the microphone's
// input instead (and the same noise).

#include <array>
#include <cstdint>
#include <random>

namespace kmx::devsim {

struct SpeakerModelParams {
    double OutputFullScaleDb = 120.0;
    double MicFullScaleDb = 130.0;
    double Harmonic = 20.0;
    double NoiseDb = 53.0;
    std::uint64_t Seed = 1;
    bool Calibrator = false;  // the calibrator model: no speaker, a steady tone on the microphone
    double CalibratorDb = 94.0;
    double CalibratorHz = 1000.0;

    friend bool operator==(const SpeakerModelParams&, const SpeakerModelParams&) = default;
};

class SpeakerModel {
public:
    SpeakerModel(const SpeakerModelParams& params, double sampleRate);

    // One block: `in` the amplifier's input (null: silence), `mic` what the microphone gives;
    // `heard` (when not null) the sound itself on the amplifier's scale (a full-scale sine is
    // OutputFullScaleDb), as an ear in the microphone's place hears it.
    void Process(const float* in, float* mic, float* heard, std::uint32_t frames) noexcept;

    // The speaker's linear gain in dB at freqHz (the correction a calibration should find is
    // its negative).
    double ResponseDb(double freqHz) const;
    // The level in dB SPL a tone of `levelDb` nominal (on the amplifier's full-scale scale)
    // reaches at the microphone.
    double HeardDb(double levelDb, double freqHz) const { return levelDb + ResponseDb(freqHz); }
    // The second harmonic's share in % of a tone heard at `heardDb` dB SPL.
    double ThdPct(double heardDb) const;

    struct Biquad {
        double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
        double Z1 = 0, Z2 = 0;
        double Run(double x) noexcept {
            const double y = B0 * x + Z1;
            Z1 = B1 * x - A1 * y + Z2;
            Z2 = B2 * x - A2 * y;
            return y;
        }
    };

private:
    SpeakerModelParams Params;
    double Rate;
    std::array<Biquad, 6> Chain{};
    double Gain = 1.0;  // input full scale to microphone full scale, flat
    double NoiseRms = 0.0;
    double CalibratorAmplitude = 0.0;
    double Phase = 0.0;
    std::mt19937_64 Random;
    std::normal_distribution<double> Normal{0.0, 1.0};
};

}  // namespace kmx::devsim
