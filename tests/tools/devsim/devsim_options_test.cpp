/*
 * Tests ParseDevsimArgs, which turns a devsim command line into one result: DeviceOptions (timing,
 * response model, neuron parameters and faults to inject), the JACK settings, a log path, a help
 * flag, and an Error text that is empty on success. The tests check that each option lands in its
 * field and that bad input sets Error. DevsimHelp is checked to mention every option, so the help
 * text keeps up with the parser.
 */
#include "tools/devsim/devsim_options.h"

#include <gtest/gtest.h>

namespace kmx::devsim {
namespace {

using hardware::DeviceOptions;
using hardware::ResponseKind;

TEST(ParseDevsimArgs, ReadsEveryOptionInBothSpellings) {
    // Options are given both as separate "--name value" arguments and as "--name=value", and
    // --no-ack appears twice to show that repeated values add up.
    const auto line = ParseDevsimArgs({"--play-ms",
                                       "0",
                                       "--settle-ms=2.5",
                                       "--pace",
                                       "--model",
                                       "neuron",
                                       "--seed=9",
                                       "--cf",
                                       "8000",
                                       "--threshold",
                                       "-5",
                                       "--spont",
                                       "3",
                                       "--max-rate",
                                       "90",
                                       "--tuning",
                                       "40",
                                       "--no-ack",
                                       "3",
                                       "--no-ack=7",
                                       "--late-ack",
                                       "2:150",
                                       "--drop-byte",
                                       "4",
                                       "--extra-byte=5",
                                       "--event12",
                                       "6",
                                       "--flood",
                                       "3:200",
                                       "--silent",
                                       "--identify-from",
                                       "3",
                                       "--log",
                                       "frames.log"});
    ASSERT_EQ(line.Error, "");
    const DeviceOptions& d = line.Device;
    EXPECT_EQ(d.PlayMs, 0.0);
    EXPECT_EQ(d.SettleMs, 2.5);
    EXPECT_TRUE(d.Pace);
    EXPECT_EQ(d.Response, ResponseKind::Neuron);
    EXPECT_EQ(d.Seed, 9u);
    EXPECT_EQ(d.Neuron.CharacteristicHz, 8000.0);
    EXPECT_EQ(d.Neuron.ThresholdDb, -5.0);
    EXPECT_EQ(d.Neuron.SpontaneousPerS, 3.0);
    EXPECT_EQ(d.Neuron.MaxDrivenPerS, 90.0);
    EXPECT_EQ(d.Neuron.TuningDbPerOctave, 40.0);
    // The two --no-ack values, 3 and 7, are both kept, in the order given.
    EXPECT_EQ(d.Fault.NoAck, (std::vector<int>{3, 7}));
    ASSERT_EQ(d.Fault.LateAck.size(), 1u);
    // "2:150" is read as a pair of an int (2) and a double (150.0).
    EXPECT_EQ(d.Fault.LateAck[0], (std::pair<int, double>{2, 150.0}));
    EXPECT_EQ(d.Fault.DropByte, std::vector<long long>{4});
    EXPECT_EQ(d.Fault.ExtraByte, std::vector<long long>{5});
    EXPECT_EQ(d.Fault.Channel12AfterFrame, std::vector<int>{6});
    // "3:200" is split at the colon into the frame to flood after (3) and the number of events
    // (200).
    EXPECT_EQ(d.Fault.FloodAfterFrame, 3);
    EXPECT_EQ(d.Fault.FloodEvents, 200);
    EXPECT_TRUE(d.Fault.Silent);
    EXPECT_EQ(d.Fault.IdentifyFrom, 3);
    EXPECT_EQ(line.LogPath, "frames.log");
    EXPECT_FALSE(line.Help);

    const auto flood = ParseDevsimArgs({"--flood", "1"});
    // When --flood has no ":count" part, the event count falls back to 10001.
    EXPECT_EQ(flood.Device.Fault.FloodEvents, 10001);
    EXPECT_TRUE(ParseDevsimArgs({"--help"}).Help);
}

TEST(ParseDevsimArgs, RefusesWhatItDoesNotUnderstand) {
    // Covers missing values, negative or non-numeric numbers, trailing characters, nan, an unknown
    // model, zero counts, malformed or fractional pairs, empty strings, values given to flags
    // (--pace=1, --jack=1), an unknown option, a bare positional argument, and a negative seed.
    const std::vector<std::vector<std::string>> bad = {
        {"--play-ms"},
        {"--play-ms", "-1"},
        {"--play-ms", "1x"},
        {"--play-ms", "nan"},
        {"--model", "dog"},
        {"--no-ack", "0"},
        {"--late-ack", "3"},
        {"--late-ack", "a:5"},
        {"--flood", "2:0"},
        {"--flood", "2:1.5"},
        {"--identify-from", ""},
        {"--pace=1"},
        {"--log", ""},
        {"--frobnicate"},
        {"COM1:"},
        {"--seed", "-3"},
        {"--server", ""},
        {"--stall-at-onset", "0"},
        {"--full-scale-db", "-3"},
        {"--jack=1"},
    };
    // Only a non-empty Error is required; the wording of each message is not checked.
    for (const auto& args : bad) EXPECT_NE(ParseDevsimArgs(args).Error, "") << args[0];
}

TEST(ParseDevsimArgs, ReadsTheOptionsOfTheNeuronOnJack) {
    // The JACK-mode options are kept in the parse result itself, not in Device.
    const auto line = ParseDevsimArgs(
        {"--jack", "--server", "test-1", "--full-scale-db=100", "--stall-at-onset", "4"});
    ASSERT_EQ(line.Error, "");
    EXPECT_TRUE(line.Jack);
    EXPECT_EQ(line.Server, "test-1");
    EXPECT_EQ(line.FullScaleDb, 100.0);
    EXPECT_EQ(line.StallAtOnset, 4);
    // Jack is false unless --jack is given.
    EXPECT_FALSE(ParseDevsimArgs({}).Jack);
}

TEST(DevsimHelp, DocumentsEveryOption) {
    const std::string help = DevsimHelp();
    // Each option that ParseDevsimArgs accepts, the JACK ones included, must appear somewhere in
    // the help text.
    for (const char* option :
         {"--play-ms", "--settle-ms", "--pace",          "--model",         "--seed",
          "--cf",      "--threshold", "--spont",         "--max-rate",      "--tuning",
          "--no-ack",  "--late-ack",  "--drop-byte",     "--extra-byte",    "--event12",
          "--flood",   "--silent",    "--identify-from", "--log",           "--help",
          "--jack",    "--server",    "--full-scale-db", "--stall-at-onset"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kmx::devsim
