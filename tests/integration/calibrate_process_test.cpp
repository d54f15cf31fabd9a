// The speaker measured through JACK, as a user does it, without a sound card: a JACK server of
// the test's own (jackd's dummy driver), kmx-devsim --jack --speaker as the amplifier, speaker and
// measurement microphone (a known response, a second harmonic, a noise floor), and kmx calibrate
// as a program. kmx's tones reach the model and come back from its microphone port a period late
// (the two clients feed each other), which the runs give as --extra-delay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "engine/plan.h"
#include "files/parameter_file.h"
#include "support/child_process.h"
#include "support/file_fixtures.h"
#include "support/jack_server.h"
#include "support/tuning_map.h"
#include "tools/devsim/speaker_model.h"

namespace kmx::calibration {
namespace {

constexpr int Rate = 96000;
constexpr int Period = 2048;
constexpr double MicFullScaleDb = 130.0;
constexpr double OutputFullScaleDb = 120.0;

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// One line of kmx calibrate's output: Hz, dB SPL, correction or deviation, SNR, THD, mark.
struct Line {
    double Hz = 0, Db = 0, Third = 0, Snr = 0, Thd = 0;
    std::string Mark;
};

std::vector<Line> Lines(const std::string& output) {
    std::vector<Line> lines;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        Line l;
        char mark[16] = "";
        if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %15s", &l.Hz, &l.Db, &l.Third, &l.Snr,
                        &l.Thd, mark) >= 5) {
            l.Mark = mark;
            lines.push_back(l);
        }
    }
    return lines;
}

// A figure of kmx analyze --format json: "name": {"value": N, ...}.
std::optional<double> JsonFigure(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\{\"value\": ([-0-9.e+]+)")))
        return std::nullopt;
    return std::stod(m[1]);
}

// A server, the model on it (speaker or calibrator), and kmx's arguments that reach it.
struct Rig {
    explicit Rig(std::vector<std::string> model) : Server(Rate, Period, "kmx-cal-", 2) {
        if (!Server.Answers()) return;
        std::vector<std::string> args = {"--jack",
                                         "--server",
                                         Server.Name,
                                         "--mic-full-scale-db",
                                         Number(MicFullScaleDb),
                                         "--full-scale-db",
                                         Number(OutputFullScaleDb)};
        args.insert(args.end(), model.begin(), model.end());
        Model = std::make_unique<testing::ChildProcess>(KMX_DEVSIM_EXE, args);
        Client = Model->NextLine(10000);
    }
    bool Ready() const { return Client.rfind("kmx-devsim", 0) == 0; }
    std::unique_ptr<testing::ChildProcess> Kmx(std::vector<std::string> args) {
        Server.SetAsDefault();
        return std::make_unique<testing::ChildProcess>(KMX_CLI, args, true);
    }
    std::vector<std::string> Sweep(std::vector<std::string> args) const {
        const std::vector<std::string> common = {"--jack-out",
                                                 Client + ":in",
                                                 "--mic",
                                                 Client + ":mic",
                                                 "--mic-full-scale-db",
                                                 Number(MicFullScaleDb),
                                                 "--full-scale-db",
                                                 Number(OutputFullScaleDb),
                                                 "--extra-delay",
                                                 Number(Server.PeriodMs())};
        args.insert(args.end(), common.begin(), common.end());
        return args;
    }

    testing::JackServer Server;
    std::unique_ptr<testing::ChildProcess> Model;
    std::string Client;
};

