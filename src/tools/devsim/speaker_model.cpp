/*
 * Simulates the path from the amplifier to the microphone one sample at a time. Process runs each
 * input sample through the six biquads of Chain, which keep their state across blocks. It then
 * scales the result by Gain into microphone units, adds the square term and Gaussian noise from
 * Random. In calibrator mode a sine at CalibratorHz replaces the filtered input. ResponseDb
 * evaluates the same chain's transfer function directly, and ThdPct gives the distortion share
 * that the square term produces.
 */
#include "tools/devsim/speaker_model.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace kmx::devsim {

namespace {

using Biquad = SpeakerModel::Biquad;

// A Q of 1/√2 gives the maximally flat second-order response.
constexpr double Q707 = 1.0 / std::numbers::sqrt2;  // Butterworth

enum class Shape { Peak, LowPass, HighPass };

// The usual audio-EQ biquads, normalised to a0 = 1.
Biquad Design(Shape shape, double f0, double q, double gainDb, double rate) {
    // w0 is f0 in radians per sample: 4000 Hz at 48 kHz gives π/6.
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
    switch (shape) {
        case Shape::Peak: {
            // At f0 the peak filter's gain is a², so a = 10^(gainDb/40) yields gainDb there: +8 dB
            // gives a ≈ 1.585.
            const double a = std::pow(10.0, gainDb / 40.0);
            b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
            a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
            break;
        }
        case Shape::LowPass:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case Shape::HighPass:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
    }
    Biquad q0;
    // Dividing through by a0 lets Run leave it out.
    q0.B0 = b0 / a0, q0.B1 = b1 / a0, q0.B2 = b2 / a0, q0.A1 = a1 / a0, q0.A2 = a2 / a0;
    return q0;
}

}  // namespace

SpeakerModel::SpeakerModel(const SpeakerModelParams& params, double sampleRate)
    : Params(params), Rate(sampleRate), Random(params.Seed) {
    Chain = {Design(Shape::HighPass, 300.0, Q707, 0.0, Rate),
             Design(Shape::Peak, 4000.0, 2.0, 8.0, Rate),
             Design(Shape::Peak, 12000.0, 5.0, -10.0, Rate),
             Design(Shape::LowPass, 20000.0, Q707, 0.0, Rate),
             Design(Shape::LowPass, 20000.0, Q707, 0.0, Rate),
             Design(Shape::LowPass, 20000.0, Q707, 0.0, Rate)};
    // With 120 and 130 dB, Gain is 10^(−10/20) ≈ 0.316: a full-scale input reaches 0.316 of the
    // microphone's full scale.
    Gain = std::pow(10.0, (Params.OutputFullScaleDb - Params.MicFullScaleDb) / 20.0);
    // Normal has unit deviation, so this is the noise RMS: 53 − 130 = −77 dB gives about 1.4e−4.
    NoiseRms = std::pow(10.0, (Params.NoiseDb - Params.MicFullScaleDb) / 20.0);
    // This is a peak amplitude: 94 − 130 = −36 dB gives about 0.0158.
    CalibratorAmplitude = std::pow(10.0, (Params.CalibratorDb - Params.MicFullScaleDb) / 20.0);
}

double SpeakerModel::ResponseDb(double freqHz) const {
    // z1 is e^(−jω), so each section's H(z) is evaluated in powers of z⁻¹, and the product runs
    // over the same chain that Process uses.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freqHz / Rate);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h(1.0, 0.0);
    for (const Biquad& q : Chain)
        h *= (q.B0 + q.B1 * z1 + q.B2 * z2) / (1.0 + q.A1 * z1 + q.A2 * z2);
    return 20.0 * std::log10(std::abs(h));
}

double SpeakerModel::ThdPct(double heardDb) const {
    const double amplitude = std::pow(10.0, (heardDb - Params.MicFullScaleDb) / 20.0);
    // Squaring A·sin gives H·A²/2 at twice the frequency, a ratio of H·A/2. For example, 94 dB
    // with Harmonic 20 gives 20 × 0.0158 / 2 ≈ 15.8 %.
    return 100.0 * Params.Harmonic * amplitude / 2.0;
}

void SpeakerModel::Process(const float* in, float* mic, float* heard,
                           std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) {
        double m = 0.0;
        if (Params.Calibrator) {
            // Phase counts in cycles and is kept in [0, 1).
            m = CalibratorAmplitude * std::sin(2.0 * std::numbers::pi * Phase);
            Phase += Params.CalibratorHz / Rate;
            if (Phase >= 1.0) Phase -= 1.0;
            if (heard != nullptr) heard[i] = 0.0f;
        } else {
            double y = in != nullptr ? static_cast<double>(in[i]) : 0.0;
            for (Biquad& q : Chain) y = q.Run(y);
            if (heard != nullptr) heard[i] = static_cast<float>(y);
            m = Gain * y;
            // The square term acts after Gain, in microphone units, so distortion grows with the
            // level as ThdPct assumes.
            m += Params.Harmonic * m * m;
        }
        // Noise is added in both modes.
        m += NoiseRms * Normal(Random);
        mic[i] = static_cast<float>(m);
    }
}

}  // namespace kmx::devsim
