/*
 * Converts the frequency and level values the device would be sent into hertz and full-scale
 * amplitude, and checks a plan against an audio output before a run. CheckAudioLimits turns each
 * point into its stimulus parameters and tests every sounding tone against 0.45 × the sample rate.
 * It tests the sum of both tones' peaks against full scale, and stops at the first fault.
 * AudioLimitMessage words that fault for the user.
 */
#include "engine/audio_limits.h"

#include <cmath>
#include <string>

#include "common/number_text.h"

namespace kmx::engine {

double AudioToneFrequencyHz(std::uint16_t frequencyValue) {
    // Example: the value 4096 gives 10000 Hz.
    return frequencyValue / 0.4096;
}

double AudioToneAmplitude(std::uint16_t levelValue, double fullScaleDb) {
    if (levelValue == SineOffCode) return 0.0;
    // Only the low byte counts, in 0.75 dB steps. A level byte of 160 gives 120 dB, which against
    // a full scale of 120 dB is amplitude 1.
    return std::pow(10.0, ((levelValue & 0xFF) * 0.75 - fullScaleDb) / 20.0);
}

std::optional<AudioLimitFault> CheckAudioLimits(const Workspace& ws, const PointList& points,
                                                const LevelCorrection& correction,
                                                const device::AudioPlayback& output) {
    // Example: a 48000 Hz output allows up to 21600 Hz.
    const double limitHz = AudioMaxFrequencyShare * output.SampleRate;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const TStimulusParams params = PointToParams(ws, points[k]);
        double peaks = 0.0;
        for (int sine = 0; sine <= 1; ++sine) {
            const auto at = [&](int param) {
                return params.Value[static_cast<std::size_t>(ParamIndex(param, sine))];
            };
            const double amplitude = at(Amplitude);
            // Only sine 2 can be skipped as off, and then it counts for neither check; sine 1 is
            // always checked.
            if (sine == 1 && amplitude == SineOffAmplitude) continue;
            const double hz = AudioToneFrequencyHz(FrequencyValue(at(Frequency)));
            if (hz > limitHz) {
                AudioLimitFault fault;
                fault.What = AudioLimitFault::Kind::Frequency;
                fault.Point = k + 1;
                fault.Sine = sine + 1;
                fault.FrequencyHz = hz;
                fault.LimitHz = limitHz;
                return fault;
            }
            // A level for which LevelValue gives nothing adds nothing to the peak sum.
            if (const auto level = LevelValue(LevelSteps(amplitude, at(Frequency), correction)))
                peaks += AudioToneAmplitude(*level, output.FullScaleDb);
        }
        // Full scale itself is allowed (a single tone at the full-scale level); only a sum above
        // it, beyond the rounding of the level steps, clips.
        if (peaks > 1.0 + 1e-9) {
            AudioLimitFault fault;
            fault.What = AudioLimitFault::Kind::Clipping;
            fault.Point = k + 1;
            fault.PeakSum = peaks;
            return fault;
        }
    }
    return std::nullopt;
}

Text AudioLimitMessage(const AudioLimitFault& fault) {
    if (fault.What == AudioLimitFault::Kind::Frequency)
        return Text(KMX_TR("engine",
                           "Messung nicht gestartet: Punkt %1, Sinus %2: %3 Hz liegt über der "
                           "Grenze von %4 Hz (0.45 × Abtastrate)."))
            .Arg(std::to_string(fault.Point))
            .Arg(std::to_string(fault.Sine))
            .Arg(FormatFixed(fault.FrequencyHz, 1))
            .Arg(FormatFixed(fault.LimitHz, 1));
    // The peak sum is shown in dB above full scale: two tones at 0.6 each sum to 1.2, which is
    // shown as 1.58 dB.
    return Text(KMX_TR("engine",
                       "Messung nicht gestartet: Punkt %1: beide Sinus zusammen erreichen %2 dB "
                       "über Vollaussteuerung (Grenze: 0 dB)."))
        .Arg(std::to_string(fault.Point))
        .Arg(FormatFixed(20.0 * std::log10(fault.PeakSum), 2));
}

}  // namespace kmx::engine