TEST(CalibrateProcess, TheSweepFindsTheSpeakersResponseAndVerifyReadsFlat) {
    testing::TempDir dir;
    const std::string table = dir.Path("speaker.CAL");
    Rig rig({"--speaker", "--seed", "5"});
    ASSERT_TRUE(rig.Ready()) << rig.Client;
    devsim::SpeakerModelParams params;
    params.MicFullScaleDb = MicFullScaleDb;
    params.OutputFullScaleDb = OutputFullScaleDb;
    const devsim::SpeakerModel model(params, Rate);

    auto run = rig.Kmx(rig.Sweep({"calibrate", "speaker", table, "--to", "40000"}));
    const std::string said = run->AllOutput(120000);
    ASSERT_EQ(run->Wait(), 0) << said;
    const std::vector<Line> lines = Lines(said);
    ASSERT_EQ(lines.size(), 65u) << said;  // 1 kHz to 40 kHz, 12 per octave
    int marked = 0, checked = 0, harmonics = 0;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.Hz);
        const double heard = 70.0 + model.ResponseDb(l.Hz);
        if (l.Mark == "marked") {
            ++marked;
            EXPECT_LT(l.Snr, 20.0);  // only for too little signal: the harmonic stays small
            continue;
        }
        if (l.Snr < 40.0) continue;  // the 0.2 dB hold where the noise cannot move a level more
        ++checked;
        EXPECT_NEAR(l.Third, -model.ResponseDb(l.Hz), 0.2);
        EXPECT_NEAR(l.Db, heard, 0.2);
        // The harmonic is found where it stands clear of the noise floor (20 dB or more; at 10 dB
        // the noise in its bin still moves it by a third).
        const double harmonicDb = heard + 20.0 * std::log10(model.ThdPct(heard) / 100.0);
        if (2 * l.Hz <= 0.45 * Rate && harmonicDb - (l.Db - l.Snr) >= 20.0) {
            ++harmonics;
            EXPECT_NEAR(l.Thd, model.ThdPct(heard), 0.5);
        }
    }
    EXPECT_GE(checked, 50);
    EXPECT_GE(harmonics, 5);
    // The roll-off's top lies under the noise floor: marked, not trusted.
    EXPECT_GE(marked, 2);
    EXPECT_EQ(lines.back().Mark, "marked");
    EXPECT_NE(said.find("die Korrektur dort ist aus den Nachbarn interpoliert"), std::string::npos);

    // Through the table the speaker is flat where the table was measured with a good signal.
    auto verify =
        rig.Kmx(rig.Sweep({"calibrate", "verify", table, "--to", "25000", "--tolerance", "0.5"}));
    const std::string flat = verify->AllOutput(120000);
    EXPECT_EQ(verify->Wait(), 0) << flat;
    EXPECT_NE(flat.find("Eben innerhalb ±0.50 dB."), std::string::npos) << flat;
    // Over the whole range the untrusted top is named.
    auto whole = rig.Kmx(rig.Sweep({"calibrate", "verify", table, "--from", "30000"}));
    const std::string top = whole->AllOutput(120000);
    EXPECT_EQ(whole->Wait(), 1) << top;
    EXPECT_NE(top.find("Nicht eben innerhalb ±1.00 dB bei "), std::string::npos) << top;
}

