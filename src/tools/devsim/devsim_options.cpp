/*
 * Turns kmx-devsim's arguments into a DevsimCommandLine and supplies the --help text.
 * ParseDevsimArgs walks the list once and dispatches on each option name. Small local lambdas
 * share the loop's state: they fetch a value, parse it, check its range and record the first
 * error. Parsing stops at that first error. Number parsing goes through std::from_chars, so it
 * does not depend on the locale. After the loop, the speaker model takes its full-scale level and
 * seed from the other settings, so those options may appear in any order.
 */
#include "tools/devsim/devsim_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kmx::devsim {

namespace {

// True only if the whole text is one finite floating-point number. Empty text, trailing
// characters, "inf" and "nan" are rejected. std::from_chars also refuses leading whitespace and a
// leading '+'. For example, "12.5" gives 12.5, while "12.5ms" fails because ptr stops short of
// end.
bool ToNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Like ToNumber but for an integer type Int; the whole text must be consumed. A value out of range
// for Int makes from_chars report an error, so it fails rather than wrapping.
template <typename Int>
bool ToInt(const std::string& text, Int& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// "N:MS" or, when the second part may be left out, "N".
template <typename Int>
bool ToPair(const std::string& text, Int& first, double& second, bool secondRequired) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return !secondRequired && ToInt(text, first);
    return ToInt(text.substr(0, colon), first) && ToNumber(text.substr(colon + 1), second);
}

}  // namespace

