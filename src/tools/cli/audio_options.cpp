/*
 * Checks and stores the command-line audio options. IsAudioOption tells whether a name is one of
 * the nine in Names, and SetAudioOption parses its value and writes the matching AudioSettings
 * field, or returns a user-facing error line instead. The port options only need the client:port
 * shape, and --record-signal takes yes or no. The rest go through ToNumber and an inclusive range
 * check before they are stored, so a rejected value leaves settings unchanged.
 */
#include "audio_options.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/audio_settings_form.h"

namespace kmx::cli {

namespace {

// Must match the names SetAudioOption handles; a name listed here but missing there would reach
// its "unknown option" branch.
constexpr std::array<std::string_view, 9> Names = {
    "--jack-out",      "--jack-in",       "--spike-threshold",  "--dead-time",     "--extra-delay",
    "--full-scale-db", "--record-signal", "--volts-full-scale", "--amplifier-gain"};

bool ToNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars must consume the whole text and give a finite value: "1.5" passes, while "1.5ms",
    // " 1", "inf" and "nan" fail.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

std::string NumberText(double v) {
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same value, so 1000.0 prints as
    // "1000"; 32 characters hold any double, so the error code is not checked.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    return std::string(buffer, end);
}

std::string Range(double low, double high) {
    return NumberText(low) + " to " + NumberText(high);
}

// "client:port": both parts there.
bool IsPortName(const std::string& name) {
    const auto colon = name.find(':');
    // "system:playback_1" passes, while ":x", "x:" and "x" fail; only the first colon is checked,
    // so "a::b" passes.
    return colon != std::string::npos && colon > 0 && colon + 1 < name.size();
}

}  // namespace

bool IsAudioOption(std::string_view name) {
    for (std::string_view known : Names)
        if (name == known) return true;
    return false;
}

std::string SetAudioOption(std::string_view name, const std::string& value,
                           engine::AudioSettings& settings) {
    const std::string option(name);
    if (name == "--jack-out") {
        // Given twice: sine 1, then sine 2. One value is one port name (JACK's may hold
        // commas); "A,B" names two ports where no port of that name exists (the host decides).
        if (!IsPortName(value))
            return option + ": \"" + value + "\" is no JACK port name (client:port)";
        // A third value is refused before anything is stored, so OutputPorts never holds more than
        // two ports.
        if (settings.OutputPorts.size() >= 2)
            return option + " is given at most twice: sine 1, then sine 2";
        settings.OutputPorts.push_back(value);
        return {};
    }
    if (name == "--jack-in") {
        if (!IsPortName(value))
            return option + ": \"" + value + "\" is no JACK port name (client:port)";
        settings.InputPort = value;
        return {};
    }
    if (name == "--record-signal") {
        if (value != "yes" && value != "no") return option + " takes yes or no";
        settings.RecordSignal = value == "yes";
        return {};
    }
    // The non-numeric options have all returned by this point, so an unknown name with a
    // non-numeric value gets "is no number" rather than "unknown option".
    double number = 0.0;
    if (!ToNumber(value, number)) return option + ": \"" + value + "\" is no number";
    if (name == "--spike-threshold") {
        // Zero is refused and the sign is kept as the polarity: 0.3 and -0.3 pass, while 0 and 1.2
        // fail.
        if (number == 0.0 || std::abs(number) > 1.0)
            return option +
                   " takes a level in full-scale units from -1 to 1 other than 0 "
                   "(its sign the polarity)";
        settings.SpikeThreshold = number;
    } else if (name == "--dead-time") {
        if (number < engine::MinDeadTimeMs || number > MaxDeadTimeMs)
            return option + " takes milliseconds from 0.0052 (one sample at 192 kHz) to 1000";
        settings.DeadTimeMs = number;
    } else if (name == "--extra-delay") {
        if (number < 0.0 || number > MaxExtraDelayMs)
            return option + " takes milliseconds from " + Range(0.0, MaxExtraDelayMs);
        settings.ExtraDelayMs = number;
    } else if (name == "--full-scale-db") {
        if (number < MinFullScaleDb || number > MaxFullScaleDb)
            return option + " takes a level in dB from " + Range(MinFullScaleDb, MaxFullScaleDb);
        settings.FullScaleDb = number;
    } else if (name == "--volts-full-scale") {
        // Zero is excluded here, unlike --extra-delay, whose range includes 0.
        if (number <= 0.0 || number > MaxVoltsAtFullScale)
            return option + " takes the volts of a full-scale sample, above 0 up to " +
                   NumberText(MaxVoltsAtFullScale);
        settings.VoltsAtFullScale = number;
    } else if (name == "--amplifier-gain") {
        if (number <= 0.0 || number > MaxAmplifierGain)
            return option + " takes the amplifier's gain, above 0 up to " +
                   NumberText(MaxAmplifierGain);
        settings.AmplifierGain = number;
    } else {
        return "unknown option " + option;
    }
    return {};
}

}  // namespace kmx::cli
