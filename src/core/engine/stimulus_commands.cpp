/*
 * Converts a stimulus point into the 16-bit channel commands the hardware gets, or in simulation
 * only range-checks its levels. HardwareStimulusCommands compares the point with ws.SentParams
 * and, tone by tone, emits only the changed parameters: channels 16 to 22 for sine 1 and 24 to 30
 * for sine 2. Levels pass through LevelSteps and LevelValue. A level out of range fails the point
 * and keeps the last sent amplitude in working.
 */
#include "engine/stimulus_commands.h"

#include "common/number_text.h"

namespace kmx::engine {

namespace {

double El(const TStimulusParams& p, int param, int sine) {
    return p.Value[static_cast<std::size_t>(ParamIndex(param, sine))];
}

bool Changed(const TStimulusParams& point, const TStimulusParams& sent, int param, int sine) {
    return El(point, param, sine) != El(sent, param, sine);
}

// Every value goes out as 16 bits, modulo 65536.
std::uint16_t Wire(std::int64_t v) {
    // Out-of-range values wrap: -1 becomes 0xFFFF and 65536 becomes 0.
    return static_cast<std::uint16_t>(v & 0xFFFF);
}

std::int64_t R(double v) {
    return RoundToInt(v);
}

bool IsOff(double amplitude, int sine) {
    return sine == 1 && amplitude == SineOffAmplitude;
}

}  // namespace

std::uint16_t FrequencyValue(double frequency) {
    // 5000000 mHz (5 kHz) gives 5000000 / 2500 x 1.024 = 2048.
    return Wire(R(frequency / 2500.0 * 1.024));
}

std::int64_t LevelSteps(double amplitude, double frequency, const LevelCorrection& correction) {
    const double correctionDb = correction ? correction(frequency / 1000.0) : 0.0;
    // Amplitude is in thousandths of a dB: 40000 with no correction gives 40 / 0.375 = 106.67, so
    // 107 steps.
    return R((correctionDb + amplitude / 1000.0) / 0.375);
}

std::optional<std::uint16_t> LevelValue(std::int64_t steps) {
    if (steps < 0 || steps > MaxLevelSteps) return std::nullopt;
    // Multiplying by 257 repeats n div 2 in both bytes: 107 steps give 53 x 257 = 0x3535.
    return static_cast<std::uint16_t>((steps / 2) * 257);
}

std::vector<StimulusCommand> HardwareStimulusCommands(Workspace& ws, const TStimulusParams& point,
                                                      const LevelCorrection& correction,
                                                      TStimulusParams& working) {
    const TStimulusParams& sent = ws.SentParams;
    working = point;
    std::vector<StimulusCommand> out;

    auto level = [&](int sine, int channel) {
        const double a = El(working, Amplitude, sine);
        if (IsOff(a, sine)) {
            out.push_back({channel, SineOffCode});
            return;
        }
        if (auto value = LevelValue(LevelSteps(a, El(working, Frequency, sine), correction))) {
            out.push_back({channel, *value});
            return;
        }
        // No level command goes out, so working takes back the last amplitude sent for this tone.
        ws.PointFailed = true;
        ++ws.FailedPoints;
        working.Value[static_cast<std::size_t>(ParamIndex(Amplitude, sine))] =
            El(sent, Amplitude, sine);
    };

    for (int sine = 0; sine <= 1; ++sine) {
        const int base = sine == 0 ? 16 : 24;
        auto changed = [&](int param) { return Changed(point, sent, param, sine); };
        if (changed(Frequency)) out.push_back({base, FrequencyValue(El(working, Frequency, sine))});
        // With calibration in use the level is sent again even when unchanged, since the
        // correction is read per frequency.
        if (changed(Amplitude) || ws.CalibUse) level(sine, base + 1);
        if (changed(StartDelay)) {
            // Sine 2's start delay counts from the start of sine 1 on the hardware.
            std::int64_t v = R(El(working, StartDelay, sine) * 5);
            // Sine 1 delay 5 ms and sine 2 delay 0.2 ms give 1 + 25 - 1 = 25 units of 0.2 ms.
            if (sine == 1) v += R(El(working, StartDelay, 0) * 5) - 1;
            out.push_back({base + 2, Wire(v)});
        }
        // Rise and fall go out in units of 0.05 ms (x20); delay, plateau end and pause go out in
        // 0.2 ms (x5).
        if (changed(T1Rise)) out.push_back({base + 3, Wire(R(El(working, T1Rise, sine) * 20))});
        // The plateau is programmed as its end, counted in 0.2 ms from the start of the rise.
        if (changed(T2Plateau) || changed(T1Rise))
            out.push_back({base + 4, Wire(R(El(working, T2Plateau, sine) * 5) +
                                          R(El(working, T1Rise, sine) * 5))});
        if (changed(T3Fall)) out.push_back({base + 5, Wire(R(El(working, T3Fall, sine) * 20))});
        if (changed(T4Pause)) out.push_back({base + 6, Wire(R(El(working, T4Pause, sine) * 5))});
    }
    return out;
}

void SimulateStimulusProgramming(Workspace& ws, const TStimulusParams& point,
                                 const LevelCorrection& correction) {
    auto fails = [&](int sine) {
        const double a = El(point, Amplitude, sine);
        if (IsOff(a, sine)) return false;
        return !LevelValue(LevelSteps(a, El(point, Frequency, sine), correction)).has_value();
    };
    if (fails(0) || fails(1)) {
        ws.PointFailed = true;
        ++ws.FailedPoints;
    }
    // Unlike working in hardware mode, SentParams takes the whole point even when a level failed.
    ws.SentParams = point;
}

}  // namespace kmx::engine