// Returns the usage text that main prints for --help; it is plain text and is not generated from
// the parser's table.
std::string DevsimHelp() {
    return R"(kmx-devsim: the Kalomedrix stimulus hardware, emulated on a pseudo-terminal.

Usage: kmx-devsim [options]

The first line on standard output is the path of the pseudo-terminal's device: type it into
the hardware dialog's port box (or pass it to the program) instead of "COM1:". The emulator
serves until it is ended (Ctrl-C, SIGTERM).

What it does: it answers identify (channel 1) on channel 2; it stores and acknowledges (channel 9)
every command on channels 16 to 30; start (3) is acknowledged and followed by an end of window
(7), then, point after point: ready (5), the point loaded at that moment is played for the play
time, its time bases (11) and spikes (6) are reported, and an end of window (7) closes it. The
next ready comes once the program has loaded the next point (the line quiet for the settle time
after the last acknowledgement); without any new command, after one more play time (at least
100 ms). Stop (4) is acknowledged and the device idles.

Timing and response:
  --play-ms MS          time each point is played (default 1000; 0 is allowed)
  --settle-ms MS        quiet time after the last acknowledgement before the next ready
                        (default 5)
  --pace                send and take bytes at the line's real rate, 38400 baud
                        (one byte 0.26 ms, three frames 2.34 ms)
  --model random|neuron response model (default random)
                        random: 1 to 10 spikes at random times of the window, 1 to 5 each
                        neuron: spontaneous spikes throughout, driven spikes only while a tone
                        sounds, growing with its level above a V-shaped tuning curve
  --seed N              seed of the response model (default 1)
  --cf HZ               neuron: characteristic frequency (default 5000)
  --threshold DB        neuron: threshold at the characteristic frequency (default 30)
  --spont RATE          neuron: spontaneous rate in spikes/s (default 5)
  --max-rate RATE       neuron: driven rate at full drive in spikes/s (default 150)
  --tuning DB           neuron: threshold rise per octave from CF (default 25)
  --dynamic-range DB    neuron: from threshold to full drive (default 30)
  --decline-from DB     neuron: from this far above threshold the drive falls again, over the
                        dynamic range (a non-monotonic rate-level function; default 0: never)
  --decline-to SHARE    neuron: the share of the full drive it falls to (default 1)

Faults (each may be given more than once where it takes a number):
  --no-ack N            never send the N-th acknowledgement (counted from 1, all commands)
  --late-ack N:MS       send the N-th acknowledgement MS ms late
  --drop-byte N         lose the N-th byte the device sends
  --extra-byte N        send an extra byte 0x00 after the N-th byte
  --event12 K           send an event on channel 12 after the K-th frame received
  --flood K[:COUNT]     after the K-th frame received, send COUNT events on channel 10
                        (default 10001: one more than the program's event buffer holds)
  --silent              read and log everything, never answer
  --identify-from N     answer identify only from the N-th request on
                        (the hardware test then finds the device at its N-th attempt)

As a JACK client (the model neuron behind a discriminator, on an audio interface):
  --jack                be a JACK client named kmx-devsim instead of serving a pseudo-
                        terminal; the first line on standard output is the client's name (JACK
                        may add a number), its ports are NAME:in and NAME:out. It hears the
                        stimulus on its input, measures frequency and level from the samples
                        every millisecond (the last 4 ms: rising zero crossings, RMS) and
                        answers on its output with a pulse of 1.0 for 0.2 ms per spike, as the
                        neuron options above (--cf ... --dynamic-range, --seed) describe it
  --server NAME         the JACK server (default: JACK_DEFAULT_SERVER, else "default")
  --full-scale-db DB    the level of a full-scale sine (default 120)
  --stall-at-onset N    at the N-th sound after silence, the process callback blocks for
                        three periods, so the server reports an xrun
  --waveform            answer as an amplifier's signal instead of pulses: each spike of the
                        neuron a biphasic waveform 0.8 ms long peaking at +0.8, a second,
                        small unit (peak +0.3, 20 spikes/s, deaf to the sound) and noise of
                        +-0.01 full scale
  --record-output FILE  write what the output sent as a FLAC signal (24 bits) to FILE
  --record-input FILE   write what the input heard as a FLAC signal to FILE

A speaker and a measurement microphone on JACK (for calibrating the speaker, with --jack):
  --speaker             the client's ports are NAME:in (the amplifier's input), NAME:mic
                        (the microphone) and NAME:out (the model neuron, hearing the sound
                        the speaker makes). The speaker: a high-pass at 300 Hz, a resonance
                        of +8 dB at 4 kHz, a dip of -10 dB at 12 kHz, 18 dB per octave
                        roll-off above 20 kHz; a full-scale sine at the amplifier's input is
                        --full-scale-db dB SPL where a flat speaker stands
  --calibrator          a sound calibrator on the microphone instead: NAME:mic only
  --mic-full-scale-db DB  the dB SPL of a full-scale sine at the microphone's port
                        (default 130)
  --harmonic K          second harmonic at the microphone: m + K m^2, so K x A / 2 of a
                        tone of amplitude A (full-scale units; default 20)
  --noise-db DB         white noise at the microphone, its RMS in dB SPL (default 53)
  --calibrator-db DB    the calibrator's level (default 94)
  --calibrator-hz HZ    the calibrator's frequency (default 1000)

Other:
  --log FILE            write every frame received, with its time, to FILE
  --played FILE         when ended, write the number of points played (each ready
                        begins one; with --jack, each sound after silence) to FILE
  --help                this text
  --version             the package version
)";
}

