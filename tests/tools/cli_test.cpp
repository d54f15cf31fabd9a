// Runs the built kmx binary as a script would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "files/parameter_file.h"
#include "support/file_fixtures.h"
#include "support/v_map.h"

namespace kmx {
namespace {

// Status holds kmx's exit code, or -1 when the shell did not exit normally. Out and Err hold what
// kmx wrote to standard output and standard error.
struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Wraps arg in single quotes for sh and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s'. The shell then passes spaces and other special characters
// through unchanged.
std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs kmx with the arguments in `dir`; `prefix` is shell text put before the command (limits).
Outcome Kmx(const testing::TempDir& dir, const std::vector<std::string>& args,
            const std::string& prefix = "") {
    // The cd makes relative file names in the arguments resolve inside dir. The prefix goes before
    // the binary in the same shell, so limits such as ulimit apply to kmx.
    std::string command = "cd " + Quoted(dir.Path("")) + " && " + prefix + " " + Quoted(KMX_CLI);
    for (const auto& a : args) command += " " + Quoted(a);
    // Output is captured in the files .out and .err inside dir rather than through a pipe, and is
    // read back after the command ends.
    command += " >" + Quoted(dir.Path(".out")) + " 2>" + Quoted(dir.Path(".err"));
    // The whole command line is quoted once more and passed to sh -c, so the cd, the prefix and
    // the redirections all run in one child shell. std::system returns a wait status, which is
    // decoded below.
    const int raw = std::system(("sh -c " + Quoted(command)).c_str());
    Outcome run;
    // If kmx was ended by a signal, WIFEXITED is false and Status stays -1, so no test that
    // expects 0, 1 or 2 can pass.
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = testing::ReadBytes(dir.Path(".out"));
    run.Err = testing::ReadBytes(dir.Path(".err"));
    // The capture files are removed so that later dir.Files() checks see only the files kmx itself
    // left behind.
    std::filesystem::remove(dir.Path(".out"));
    std::filesystem::remove(dir.Path(".err"));
    return run;
}

// The exact first line a parameter file needs. bad.KMX below differs from it only in letter case
// and is refused.
const std::string kHeader = "Kalomedrix Parameterfile v1.0\r\n";

TEST(KmxTool, HelpListsEveryCommand) {
    testing::TempDir dir;
    Outcome run = Kmx(dir, {"--help"});
    EXPECT_EQ(run.Status, 0);
    for (const char* usage : {"kmx plan [--duration] FILE.KMX", "kmx resave FILE.KMX OUT.KMX",
                              "kmx export matlab|text|spike2|csv|nwb FILE.KMX OUT [--sum] [--sort]",
                              "kmx analyze FILE.KMX [--criterion-sd K] [--floor N]",
                              "kmx calibration FILE.CAL FREQ_HZ..."})
        EXPECT_NE(run.Out.find(usage), std::string::npos) << usage;
    // Help for a single command also exits with status 0.
    EXPECT_EQ(Kmx(dir, {"plan", "--help"}).Status, 0);
}

// Usage errors exit with status 2. The cases are: no command, an unknown command, a missing file,
// an unknown option, an unknown export format, --sum with matlab, calibration without a frequency,
// and a frequency that is not a number.
TEST(KmxTool, WrongCommandLinesExitWithTwoAndTheUsage) {
    testing::TempDir dir;
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"frobnicate"},
        {"plan"},
        {"plan", "--fast", "a.KMX"},
        {"export", "excel", "a.KMX", "b"},
        {"export", "matlab", "a.KMX", "b", "--sum"},
        {"calibration", "a.CAL"},
        {"calibration", "a.CAL", "1kHz"},
    };
    for (const auto& args : lines) {
        Outcome run = Kmx(dir, args);
        EXPECT_EQ(run.Status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(run.Err.empty());
    }
}

// File errors exit with status 1 and print a German message on standard error. A resave whose
// input is invalid writes no output file.
TEST(KmxTool, MissingOrInvalidFilesExitWithOneAndTheMessageOnStandardError) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("bad.KMX"), "kalomedrix parameterfile v1.0\r\n");
    Outcome missing = Kmx(dir, {"plan", "fehlt.KMX"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "Achtung: Konnte Datei fehlt.KMX nicht finden!\n");
    Outcome bad = Kmx(dir, {"resave", "bad.KMX", "out.KMX"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(bad.Err, "Achtung: Parameterfile hat ungültiges Format!\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.KMX")));
    Outcome cal = Kmx(dir, {"calibration", "fehlt.CAL", "1000"});
    EXPECT_EQ(cal.Status, 1);
    EXPECT_EQ(cal.Err, "Achtung: Kann fehlt.CAL Kalibrierung nicht öffnen!\n");
}

