/*
 * Measures a tone's level as the magnitude of one DFT bin at its exact frequency, weighted by a
 * 4-term Blackman-Harris window that is built sample by sample from a rotating phasor.
 * WholeCycleSamples picks the window length and ToneAmplitudeOver turns the bin into a peak
 * amplitude. NoiseAmplitude and AnalyseTone reuse the same bin at neighbouring frequencies and at
 * the harmonics, so signal, noise and distortion are all read over one window length. FindTone
 * scans a band for the strongest component when the exact frequency is not known.
 */
#include "calibration/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kmx::calibration {

namespace {

// The window's four coefficients; A0 is also the window's mean, which AmplitudeOf divides by. At n
// = 0 they give A0 - A1 + A2 - A3 = 0.00006, so the window starts near zero.
constexpr double A0 = 0.35875, A1 = 0.48829, A2 = 0.14128, A3 = 0.01168;

// Sum of w[n] x[n] e^{-i 2 pi f n / rate} over n < count, through a rotating phasor kept at unit
// length (renormalised now and then so rounding cannot let it drift over long windows).
std::complex<double> WindowedBin(std::span<const float> x, std::size_t count, double rate,
                                 double freqHz) {
    const double step = 2.0 * std::numbers::pi * freqHz / rate;
    // The window's cosine makes one full turn over `count` samples, so w1 is e^{i 2 pi n / count}
    // and its real part is cos a for the current sample.
    const double wstep = 2.0 * std::numbers::pi / static_cast<double>(count);
    const std::complex<double> turn = std::polar(1.0, -step);
    const std::complex<double> wturn = std::polar(1.0, wstep);
    std::complex<double> phasor(1.0, 0.0), w1(1.0, 0.0);
    std::complex<double> sum(0.0, 0.0);
    for (std::size_t n = 0; n < count; ++n) {
        const double c1 = w1.real();
        // cos 2a and cos 3a from cos a, exact identities.
        const double c2 = 2.0 * c1 * c1 - 1.0;
        const double c3 = c1 * (2.0 * c2 - 1.0);
        const double w = A0 - A1 * c1 + A2 * c2 - A3 * c3;
        sum += (w * static_cast<double>(x[n])) * phasor;
        phasor *= turn;
        w1 *= wturn;
        // Every 1024 samples both phasors are scaled back to unit length; the mask test works
        // because 1024 is a power of two.
        if ((n & 1023) == 1023) {
            phasor /= std::abs(phasor);
            w1 /= std::abs(w1);
        }
    }
    return sum;
}

double AmplitudeOf(std::complex<double> bin, std::size_t count) {
    // A sine of peak A sums to about A * A0 * count / 2 in its own bin, so this inverts that:
    // count 4800 and |bin| 861 give about 1.0.
    return 2.0 * std::abs(bin) / (A0 * static_cast<double>(count));
}

}  // namespace

std::size_t WholeCycleSamples(std::size_t available, double rate, double freqHz) {
    if (freqHz <= 0.0 || rate <= 0.0) return 0;
    // 4800 samples at 48000 Hz and 1234 Hz hold 123.4 cycles, so 123 are kept and count =
    // round(123 * 48000 / 1234) = 4784.
    const double cycles = std::floor(static_cast<double>(available) * freqHz / rate);
    if (cycles < 1.0) return 0;
    const auto count = static_cast<std::size_t>(std::llround(cycles * rate / freqHz));
    // Rounding can land one sample past what is available; the min keeps the window inside the
    // samples.
    return std::min(count, available);
}

double ToneAmplitudeOver(std::span<const float> samples, std::size_t count, double rate,
                         double freqHz) {
    count = std::min(count, samples.size());
    // Fewer than four samples read as silence (0) rather than as a value.
    if (count < 4) return 0.0;
    return AmplitudeOf(WindowedBin(samples, count, rate, freqHz), count);
}

double ToneAmplitude(std::span<const float> samples, double rate, double freqHz) {
    return ToneAmplitudeOver(samples, WholeCycleSamples(samples.size(), rate, freqHz), rate,
                             freqHz);
}