// Starts from the defaults of DevsimCommandLine and its members, and changes only what an option
// names. On failure, Error holds "name: reason" and the fields set before the error stay as they
// were set.
DevsimCommandLine ParseDevsimArgs(const std::vector<std::string>& args) {
    DevsimCommandLine line;
    hardware::DeviceOptions& device = line.Device;
    hardware::Faults& fault = device.Fault;

    // The loop ends on the first error, so only one message is ever reported.
    for (std::size_t i = 0; i < args.size() && line.Error.empty(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split at their first '='. "--late-ack=3:12.5"
        // becomes the name "--late-ack" with the value "3:12.5", while "-h=x" stays one unknown
        // name.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Prefixes the reason with the option name, without any "=value" part, as it stood after
        // the split.
        auto fail = [&](const std::string& why) { line.Error = name + ": " + why; };
        // Takes the inline "=value" if there was one, otherwise consumes the next argument. That
        // argument may itself look like an option: "--log --jack" logs to a file named "--jack".
        auto needValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                fail("needs a value");
                return false;
            }
            value = args[++i];
            return true;
        };
        // Leaves the target untouched on failure. When allowNegative is false, 0 is still
        // accepted; for example "--play-ms 0" gives a zero play time.
        auto number = [&](double& target, bool allowNegative) {
            if (!needValue()) return;
            double parsed = 0;
            if (!ToNumber(value, parsed) || (!allowNegative && parsed < 0))
                fail("not a valid number: \"" + value + "\"");
            else
                target = parsed;
        };
        // Parses into a temporary of the target's own type, so the same lambda serves int and long
        // long fields. It accepts only whole numbers of 1 or more, which rejects 0 and negatives.
        auto count = [&](auto& target) {
            if (!needValue()) return;
            std::remove_reference_t<decltype(target)> parsed{};
            if (!ToInt(value, parsed) || parsed < 1)
                fail("not a whole number from 1 on: \"" + value + "\"");
            else
                target = parsed;
        };
        // Flags such as "--pace=1" are errors rather than being silently ignored.
        auto noValue = [&]() {
            if (hasValue) fail("takes no value");
        };

        // Help is only recorded here; main checks it before Error, so --help is honoured even when
        // another argument failed.
        if (name == "--help" || name == "-h") {
            noValue();
            line.Help = true;
        } else if (name == "--version") {
            noValue();
            line.Version = true;
        } else if (name == "--play-ms") {
            number(device.PlayMs, false);
        } else if (name == "--settle-ms") {
            number(device.SettleMs, false);
        } else if (name == "--pace") {
            noValue();
            device.Pace = true;
        } else if (name == "--model") {
            // If needValue failed, Error is already set, so leaving the loop here gives the same
            // result as the loop condition would.
            if (!needValue()) break;
            if (value == "random")
                device.Response = hardware::ResponseKind::Random;
            else if (value == "neuron")
                device.Response = hardware::ResponseKind::Neuron;
            else
                fail("random or neuron, not \"" + value + "\"");
        } else if (name == "--seed") {
            if (!needValue()) break;
            // Any whole number of the Seed field's type is accepted, including 0 and negatives;
            // there is no lower bound as in count.
            if (!ToInt(value, device.Seed)) fail("not a whole number: \"" + value + "\"");
        } else if (name == "--cf") {
            number(device.Neuron.CharacteristicHz, false);
        } else if (name == "--threshold") {
            // The threshold may be negative (in dB), so negative numbers are allowed here, unlike
            // most neuron options.
            number(device.Neuron.ThresholdDb, true);
        } else if (name == "--spont") {
            number(device.Neuron.SpontaneousPerS, false);
        } else if (name == "--max-rate") {
            number(device.Neuron.MaxDrivenPerS, false);
        } else if (name == "--tuning") {
            number(device.Neuron.TuningDbPerOctave, false);
        } else if (name == "--dynamic-range") {
            number(device.Neuron.DynamicRangeDb, false);
        } else if (name == "--decline-from") {
            number(device.Neuron.DeclineFromDb, false);
        } else if (name == "--decline-to") {
            number(device.Neuron.DeclineToShare, false);
        } else if (name == "--no-ack") {
            // The fault lists can hold repeated options: each valid "--no-ack N" appends N. When
            // count fails, n stays 0, so nothing is appended.
            int n = 0;
            count(n);
            if (n > 0) fault.NoAck.push_back(n);
        } else if (name == "--late-ack") {
            if (!needValue()) break;
            int n = 0;
            double ms = 0;
            // Both parts are required. For example, "3:12.5" queues acknowledgement 3 to go 12.5
            // ms late, while "3" or "0:5" is rejected.
            if (!ToPair(value, n, ms, true) || n < 1 || ms < 0)
                fail("N:MS expected, not \"" + value + "\"");
            else
                fault.LateAck.emplace_back(n, ms);
        } else if (name == "--drop-byte") {
            long long n = 0;
            count(n);
            if (n > 0) fault.DropByte.push_back(n);
        } else if (name == "--extra-byte") {
            long long n = 0;
            count(n);
            if (n > 0) fault.ExtraByte.push_back(n);
        } else if (name == "--event12") {
            int n = 0;
            count(n);
            if (n > 0) fault.Channel12AfterFrame.push_back(n);
        } else if (name == "--flood") {
            if (!needValue()) break;
            int k = 0;
            // Seeded with the current FloodEvents, so a bare "K" keeps the default count, or the
            // count from an earlier --flood. COUNT must be a whole number from 1 to 1e7, which
            // keeps the cast to int exact.
            double events = fault.FloodEvents;
            if (!ToPair(value, k, events, false) || k < 1 || events < 1 || events > 1e7 ||
                events != std::floor(events))
                fail("K or K:COUNT expected, not \"" + value + "\"");
            else {
                // Only one flood is kept; a later --flood replaces the earlier K and COUNT.
                fault.FloodAfterFrame = k;
                fault.FloodEvents = static_cast<int>(events);
            }
        } else if (name == "--silent") {
            noValue();
            fault.Silent = true;
        } else if (name == "--identify-from") {
            // Written straight into the field, which keeps its default when parsing fails.
            count(fault.IdentifyFrom);
        } else if (name == "--jack") {
            noValue();
            line.Jack = true;
        } else if (name == "--server") {
            if (!needValue()) break;
            if (value.empty())
                fail("needs a server name");
            else
                line.Server = value;
        } else if (name == "--full-scale-db") {
            number(line.FullScaleDb, false);
        } else if (name == "--speaker") {
            noValue();
            line.Speaker = true;
        } else if (name == "--calibrator") {
            noValue();
            // --calibrator implies --speaker, so the check after the loop applies to it as well.
            line.Speaker = true;
            line.SpeakerModel.Calibrator = true;
        } else if (name == "--mic-full-scale-db") {
            number(line.SpeakerModel.MicFullScaleDb, false);
        } else if (name == "--harmonic") {
            number(line.SpeakerModel.Harmonic, false);
        } else if (name == "--noise-db") {
            number(line.SpeakerModel.NoiseDb, true);
        } else if (name == "--calibrator-db") {
            number(line.SpeakerModel.CalibratorDb, false);
        } else if (name == "--calibrator-hz") {
            number(line.SpeakerModel.CalibratorHz, false);
        } else if (name == "--stall-at-onset") {
            count(line.StallAtOnset);
        } else if (name == "--waveform") {
            noValue();
            line.Waveform = true;
        } else if (name == "--record-output" || name == "--record-input") {
            if (!needValue()) break;
            if (value.empty())
                fail("needs a file name");
            else
                (name == "--record-output" ? line.RecordOutputPath : line.RecordInputPath) = value;
        } else if (name == "--log") {
            if (!needValue()) break;
            if (value.empty())
                fail("needs a file name");
            else
                line.LogPath = value;
        } else if (name == "--played") {
            if (!needValue()) break;
            if (value.empty())
                fail("needs a file name");
            else
                line.PlayedPath = value;
        } else {
            // Quotes the full argument as given, including any "=value", not just the split name.
            line.Error = "unknown option \"" + args[i] + "\" (see --help)";
        }
    }
    // Checked only after every argument was read, so --jack may come before or after --speaker.
    if (line.Error.empty() && line.Speaker && !line.Jack)
        line.Error = "--speaker and --calibrator need --jack";
    // Copied after the loop so the last --full-scale-db and --seed win, wherever they stood
    // relative to --speaker.
    line.SpeakerModel.OutputFullScaleDb = line.FullScaleDb;
    line.SpeakerModel.Seed = line.Device.Seed;
    return line;
}

}  // namespace kmx::devsim
