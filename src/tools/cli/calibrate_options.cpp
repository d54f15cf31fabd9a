/*
 * Turns the words after "calibrate" into a CalibrateCommandLine. The first word picks mic, speaker
 * or verify, which decides both the option list passed to ParseValueArgs and whether a file
 * operand is required. Each check stops at the first problem and returns the line with Error set
 * and the other fields only partly filled. Numeric options are checked against inclusive limits
 * from one table, the audio options go through SetAudioOption, and speaker and verify also need
 * --mic-full-scale-db.
 */
#include "calibrate_options.h"

#include <charconv>
#include <cmath>

#include "audio_options.h"
#include "cli_support.h"

namespace kmx::cli {

namespace {

// Same test as in audio_options.cpp: the whole text must parse, and the value must be finite.
bool ToNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

}  // namespace

CalibrateCommandLine ParseCalibrateArgs(const Args& args) {
    CalibrateCommandLine line;
    if (args.empty()) {
        line.Error = "calibrate takes mic, speaker or verify";
        return line;
    }
    const std::string& mode = args[0];
    if (mode == "mic") {
        line.What = CalibrateCommandLine::Mode::Mic;
    } else if (mode == "speaker") {
        line.What = CalibrateCommandLine::Mode::Speaker;
    } else if (mode == "verify") {
        line.What = CalibrateCommandLine::Mode::Verify;
    } else {
        line.Error = "calibrate takes mic, speaker or verify, not \"" + mode + "\"";
        return line;
    }
    const bool mic = line.What == CalibrateCommandLine::Mode::Mic;
    // The mode word is dropped first; mic and the two sweep modes pass different option lists.
    const ValueArgs parsed =
        mic ? ParseValueArgs(Args(args.begin() + 1, args.end()),
                             {"--mic", "--calibrator-db", "--calibrator-hz", "--seconds"})
            : ParseValueArgs(Args(args.begin() + 1, args.end()),
                             {"--mic", "--mic-full-scale-db", "--jack-out", "--full-scale-db",
                              "--extra-delay", "--from", "--to", "--per-octave", "--level",
                              "--sine", "--tone-ms", "--ramp-ms", "--pause-ms", "--tolerance"});
    if (!parsed.Error.empty()) {
        line.Error = parsed.Error;
        return line;
    }
    // Returns a copy of line with Error set, so each check can end the parse in one statement.
    auto fail = [&](std::string why) {
        line.Error = std::move(why);
        return line;
    };
    if (mic && !parsed.Operands.empty()) return fail("calibrate mic takes no file");
    if (!mic && parsed.Operands.size() != 1)
        return fail(std::string("calibrate ") + mode + " takes one calibration file (FILE.CAL)");
    if (!mic) line.File = parsed.Operands[0];

    const auto port = parsed.Value("--mic");
    if (!port) return fail("--mic names the microphone's JACK port (client:port)");
    // The port is checked by the --jack-in rule and stored as Audio's input port; the error is
    // reworded to name --mic.
    if (std::string why = SetAudioOption("--jack-in", *port, line.Audio); !why.empty())
        return fail("--mic: \"" + *port + "\" is no JACK port name (client:port)");

    // Options that take a number within limits (inclusive).
    struct Numeric {
        const char* Name;
        double* Target;
        double Low, High;
    };
    // --per-octave and --sine are read as doubles into temporaries and must then be whole numbers;
    // micFullScale is held until the mode is known.
    double perOctave = line.Sweep.PerOctave, sine = line.Sweep.Sine, micFullScale = 0.0;
    const Numeric numbers[] = {
        {"--calibrator-db", &line.CalibratorDb, calibration::MinCalibratorDb,
         calibration::MaxCalibratorDb},
        {"--calibrator-hz", &line.CalibratorHz, 20.0, 100000.0},
        {"--seconds", &line.CalibratorSeconds, 0.5, 60.0},
        {"--mic-full-scale-db", &micFullScale, 60.0, 200.0},
        {"--from", &line.Sweep.FromHz, 1.0, 1e6},
        {"--to", &line.Sweep.ToHz, 1.0, 1e6},
        {"--per-octave", &perOctave, 1.0, calibration::MaxPerOctave},
        {"--level", &line.Sweep.LevelDb, -100.0, 200.0},
        {"--sine", &sine, 1.0, 2.0},
        {"--tone-ms", &line.Sweep.ToneMs, 1.0, calibration::MaxToneMs},
        {"--ramp-ms", &line.Sweep.RampMs, 0.0, calibration::MaxToneMs},
        {"--pause-ms", &line.Sweep.PauseMs, 0.0, calibration::MaxPauseMs},
        {"--tolerance", &line.ToleranceDb, 0.01, 20.0},
    };
    // Only options that were given overwrite their target; absent ones keep the defaults already
    // in line.
    for (const Numeric& n : numbers) {
        const auto text = parsed.Value(n.Name);
        if (!text) continue;
        double value = 0.0;
        if (!ToNumber(*text, value))
            return fail(std::string(n.Name) + ": \"" + *text + "\" is no number");
        if (value < n.Low || value > n.High) {
            char range[96];
            // %g prints the limits briefly, as in "--sine takes 1 to 2".
            std::snprintf(range, sizeof range, " takes %g to %g", n.Low, n.High);
            return fail(n.Name + std::string(range));
        }
        *n.Target = value;
    }
    // A value of 2.5 per octave fails here; 3.0 is stored as 3.
    if (perOctave != std::floor(perOctave)) return fail("--per-octave takes a whole number");
    if (sine != std::floor(sine)) return fail("--sine takes 1 or 2");
    line.Sweep.PerOctave = static_cast<int>(perOctave);
    line.Sweep.Sine = static_cast<int>(sine);
    // Speaker rejects --tolerance, which only verify uses.
    if (line.What == CalibrateCommandLine::Mode::Speaker && parsed.Value("--tolerance"))
        return fail("--tolerance is an option of calibrate verify");

    for (const char* audio : {"--jack-out", "--full-scale-db", "--extra-delay"})
        if (const auto value = parsed.Value(audio))
            if (std::string why = SetAudioOption(audio, *value, line.Audio); !why.empty())
                return fail(why);
    if (!mic) {
        if (!parsed.Value("--mic-full-scale-db"))
            return fail(
                "--mic-full-scale-db gives the microphone's level (kmx calibrate mic "
                "measures it)");
        line.Microphone.FullScaleDb = micFullScale;
        // The order check applies only when --to is positive; for example, --from 2000 --to 1000
        // fails.
        if (line.Sweep.FromHz > line.Sweep.ToHz && line.Sweep.ToHz > 0.0)
            return fail("--from lies above --to");
    }
    return line;
}

}  // namespace kmx::cli