TEST(KmxTool, UnknownLinesAreReportedButTheFileStillCounts) {
    testing::TempDir dir;
    // The unknown line comes before XStop, yet XStop is still applied: a line kmx cannot read is
    // reported and skipped, and it does not stop reading.
    testing::WriteBytes(dir.Path("a.KMX"), kHeader + "Farbe rot\r\nXStop 5000000\r\n");
    Outcome run = Kmx(dir, {"plan", "a.KMX"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "Achtung: Kann Farbe rot nicht interpretieren!\n");
    // With XStop set to 5000000, the defaults leave one frequency and two levels, printed as "X;Y"
    // per line.
    EXPECT_EQ(run.Out, "5000000;5000\n5000000;10000\n");
}

TEST(KmxTool, PlanPrintsThePointsInTheOrderOfTheFirstRun) {
    testing::TempDir dir;
    // Read over the defaults, as "Default.KMX" at start-up: only XStop and the option differ.
    testing::WriteBytes(dir.Path("ordered.KMX"), kHeader + "XStop 20000000\r\n");
    testing::WriteBytes(dir.Path("random.KMX"), kHeader + "XStop 20000000\r\nZufallBox Yes\r\n");
    EXPECT_EQ(Kmx(dir, {"plan", "ordered.KMX"}).Out,
              "5000000;5000\n5000000;10000\n10000000;5000\n10000000;10000\n"
              "15000000;5000\n15000000;10000\n20000000;5000\n20000000;10000\n");
    // The random source starts as after a program start: the same order every time.
    const std::string shuffled =
        "5000000;5000\n5000000;10000\n20000000;10000\n10000000;10000\n"
        "15000000;5000\n20000000;5000\n10000000;5000\n15000000;10000\n";
    // The same shuffled order in two separate processes shows that the random source starts from
    // the same state each time kmx starts.
    EXPECT_EQ(Kmx(dir, {"plan", "random.KMX"}).Out, shuffled);
    EXPECT_EQ(Kmx(dir, {"plan", "random.KMX"}).Out, shuffled);
}

TEST(KmxTool, PlanDurationPrintsTheLabelText) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("a.KMX"), kHeader + "AnzWieder 10\r\nMess1Dauer 6000\r\n");
    Outcome run = Kmx(dir, {"plan", "--duration", "a.KMX"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "40 min\n");  // 10 x 40 points x 6 s
    // A step of 1 makes the plan far too large. --duration then prints "zu groß" as its text,
    // while plan refuses with status 1 and prints nothing on standard output.
    testing::WriteBytes(dir.Path("huge.KMX"), kHeader + "XStep 1\r\nYStep 1\r\n");
    EXPECT_EQ(Kmx(dir, {"plan", "--duration", "huge.KMX"}).Out, "zu groß\n");
    Outcome refused = Kmx(dir, {"plan", "huge.KMX"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_NE(refused.Err.find("Achtung: Der Messplan ist zu groß"), std::string::npos);
}

// Two processes run the same parameter file and must write byte-identical results, so the
// simulated measurement cannot depend on time or on the process.
TEST(KmxTool, ASimulatedRunGivesTheSameResultFileInEveryProcess) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("defaults.KMX"), kHeader);
    Outcome first = Kmx(dir, {"run", "defaults.KMX", "--out", "first.KMX"});
    Outcome second = Kmx(dir, {"run", "defaults.KMX", "--out", "second.KMX"});
    EXPECT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(second.Status, 0) << second.Err;
    // Progress goes to standard error. The default plan has 40 points, and the 40/40 shows the run
    // reached its last point.
    EXPECT_NE(first.Err.find("Messung: 40/40"), std::string::npos) << first.Err;
    const std::string result = testing::ReadBytes(dir.Path("first.KMX"));
    EXPECT_EQ(result, testing::ReadBytes(dir.Path("second.KMX")));
    // The result records one completed repetition, and MAnzWieder is written directly before
    // Mess1Dauer.
    EXPECT_NE(result.find("MAnzWieder 1\r\nMess1Dauer"), std::string::npos);
    EXPECT_NE(result.find("ErgList 1\r\n15,5;\r\n"), std::string::npos);  // the first draws

    // AnzWieder 11 is refused before the run starts, so no result file is created.
    testing::WriteBytes(dir.Path("bad.KMX"), kHeader + "AnzWieder 11\r\n");
    Outcome refused = Kmx(dir, {"run", "bad.KMX", "--out", "bad-result.KMX"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("Achtung: Bitte Wert bei Wiederholungen"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("bad-result.KMX")));
    EXPECT_EQ(Kmx(dir, {"run", "defaults.KMX"}).Status, 2);  // no --out
}

TEST(KmxTool, ResaveWritesTheFileAgainWithCrLf) {
    testing::TempDir dir;
    Outcome same = Kmx(dir, {"resave", testing::DataPath("full_state.KMX"), "copy.KMX"});
    EXPECT_EQ(same.Status, 0);
    EXPECT_EQ(same.Err, "");
    // SameText is used for the comparison rather than exact byte equality.
    EXPECT_TRUE(testing::SameText(testing::ReadBytes(testing::DataPath("full_state.KMX")),
                                  testing::ReadBytes(dir.Path("copy.KMX"))));
    // LF line ends in, CR LF out; a file given in place is replaced.
    testing::WriteBytes(dir.Path("lf.KMX"),
                        testing::ReadBytes(testing::DataPath("lf_line_ends.KMX")));
    EXPECT_EQ(Kmx(dir, {"resave", "lf.KMX", "lf.KMX"}).Status, 0);
    const std::string out = testing::ReadBytes(dir.Path("lf.KMX"));
    // rfind with position 0 matches only at the start, so this checks that the file begins with
    // the header followed by XStart 7, each line ending in CR LF.
    EXPECT_EQ(out.rfind(kHeader + "XStart 7\r\n", 0), 0u);
    // Equal counts of LF and CR are what a file gives when every line ends with CR LF.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(out.begin(), out.end(), '\r'));
}

TEST(KmxTool, ExportsMatchTheGoldenFiles) {
    testing::TempDir dir;
    const std::string in = testing::DataPath("full_state.KMX");
    struct Case {
        std::vector<std::string> Args;
        std::string Golden;
    };
    // The --sum and --sort flags are accepted both before and after the file names.
    const Case cases[] = {
        {{"export", "text", in, "a.txt"}, "full_state_per_repetition.txt"},
        {{"export", "text", in, "a.txt", "--sort"}, "full_state_per_repetition_sorted.txt"},
        {{"export", "text", "--sum", in, "a.txt"}, "full_state_summed.txt"},
        {{"export", "text", in, "a.txt", "--sum", "--sort"}, "full_state_summed_sorted.txt"},
        {{"export", "spike2", in, "a.txt"}, "full_state.spk"},
    };
    for (const auto& c : cases) {
        // An existing a.txt is filled with other text first, so each case also checks that an
        // export overwrites its target.
        testing::WriteBytes(dir.Path("a.txt"), "an old export, replaced without a question");
        Outcome run = Kmx(dir, c.Args);
        EXPECT_EQ(run.Status, 0) << c.Golden;
        EXPECT_EQ(run.Err, "") << c.Golden;
        EXPECT_TRUE(testing::SameText(testing::ReadBytes(testing::DataPath(c.Golden)),
                                      testing::ReadBytes(dir.Path("a.txt"))))
            << c.Golden;
    }

    // The Matlab file names the full path it was written to.
    EXPECT_EQ(Kmx(dir, {"export", "matlab", in, "Daten.mtx"}).Status, 0);
    std::string golden = testing::ReadBytes(testing::DataPath("full_state.mtx"));
    // canonical resolves the temporary directory to the absolute path kmx writes, so the golden
    // file's first line can be rewritten to match.
    const std::string full = (std::filesystem::canonical(dir.Path("")) / "Daten.mtx").string();
    // Everything before the first CR LF of the golden file, which is its first line, is replaced
    // by neuron= and the full output path.
    golden.replace(0, golden.find("\r\n"), "neuron=" + full);
    EXPECT_TRUE(testing::SameText(golden, testing::ReadBytes(dir.Path("Daten.mtx"))));
}

TEST(KmxTool, CalibrationPrintsTheCorrectionPerFrequency) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("a.CAL"), "500/2.00\r\n2000/5.00\r\n");
    Outcome run = Kmx(dir, {"calibration", "a.CAL", "1000", "100", "50000", "1250.5"});
    EXPECT_EQ(run.Status, 0);
    // The expected values fit linear interpolation in Hz between 500/2 and 2000/5, held at the end
    // values outside that range. For example, 1000 Hz gives 2 + 3·500/1500 = 3, 1250.5 Hz gives 2
    // + 3·750.5/1500 = 3.501, and 100 Hz and 50000 Hz give 2 and 5.
    EXPECT_EQ(run.Out, "3\n2\n5\n3.501\n");
}

