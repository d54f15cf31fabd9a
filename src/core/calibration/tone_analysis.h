#pragma once
// The level of one tone in a recording: the tone's own component, not the broadband RMS, so that
// noise and harmonics do not raise it. A single-bin DFT at the exact frequency over the largest
// whole number of the tone's cycles the recording holds, under a 4-term Blackman-Harris window:
// its side lobes (below -92 dB from four bins on) keep the tone's mirror image, its harmonics and
// any hum out of the bin, so a steady sine of at least MinAnalysisCycles cycles reads within
// 0.001 dB of its amplitude, far inside the 0.05 dB a calibration needs.

#include <cstddef>
#include <span>

namespace kmx::calibration {

// Fewer cycles leave the window's main lobe wide enough to catch the tone's mirror image.
inline constexpr double MinAnalysisCycles = 8.0;

// The peak amplitude (in the samples' units) of the component at freqHz in `samples`, taken at
// `rate` samples per second, over the first whole cycles of it the samples hold. 0 when they hold
// less than one cycle.
double ToneAmplitude(std::span<const float> samples, double rate, double freqHz);

// The same over exactly `count` samples from the start (the caller's window length).
double ToneAmplitudeOver(std::span<const float> samples, std::size_t count, double rate,
                         double freqHz);

// The number of samples holding the most whole cycles of freqHz that fit `available`.
std::size_t WholeCycleSamples(std::size_t available, double rate, double freqHz);

struct ToneFigures {
    double Amplitude = 0.0;  // of the tone, peak, in the samples' units
    double Noise = 0.0;      // the same analysis with the tone off, as a peak amplitude
    double SnrDb = 0.0;      // tone over noise
    double ThdPct = 0.0;     // harmonics 2 to 5 (those up to 0.45 x rate), their noise removed
    double Peak = 0.0;       // the largest sample of the tone's recording, magnitude
};

// The figures of a tone at freqHz: `tone` recorded while it sounded, `silence` with it off (the
// noise floor; the same length or longer). The noise is the mean power of five bins around freqHz
// (two window widths apart, so independent), so one unlucky bin does not decide it.
ToneFigures AnalyseTone(std::span<const float> tone, std::span<const float> silence, double rate,
                        double freqHz);

// The noise floor at freqHz over `count` samples of `silence`, as a peak amplitude.
double NoiseAmplitude(std::span<const float> silence, std::size_t count, double rate,
                      double freqHz);

// The frequency near freqHz (within ±searchShare of it) where `samples` hold the strongest
// component, and its amplitude: a sound calibrator's tone is within a percent or so of its
// nominal frequency, and a single bin placed beside it would read too low.
struct FoundTone {
    double FrequencyHz = 0.0;
    double Amplitude = 0.0;
};
FoundTone FindTone(std::span<const float> samples, double rate, double freqHz,
                   double searchShare = 0.03);

}  // namespace kmx::calibration