// The model neuron hears the sound the speaker makes. Its characteristic frequency lies in the
// speaker's dip at 12 kHz, so without the table the tones that reach it are some 10 dB weaker
// than asked and its threshold reads too high; through the table measured with the microphone
// the adaptive run finds its true threshold. A neuron sharply tuned and quickly driven, so that
// neither a neighbouring frequency nor chance decides its threshold. The sweep (from 758 Hz, 12 per
// octave) has the CF among its frequencies: the dip is narrower than the table's steps elsewhere.
TEST(CalibrateProcess, AnAdaptiveRunThroughTheCalibratedSpeakerFindsTheTrueThreshold) {
    testing::TempDir dir;
    const std::string table = dir.Path("speaker.CAL");
    // 2 to 16 kHz in 16 steps, 0 to 60 dB in 2.5 dB steps, 5 repetitions, sine 2 off; 48 kHz.
    auto ws = testing::TuningMapSettings();
    ws->XStop = 16000000;
    ws->XStep = 16000;
    ws->YStep = 2500;
    ws->YStop = 60000;
    auto& v = ws->Params.Value;
    v[engine::ParamIndex(engine::StartDelay, 0)] = 5;
    v[engine::ParamIndex(engine::T1Rise, 0)] = 2;
    v[engine::ParamIndex(engine::T2Plateau, 0)] = 20;
    v[engine::ParamIndex(engine::T3Fall, 0)] = 2;
    v[engine::ParamIndex(engine::T4Pause, 0)] = 10;
    v[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;
    const std::vector<double> grid = engine::BuildPlanAxes(*ws).X;
    const std::size_t cfIndex = 13;  // 12.1 kHz
    const double trueThreshold = 20.0;

    testing::JackServer server(48000, Period, "kmx-cal-", 2);
    ASSERT_TRUE(server.Answers());
    testing::ChildProcess model(KMX_DEVSIM_EXE, {"--jack",
                                                 "--speaker",
                                                 "--server",
                                                 server.Name,
                                                 "--seed",
                                                 "3",
                                                 "--cf",
                                                 Number(grid[cfIndex] / 1000),
                                                 "--threshold",
                                                 Number(trueThreshold),
                                                 "--spont",
                                                 "4",
                                                 "--max-rate",
                                                 "600",
                                                 "--tuning",
                                                 "40",
                                                 "--dynamic-range",
                                                 "5",
                                                 "--mic-full-scale-db",
                                                 Number(MicFullScaleDb),
                                                 "--full-scale-db",
                                                 Number(OutputFullScaleDb)});
    const std::string client = model.NextLine(10000);
    ASSERT_EQ(client.rfind("kmx-devsim", 0), 0u) << client;
    server.SetAsDefault();
    const std::string extra = Number(server.PeriodMs());

    testing::ChildProcess calibrate(
        KMX_CLI,
        {"calibrate", "speaker", table, "--jack-out", client + ":in", "--mic", client + ":mic",
         "--mic-full-scale-db", Number(MicFullScaleDb), "--full-scale-db",
         Number(OutputFullScaleDb), "--extra-delay", extra, "--from", "758"},
        true);
    const std::string measured = calibrate.AllOutput(120000);
    ASSERT_EQ(calibrate.Wait(), 0) << measured;

    std::optional<double> thresholds[2];
    for (const bool useTable : {false, true}) {
        SCOPED_TRACE(useTable);
        ws->CalibUse = useTable;
        const std::string settings = dir.Path(useTable ? "with.KMX" : "without.KMX");
        const std::string result = dir.Path(useTable ? "with-result.KMX" : "without-result.KMX");
        testing::WriteBytes(settings, files::ParameterFileText(*ws));
        testing::ChildProcess run(
            KMX_CLI,
            {"run", settings, "--out", result, "--adaptive", "--calibration", table, "--port",
             "jack", "--jack-out", client + ":in", "--jack-in", client + ":out", "--extra-delay",
             extra, "--dead-time", "0.5", "--full-scale-db", Number(OutputFullScaleDb)},
            true);
        const std::string said = run.AllOutput(180000);
        ASSERT_EQ(run.Wait(), 0) << said;
        testing::ChildProcess analyze(KMX_CLI, {"analyze", result, "--format", "json"}, true);
        const std::string json = analyze.AllOutput(20000);
        ASSERT_EQ(analyze.Wait(), 0) << json;
        thresholds[useTable ? 1 : 0] = JsonFigure(json, "min_threshold_dB");
        ASSERT_TRUE(thresholds[useTable ? 1 : 0]) << json;
        std::printf("%s the table: threshold %.1f dB (true %.1f dB)\n",
                    useTable ? "with" : "without", *thresholds[useTable ? 1 : 0], trueThreshold);
    }
    // The adaptive test's tolerance: 5 dB.
    EXPECT_LE(std::abs(*thresholds[1] - trueThreshold), 5.0);
    EXPECT_GT(std::abs(*thresholds[0] - trueThreshold), 5.0);
}

TEST(CalibrateProcess, ACalibratorGivesTheMicrophonesFullScaleLevel) {
    Rig rig({"--calibrator", "--calibrator-db", "94", "--calibrator-hz", "1000"});
    ASSERT_TRUE(rig.Ready()) << rig.Client;
    auto run = rig.Kmx({"calibrate", "mic", "--mic", rig.Client + ":mic", "--calibrator-db", "94"});
    const std::string said = run->AllOutput(30000);
    ASSERT_EQ(run->Wait(), 0) << said;
    double fullScale = 0.0;
    std::istringstream in(said);
    std::string text;
    while (std::getline(in, text))
        if (std::sscanf(text.c_str(), "%lf", &fullScale) == 1 &&
            text.find(' ') == std::string::npos)
            break;
    EXPECT_NEAR(fullScale, MicFullScaleDb, 0.1) << said;
}

TEST(CalibrateProcess, BadInputHasOneMessageAndPlaysNothing) {
    testing::TempDir dir;
    const std::string table = dir.Path("never.CAL");
    const std::string played = dir.Path("played");
    Rig rig({"--speaker", "--played", played});
    ASSERT_TRUE(rig.Ready()) << rig.Client;
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
    } cases[] = {
        {{"--mic", "kmx-devsim:no-such-port"}, 1, "den JACK-Port \"kmx-devsim:no-such-port\""},
        {{"--from", "100", "--per-octave", "96"}, 1, "mehr als 501 Punkte"},
        {{"--from", "8000", "--to", "4000"}, 2, "--from lies above --to"},
        {{"--to", "45000"}, 1, "Die Endfrequenz 45000 Hz liegt über der Grenze von 43200 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        std::vector<std::string> args = rig.Sweep({"calibrate", "speaker", table});
        // A later option of the same name wins: the case's value replaces the rig's.
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        auto run = rig.Kmx(args);
        const std::string said = run->AllOutput(30000);
        EXPECT_EQ(run->Wait(), c.Exit) << said;
        EXPECT_NE(said.find(c.Says), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(table));
    }
    EXPECT_EQ(rig.Model->End(SIGTERM), 0);
    EXPECT_EQ(testing::ReadBytes(played), "0\n");
}

}  // namespace
}  // namespace kmx::calibration