// A real write failure from the kernel: with the file size limited, writing the new file fails
// with EFBIG part-way. The old file must stay as it was and no temporary file may remain.
TEST(KmxTool, AWriteThatFailsPartWayKeepsTheOldFile) {
    testing::TempDir dir;
    const std::string old = kHeader + "XStart 7\r\n";
    testing::WriteBytes(dir.Path("out.KMX"), old);
    // One block of 512 bytes: less than full_state.KMX, more than the old file.
    Outcome run = Kmx(dir, {"resave", testing::DataPath("full_state.KMX"), "out.KMX"},
                      "trap '' XFSZ; ulimit -f 1;");
    // With SIGXFSZ ignored through trap, exceeding the size limit makes the write return an error,
    // which kmx reports with status 1, instead of a signal ending the process.
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "Achtung: Kann out.KMX nicht speichern: Schreiben fehlgeschlagen (File too "
              "large)! Die vorhandene Datei bleibt unverändert.\n");
    EXPECT_EQ(testing::ReadBytes(dir.Path("out.KMX")), old);
    // Only out.KMX is left: the new content was not written over it directly, and no other file
    // remains.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.KMX"});
}

// Seven unreadable lines: the first five are printed one by one, and the remaining two are summed
// up in one closing line. The file is still read and saved, with status 0.
TEST(KmxTool, ADamagedFileShowsFiveLinesAndTheCountOfTheRest) {
    testing::TempDir dir;
    std::string text = kHeader;
    std::string expected;
    for (int i = 1; i <= 7; ++i) {
        text += "Farbe" + std::to_string(i) + "\r\n";
        if (i <= 5)
            expected += "Achtung: Kann Farbe" + std::to_string(i) + " nicht interpretieren!\n";
    }
    testing::WriteBytes(dir.Path("a.KMX"), text + "XStart 7\r\n");
    Outcome run = Kmx(dir, {"resave", "a.KMX", "b.KMX"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err,
              expected + "Achtung: Weitere 2 Zeilen konnten nicht interpretiert werden!\n");
    EXPECT_NE(testing::ReadBytes(dir.Path("b.KMX")).find("XStart 7\r\n"), std::string::npos);
}

// A V-shaped frequency/level map: 1, 2, 4, 8 and 16 kHz against 0 to 50 dB, thresholds 40, 30,
// 10, 30 and 40 dB; above threshold 5 spikes, below none.
std::string VMapFile() {
    // The lists from VMapLists written out as the text of a parameter file.
    return files::ParameterFileText(testing::VMapLists());
}

TEST(KmxTool, AnalyzePrintsTheTuningInEachFormat) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("v.KMX"), VMapFile());
    const Outcome text = Kmx(dir, {"analyze", "v.KMX"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    // CF is 4000 Hz, the frequency with the lowest threshold (10 dB). 2828.4 and 5656.9 Hz are the
    // geometric midpoints between 2 and 4 kHz and between 4 and 8 kHz, where thresholds falling
    // from 30 to 10 dB linearly over log frequency reach 20 dB, that is 10 dB above the minimum.
    // Q10 = 4000 / (5656.9 − 2828.4) ≈ 1.41.
    for (const char* line : {"CF: 4000 Hz\n", "Minimale Schwelle: 10 dB\n",
                             "Q10: 1.41 (2828.4 .. 5656.9 Hz)\n", "  16000 Hz: 40 dB\n"})
        EXPECT_NE(text.Out.find(line), std::string::npos) << line << text.Out;
    const Outcome json = Kmx(dir, {"analyze", "v.KMX", "--format", "json"});
    EXPECT_EQ(json.Status, 0);
    EXPECT_NE(json.Out.find("\"cf_Hz\": {\"value\": 4000, \"reason\": null}"), std::string::npos)
        << json.Out;
    // The --format=csv spelling is accepted as well. A floor of 6 lies above the 5 spikes the map
    // ever gives, so no point counts as a response.
    const Outcome csv = Kmx(dir, {"analyze", "v.KMX", "--format=csv", "--floor", "6"});
    EXPECT_EQ(csv.Status, 0);
    // With a floor of 6 spikes nothing responds.
    EXPECT_EQ(csv.Out.rfind("quantity,frequency_Hz,level_dB,value,note\ncf,,,,keine Antwort", 0),
              0u)
        << csv.Out;

    // The extra YWasBinIch line makes the file no longer a frequency/level map, so analyze refuses
    // it with status 1 and prints nothing on standard output.
    testing::WriteBytes(dir.Path("t.KMX"), VMapFile() + "YWasBinIch 4\r\n");
    const Outcome refused = Kmx(dir, {"analyze", "t.KMX"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_NE(refused.Err.find("Keine Frequenz/Pegel-Karte"), std::string::npos) << refused.Err;
    // Each of these is a usage error with status 2: a negative floor, --criterion-sd without a
    // value, an unknown format, no file, and --sum, which analyze does not take.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyze", "v.KMX", "--floor", "-1"},
          {"analyze", "v.KMX", "--criterion-sd"},
          {"analyze", "v.KMX", "--format", "xml"},
          {"analyze"},
          {"analyze", "v.KMX", "--sum"}})
        EXPECT_EQ(Kmx(dir, args).Status, 2) << args.back();
}

// The report is for people and follows --lang, as kmx's messages do; JSON and CSV are for
// scripts and stay the same in every language.
TEST(KmxTool, AnalyzeReportsInTheChosenLanguage) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("v.KMX"), VMapFile());
    // MessList is filled level by level, five frequencies per level, so the first 10 entries are
    // the 0 and 10 dB rows of all five frequencies.
    engine::Workspace small = testing::VMapLists();  // two levels only
    small.MessList.resize(10);
    small.ErgList[1].resize(10);
    testing::WriteBytes(dir.Path("small.KMX"), files::ParameterFileText(small));

    const struct {
        const char* Language;
        std::string Report;        // of the V map
        std::string Undetermined;  // a figure the map cannot give
        std::string Refusal;       // of a map too small
    } cases[] = {
        {"de",
         "Karte: 5 Frequenzen (1000 .. 16000 Hz) x 6 Pegel (0 .. 50 dB), 1 Wiederholungen\n"
         "Fehlgeschlagen (X): 0 Antworten, ohne Daten: 0 Punkte\n"
         "Spontanaktivität (0 dB): 0.00 +- 0.00 Spikes, Kriterium: 1.00 Spikes\n"
         "CF: 4000 Hz\n"
         "Minimale Schwelle: 10 dB\n"
         "Q10: 1.41 (2828.4 .. 5656.9 Hz)\n",
         "CF: nicht bestimmbar (keine Antwort über dem Kriterium)\n",
         "kmx: small.KMX: Die Karte hat weniger als 3 x 3 gemessene Punkte.\n"},
        {"en",
         "Map: 5 frequencies (1000 .. 16000 Hz) x 6 levels (0 .. 50 dB), repetitions: 1\n"
         "Failed responses (X): 0, points without data: 0\n"
         "Spontaneous activity (0 dB): 0.00 +- 0.00 spikes, criterion: 1.00 spikes\n"
         "CF: 4000 Hz\n"
         "Minimum threshold: 10 dB\n"
         "Q10: 1.41 (2828.4 .. 5656.9 Hz)\n",
         "CF: not determinable (no response above the criterion)\n",
         "kmx: small.KMX: The map has fewer than 3 x 3 measured points.\n"},
    };
    // JSON and CSV are produced once without --lang and then compared with the output for each
    // language.
    const Outcome json = Kmx(dir, {"analyze", "v.KMX", "--format", "json"});
    const Outcome csv = Kmx(dir, {"analyze", "v.KMX", "--format", "csv", "--floor", "6"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        const Outcome text = Kmx(dir, {"--lang", c.Language, "analyze", "v.KMX"});
        EXPECT_EQ(text.Status, 0) << text.Err;
        // The report must begin with exactly these lines. Later lines are checked separately.
        EXPECT_EQ(text.Out.rfind(c.Report, 0), 0u) << text.Out;
        // With a floor of 6 nothing responds, so CF has to be reported as not determinable.
        const Outcome none = Kmx(dir, {"--lang", c.Language, "analyze", "v.KMX", "--floor", "6"});
        EXPECT_NE(none.Out.find(c.Undetermined), std::string::npos) << none.Out;
        const Outcome refused = Kmx(dir, {"--lang", c.Language, "analyze", "small.KMX"});
        EXPECT_EQ(refused.Status, 1);
        EXPECT_EQ(refused.Out, "");
        EXPECT_EQ(refused.Err, c.Refusal);

        EXPECT_EQ(Kmx(dir, {"--lang", c.Language, "analyze", "v.KMX", "--format", "json"}).Out,
                  json.Out);
        EXPECT_EQ(
            Kmx(dir, {"--lang", c.Language, "analyze", "v.KMX", "--format", "csv", "--floor", "6"})
                .Out,
            csv.Out);
    }
    // Every line of the English report, the rows too, is English.
    const Outcome english = Kmx(dir, {"--lang", "en", "analyze", "v.KMX"});
    // None of these German words may appear anywhere in the English report, including its
    // per-frequency and per-level rows.
    for (const char* german : {"Karte", "Pegel", "Schwelle", "Spikes", "Beste", "bestimmbar"})
        EXPECT_EQ(english.Out.find(german), std::string::npos) << german << english.Out;
    EXPECT_NE(english.Out.find("Threshold per frequency:\n  1000 Hz: 40 dB\n"), std::string::npos)
        << english.Out;
    EXPECT_NE(english.Out.find("Best frequency per level:\n  0 dB: -\n"), std::string::npos)
        << english.Out;
}