double NoiseAmplitude(std::span<const float> silence, std::size_t count, double rate,
                      double freqHz) {
    count = std::min(count, silence.size());
    if (count < 4) return 0.0;
    // Bins two window widths (eight bins of the window's length) apart do not share their main
    // lobes; those below a few bins from 0 Hz are left out (the offset and its lobe live there).
    const double apart = 8.0 * rate / static_cast<double>(count);
    double power = 0.0;
    int used = 0;
    for (int m = -2; used < 5 && m <= 6; ++m) {
        const double f = freqHz + m * apart;
        if (f < apart || f > 0.5 * rate) continue;
        const double a = ToneAmplitudeOver(silence, count, rate, f);
        power += a * a;
        ++used;
    }
    // The root of the mean power, so the result is an amplitude like the tone's; 0 when no bin
    // fell between `apart` and half the rate.
    return used > 0 ? std::sqrt(power / used) : 0.0;
}

ToneFigures AnalyseTone(std::span<const float> tone, std::span<const float> silence, double rate,
                        double freqHz) {
    ToneFigures figures;
    const std::size_t count = WholeCycleSamples(tone.size(), rate, freqHz);
    // The peak covers the whole recording, not only the analysed whole cycles.
    for (float s : tone) figures.Peak = std::max(figures.Peak, static_cast<double>(std::abs(s)));
    figures.Amplitude = ToneAmplitudeOver(tone, count, rate, freqHz);
    // The noise is read over the tone's own window length, so both have the same bandwidth.
    figures.Noise = NoiseAmplitude(silence, count, rate, freqHz);
    figures.SnrDb = figures.Noise > 0.0 ? 20.0 * std::log10(figures.Amplitude / figures.Noise)
                                        : (figures.Amplitude > 0.0 ? 200.0 : 0.0);
    double harmonics = 0.0;
    for (int h = 2; h <= 5; ++h) {
        const double f = h * freqHz;
        // At 48000 Hz a 5000 Hz tone keeps its harmonics at 10, 15 and 20 kHz; the one at 25 kHz
        // is past 21.6 kHz and ends the loop.
        if (f > 0.45 * rate) break;
        const double a = ToneAmplitudeOver(tone, count, rate, f);
        const double n = NoiseAmplitude(silence, count, rate, f);
        // Each harmonic's power less the noise power at its frequency, floored at 0 so that noise
        // alone cannot add distortion.
        harmonics += std::max(0.0, a * a - n * n);
    }
    figures.ThdPct =
        figures.Amplitude > 0.0 ? 100.0 * std::sqrt(harmonics) / figures.Amplitude : 0.0;
    return figures;
}

FoundTone FindTone(std::span<const float> samples, double rate, double freqHz, double searchShare) {
    const std::size_t count = samples.size();
    FoundTone best;
    if (count < 4 || freqHz <= 0.0) return best;
    // A grid of quarter bins, then a golden-section search around the best of them.
    const double bin = rate / static_cast<double>(count);
    const double low = freqHz * (1.0 - searchShare), high = freqHz * (1.0 + searchShare);
    const double grid = 0.25 * bin;
    auto at = [&](double f) { return ToneAmplitudeOver(samples, count, rate, f); };
    for (double f = low; f <= high; f += grid) {
        const double a = at(f);
        if (a > best.Amplitude) best = {f, a};
    }
    // The bracket is one grid step each side of the grid's best; 30 golden-section steps shrink it
    // by 0.618^30, about 5e-7 of its width.
    double a = best.FrequencyHz - grid, b = best.FrequencyHz + grid;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = at(c), fd = at(d);
    for (int i = 0; i < 30; ++i) {
        // Keeps the side with the larger reading, which assumes a single peak inside the bracket.
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = at(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = at(d);
        }
    }
    const double f = 0.5 * (a + b);
    const double amplitude = at(f);
    // The refined frequency replaces the grid's best only when it reads higher, so the result
    // never falls below the grid.
    if (amplitude > best.Amplitude) best = {f, amplitude};
    return best;
}

}  // namespace kmx::calibration
