/*
 * Tests the command-line audio options: IsAudioOption tells whether a name is one of them, and
 * SetAudioOption parses a value into an engine::AudioSettings, returning an empty string on
 * success and an error text otherwise. The first test feeds good values and compares the whole
 * settings struct at once. The second feeds bad values and checks that each error names the option
 * and its rule, and that the settings stay at their defaults.
 */
#include "audio_options.h"

#include <gtest/gtest.h>

namespace kmx::cli {
namespace {

TEST(AudioOptions, TakesGoodValuesIntoTheSettings) {
    engine::AudioSettings s;
    // Both --jack-out values are applied to the same settings, so the first fills the sine 1 port
    // and the second fills the sine 2 port, in that order.
    for (auto [name, value] : {std::pair{"--jack-out", "system:playback_3"},
                               {"--jack-out", "amp:in"},
                               {"--jack-in", "system:capture_2"},
                               {"--spike-threshold", "-0.3"},
                               {"--dead-time", "0.01"},
                               {"--extra-delay", "2.5"},
                               {"--full-scale-db", "110"}}) {
        EXPECT_TRUE(IsAudioOption(name)) << name;
        // An empty return is how SetAudioOption reports that the value was taken.
        EXPECT_EQ(SetAudioOption(name, value, s), "") << name;
    }
    engine::AudioSettings expected;
    expected.OutputPorts = {"system:playback_3", "amp:in"};
    expected.InputPort = "system:capture_2";
    expected.SpikeThreshold = -0.3;
    expected.DeadTimeMs = 0.01;
    expected.ExtraDelayMs = 2.5;
    expected.FullScaleDb = 110.0;
    EXPECT_EQ(s, expected);
    // After the two --jack-out values above, both output slots are used, so a third value is
    // refused.
    EXPECT_EQ(SetAudioOption("--jack-out", "mixer:in", s),
              "--jack-out is given at most twice: sine 1, then sine 2");
    engine::AudioSettings commas;
    // Kept whole: the host splits it only where no port of that name exists.
    EXPECT_EQ(SetAudioOption("--jack-out", "mixer:in,1", commas), "");
    EXPECT_EQ(commas.OutputPorts, std::vector<std::string>{"mixer:in,1"});
    EXPECT_FALSE(IsAudioOption("--port"));
}

// Each case is applied to fresh default settings, so a refused value from one case cannot affect
// the next.
TEST(AudioOptions, RefusesBadValuesNamingTheOptionAndLeavesTheSettings) {
    struct Case {
        const char* Name;
        const char* Value;
        const char* Says;
    };
    const Case cases[] = {
        {"--jack-out", "playback_1", "is no JACK port name"},
        {"--jack-in", ":capture", "is no JACK port name"},
        {"--jack-in", "", "is no JACK port name"},
        {"--spike-threshold", "0", "from -1 to 1 other than 0"},
        {"--spike-threshold", "1.5", "from -1 to 1"},
        {"--spike-threshold", "half", "is no number"},
        {"--dead-time", "-1", "milliseconds from 0.0052 (one sample at 192 kHz) to 1000"},
        {"--dead-time", "0", "milliseconds from 0.0052"},
        {"--dead-time", "nan", "is no number"},
        {"--extra-delay", "1001", "milliseconds from 0 to 1000"},
        {"--extra-delay", "3ms", "is no number"},
        {"--full-scale-db", "40", "dB from 60 to 200"},
        {"--full-scale-db", "inf", "is no number"},
    };
    for (const Case& c : cases) {
        engine::AudioSettings s;
        const std::string error = SetAudioOption(c.Name, c.Value, s);
        // The error text must contain the option name as given, so a user can tell which argument
        // was wrong.
        EXPECT_NE(error.find(c.Name), std::string::npos)
            << c.Name << ' ' << c.Value << ": " << error;
        EXPECT_NE(error.find(c.Says), std::string::npos)
            << c.Name << ' ' << c.Value << ": " << error;
        // Equality with a default-constructed AudioSettings shows that a refused value leaves no
        // partial change behind.
        EXPECT_EQ(s, engine::AudioSettings{}) << c.Name << ' ' << c.Value;
    }
}

}  // namespace
}  // namespace kmx::cli