TEST(KmxTool, ExportCsvWritesEveryPoint) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("v.KMX"), VMapFile());
    EXPECT_EQ(Kmx(dir, {"export", "csv", "v.KMX", "v.csv"}).Status, 0);
    const std::string table = testing::ReadBytes(dir.Path("v.csv"));
    // A header, then one row per point. Point 0 (1000 Hz, 0 dB) is below threshold, so its time
    // field is empty and its count is 0.
    EXPECT_EQ(
        table.rfind("point,x_Hz,y_dB,repetition,time_ms,count,status\r\n0,1000,0,1,,0,\r\n", 0),
        0u);
    // Point 29 is the last one, 16000 Hz at 50 dB. Its ErgList entry "20,5;" becomes time 20 and
    // count 5.
    EXPECT_NE(table.find("\r\n29,16000,50,1,20,5,\r\n"), std::string::npos);
    // 31 line ends: the header plus 5 frequencies × 6 levels × 1 repetition.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 31);
}

TEST(KmxTool, RunRemovesItsJournalOnceSavedAndRecoverRefusesWhatHoldsNoRun) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("defaults.KMX"), kHeader);
    EXPECT_EQ(Kmx(dir, {"run", "defaults.KMX", "--out", "result.KMX"}).Status, 0);
    // Only the input and the result remain, so the run deleted its journal after saving.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"defaults.KMX", "result.KMX"}));

    // A valid journal header followed by a few bytes that hold no complete measurement.
    testing::WriteBytes(dir.Path("torn.journal"), "Kalomedrix Messjournal v1.0\r\n0123");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } cases[] = {
        {{"recover", "missing.journal", "out.KMX"},
         1,
         "Achtung: Konnte Datei missing.journal nicht finden!\n"},
        {{"recover", "torn.journal", "out.KMX"},
         1,
         "Achtung: Das Messjournal torn.journal enthält keine vollständige Messung.\n"},
        {{"recover", "torn.journal"},
         2,
         "kmx: recover takes a journal and OUT.KMX\nUsage: kmx recover JOURNAL OUT.KMX\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = Kmx(dir, c.Args);
        // Each case reports its status and message, and the checks after the loop show that none
        // of them wrote out.KMX.
        EXPECT_EQ(run.Status, c.Status) << c.Args[1];
        EXPECT_EQ(run.Err, c.Err);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.KMX")));
}

}  // namespace
}  // namespace kmx
