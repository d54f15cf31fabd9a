/*
 * Tests the parameter file, in which every key is one line after ParameterFileHeader with CRLF
 * line ends. ParameterFileText writes a Workspace, and LoadParameterFile or LoadParameterLines
 * read it back by giving each line to InterpretParameterLine. List keys pull their entries from
 * the same TextLineSource until EndList. Golden files fix the byte layout, and round trips check
 * that load then save reproduces it exactly. Saving goes through SaveParameterFile, whose
 * overwrite query can also rename the target, and WriteParameterFile, which must keep the old file
 * when writing fails. A refused header leaves the workspace as it was, while unknown lines are
 * reported and skipped.
 */
#include "files/parameter_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/posix_file_ops.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using engine::DisplayMode;
using engine::ParamIndex;
using engine::Workspace;
using testing::ScriptedPrompts;

// Every key away from its default: a comment with blanks, commas, a tab and UTF-8, axis captions
// with commas, numbers in every notation, empty responses, failed points ("X"), a stopped third
// repetition and an old list beyond MAnzWieder.
Workspace FullState() {
    // The fractional steps, negative start and large and small exponents check that the writer's
    // number format reads back to the same double.
    Workspace ws;
    ws.XStart = 2000000;
    ws.XStep = 1500000.5;
    ws.XStop = 8000000;
    ws.XWasBinIch = 0;
    ws.XSinusNum = 1;
    ws.XAchsenString = "Frequenz Sinus 2 / in Hz";
    ws.YStart = 20000;
    ws.YStep = 2500;
    ws.YStop = 30000;
    ws.YWasBinIch = 1;
    ws.YSinusNum = 0;
    ws.YAchsenString = "Pegel, links / in dB";
    ws.Params.Value = {2000000, 8000000, 30000, 95000, 5, 0.2, 2.5, 10, 100, 50, 2.5, 10, 500, 0};
    ws.Params.MessWin1 = 5;
    ws.Params.MessWin2 = 8;
    ws.WiederholText = "3";
    ws.MXStart = 2000000;
    ws.MXStep = 1500000.5;
    ws.MXStop = 8000000;
    ws.MYStart = -10;
    ws.MYStep = 1.5e-5;
    ws.MYStop = 1.5e20;  // the zeros of an exponent are no fraction
    ws.MParams = ws.Params;
    // MParams differs from Params in one value for sine 1, so a reader that copied one block into
    // the other would fail the comparison.
    ws.MParams.Value[ParamIndex(engine::T4Pause, 1)] = 0.125;
    ws.MParams.MessWin1 = 7;
    ws.MParams.MessWin2 = 0;
    ws.MAnzWieder = 3;
    ws.Mess1Dauer = 620;
    ws.LogSkal = 2.5;
    ws.Comment = "Ratte 3, links  Zelle\t7 \xc3\xbc";
    ws.MLogStimulus = true;
    ws.YAchsenSpiegel = true;
    ws.YAchsenDelta = -1500;
    ws.OnlineShow = true;
    ws.CalibUse = true;
    ws.ZufallBox = false;
    ws.Display = DisplayMode::Table;
    ws.LogStimulusBox = false;
    ws.xAchse = true;
    ws.MessList = {"2000000;20000", "2000000;22500", "3500000.5;20000", "3500000.5;22500"};
    // Lists 1 to 3 belong to the three repetitions. List 7 lies beyond MAnzWieder and must still
    // be written and read back.
    ws.ErgList[1] = {"12,1;250,2;", "", "X", "40,3;41,1;"};
    ws.ErgList[2] = {"5,1;", "7,2;9,1;", "", "X"};
    ws.ErgList[3] = {"100,1;", ""};
    ws.ErgList[7] = {"1,1;"};
    // The maxima are derived from the lists, so they are recomputed here to match what a load will
    // compute.
    engine::RecomputeMaxima(ws);
    return ws;
}

// Everything the file stores, compared field by field.
void ExpectSameStoredState(const Workspace& a, const Workspace& b) {
    EXPECT_EQ(a.XStart, b.XStart);
    EXPECT_EQ(a.XStep, b.XStep);
    EXPECT_EQ(a.XStop, b.XStop);
    EXPECT_EQ(a.XWasBinIch, b.XWasBinIch);
    EXPECT_EQ(a.XSinusNum, b.XSinusNum);
    EXPECT_EQ(a.XAchsenString, b.XAchsenString);
    EXPECT_EQ(a.YStart, b.YStart);
    EXPECT_EQ(a.YStep, b.YStep);
    EXPECT_EQ(a.YStop, b.YStop);
    EXPECT_EQ(a.YWasBinIch, b.YWasBinIch);
    EXPECT_EQ(a.YSinusNum, b.YSinusNum);
    EXPECT_EQ(a.YAchsenString, b.YAchsenString);
    EXPECT_EQ(a.Params, b.Params);
    EXPECT_EQ(a.WiederholText, b.WiederholText);
    EXPECT_EQ(a.MXStart, b.MXStart);
    EXPECT_EQ(a.MXStep, b.MXStep);
    EXPECT_EQ(a.MXStop, b.MXStop);
    EXPECT_EQ(a.MYStart, b.MYStart);
    EXPECT_EQ(a.MYStep, b.MYStep);
    EXPECT_EQ(a.MYStop, b.MYStop);
    EXPECT_EQ(a.MParams, b.MParams);
    EXPECT_EQ(a.MAnzWieder, b.MAnzWieder);
    EXPECT_EQ(a.Mess1Dauer, b.Mess1Dauer);
    EXPECT_EQ(a.LogSkal, b.LogSkal);
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(a.MLogStimulus, b.MLogStimulus);
    EXPECT_EQ(a.YAchsenSpiegel, b.YAchsenSpiegel);
    EXPECT_EQ(a.YAchsenDelta, b.YAchsenDelta);
    EXPECT_EQ(a.OnlineShow, b.OnlineShow);
    EXPECT_EQ(a.CalibUse, b.CalibUse);
    EXPECT_EQ(a.ZufallBox, b.ZufallBox);
    EXPECT_EQ(a.Display, b.Display);
    EXPECT_EQ(a.LogStimulusBox, b.LogStimulusBox);
    EXPECT_EQ(a.xAchse, b.xAchse);
    EXPECT_EQ(a.MessList, b.MessList);
    EXPECT_EQ(a.ErgList, b.ErgList);
    // The maxima are compared as well, which checks that loading recomputes them from the lists
    // read.
    EXPECT_EQ(a.MaxSpikeCount, b.MaxSpikeCount);
    EXPECT_EQ(a.MaxSpikeSum, b.MaxSpikeSum);
}

// Runs the loader on text in memory, header check included, without creating a file.
LoadOutcome LoadText(Workspace& ws, const std::string& text, Prompts& prompts) {
    TextLineSource source(text);
    return LoadParameterLines(ws, source, prompts);
}

std::string Header() {
    // The header ends in CRLF, just as in written files.
    return std::string(ParameterFileHeader) + "\r\n";
}

TEST(ParameterFile, WritesEveryKeyInTheOrderOtherProgramsRelyOn) {
    const Workspace ws = FullState();
    EXPECT_EQ(ws.MaxSpikeCount, 4);
    EXPECT_EQ(ws.MaxSpikeSum, 5);
    // The golden file fixes the order and spelling of every key, not only the values.
    EXPECT_TRUE(testing::MatchesGolden("full_state.KMX", ParameterFileText(ws)));
}

TEST(ParameterFile, ReadsBackEveryValueItWrote) {
    Workspace loaded;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadParameterFile(loaded, testing::DataPath("full_state.KMX"), prompts),
              LoadOutcome::Loaded);
    // Reading the golden file must give exactly FullState, so writer and reader are each checked
    // against the same bytes.
    ExpectSameStoredState(loaded, FullState());
}

TEST(ParameterFile, SaveLoadSaveGivesIdenticalBytes) {
    testing::TempDir dir;
    ScriptedPrompts prompts;
    platform::PosixFileOps ops;
    ASSERT_TRUE(WriteParameterFile(FullState(), dir.Path("a.KMX"), prompts, ops));
    Workspace loaded;
    ASSERT_EQ(LoadParameterFile(loaded, dir.Path("a.KMX"), prompts), LoadOutcome::Loaded);
    ASSERT_TRUE(WriteParameterFile(loaded, dir.Path("b.KMX"), prompts, ops));
    // Both save-load-save equality and equality with the golden file must hold.
    EXPECT_TRUE(testing::SameText(testing::ReadBytes(dir.Path("a.KMX")),
                                  testing::ReadBytes(dir.Path("b.KMX"))));
    EXPECT_TRUE(testing::SameText(testing::ReadBytes(testing::DataPath("full_state.KMX")),
                                  testing::ReadBytes(dir.Path("b.KMX"))));
}

TEST(ParameterFile, DefaultStateMatchesItsGolden) {
    Workspace ws;
    EXPECT_TRUE(testing::MatchesGolden("default_state.KMX", ParameterFileText(ws)));
}

TEST(ParameterFile, ReadsFilesWithLfLineEnds) {
    Workspace ws;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadParameterFile(ws, testing::DataPath("lf_line_ends.KMX"), prompts),
              LoadOutcome::Loaded);
    // A file with LF-only line ends reads the same values, lists included.
    EXPECT_EQ(ws.XStart, 7.0);
    EXPECT_EQ(ws.Comment, "ohne CR");
    EXPECT_EQ(ws.MessList, (std::vector<std::string>{"7;5000"}));
    EXPECT_EQ(ws.ErgList[1], (std::vector<std::string>{"3,1;"}));
}

// One line each, applied to a default workspace; the check names the field it shows.
TEST(InterpretParameterLine, ReadsEachKindOfValue) {
    struct Case {
        std::string Line;
        std::function<bool(const Workspace&)> Holds;
    };
    // Keys match in any case. A missing value reads as 0, and text after the first number is
    // ignored. Numbers that are not finite or do not fit give 0. Integer fields round half to even
    // and clamp to 32 bits, MAnzWieder clamps to 0..10, a flag is true only for YES in any case,
    // and each text takes everything after the first blank.
    const Case cases[] = {
        {"xstart 7", [](const Workspace& w) { return w.XStart == 7; }},
        {"XStart", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart ", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart 7 and more", [](const Workspace& w) { return w.XStart == 7; }},
        {"XStart 7 ", [](const Workspace& w) { return w.XStart == 7; }},
        {"XStart 1.5E-5", [](const Workspace& w) { return w.XStart == 1.5e-5; }},
        {"XStart 1e20", [](const Workspace& w) { return w.XStart == 1e20; }},
        {"XStart +5", [](const Workspace& w) { return w.XStart == 5; }},
        {"XStart -0.25", [](const Workspace& w) { return w.XStart == -0.25; }},
        // malformed numbers: the leading number counts, otherwise 0; never NaN or infinite
        {"XStart 1.2.3", [](const Workspace& w) { return w.XStart == 1.2; }},
        {"XStart 12abc", [](const Workspace& w) { return w.XStart == 12; }},
        {"XStart abc", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart 3,5", [](const Workspace& w) { return w.XStart == 3; }},
        {"XStart NAN", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart -INF", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart 1e999", [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart " + std::string(5000, '9'), [](const Workspace& w) { return w.XStart == 0; }},
        {"XStart 0x10", [](const Workspace& w) { return w.XStart == 0; }},
        // integers: rounded half to even, kept within 32 bits
        {"XWasBinIch 2.5", [](const Workspace& w) { return w.XWasBinIch == 2; }},
        {"XWasBinIch 3.5", [](const Workspace& w) { return w.XWasBinIch == 4; }},
        {"XSinusNum -1", [](const Workspace& w) { return w.XSinusNum == -1; }},
        {"MessWin1 1e300", [](const Workspace& w) { return w.Params.MessWin1 == INT32_MAX; }},
        {"MMessWin2 -1e300", [](const Workspace& w) { return w.MParams.MessWin2 == INT32_MIN; }},
        {"YAchsenDelta -1500", [](const Workspace& w) { return w.YAchsenDelta == -1500; }},
        {"Mess1Dauer 1020.5", [](const Workspace& w) { return w.Mess1Dauer == 1020; }},
        {"Mess1Dauer 1021.5", [](const Workspace& w) { return w.Mess1Dauer == 1022; }},
        // MAnzWieder stays within the ten result lists
        {"MAnzWieder 7", [](const Workspace& w) { return w.MAnzWieder == 7; }},
        {"MAnzWieder 11", [](const Workspace& w) { return w.MAnzWieder == 10; }},
        {"MAnzWieder 1e300", [](const Workspace& w) { return w.MAnzWieder == 10; }},
        {"MAnzWieder -3", [](const Workspace& w) { return w.MAnzWieder == 0; }},
        // flags: exactly "YES" in any case
        {"MLogStimulus yes", [](const Workspace& w) { return w.MLogStimulus; }},
        {"MLogStimulus Y", [](const Workspace& w) { return !w.MLogStimulus; }},
        {"CalibUse YES ", [](const Workspace& w) { return !w.CalibUse; }},
        {"ZUFALLBOX yEs", [](const Workspace& w) { return w.ZufallBox; }},
        {"xAchse 3", [](const Workspace& w) { return w.xAchse; }},
        {"xAchse 1", [](const Workspace& w) { return !w.xAchse; }},
        {"xAchse", [](const Workspace& w) { return w.xAchse; }},
        // texts: everything after the first blank, case and blanks kept
        {"Kommentar Ratte 3, links",
         [](const Workspace& w) { return w.Comment == "Ratte 3, links"; }},
        {"Kommentar ", [](const Workspace& w) { return w.Comment.empty(); }},
        {"KOMMENTAR  zwei  Blanks ",
         [](const Workspace& w) { return w.Comment == " zwei  Blanks "; }},
        {"AnzWieder zwölf", [](const Workspace& w) { return w.WiederholText == "zwölf"; }},
        {"XAchsenString Zeit / ms",
         [](const Workspace& w) { return w.XAchsenString == "Zeit / ms"; }},
        {"YAchsenString \xe4\xf6\xfc",
         [](const Workspace& w) { return w.YAchsenString == "\xe4\xf6\xfc"; }},
        // display mode: all three buttons from each line
        {"DispMode Farben", [](const Workspace& w) { return w.Display == DisplayMode::Colours; }},
        {"DispMode TABELLE", [](const Workspace& w) { return w.Display == DisplayMode::Table; }},
        {"DispMode Linien", [](const Workspace& w) { return w.Display == DisplayMode::None; }},
        {"DispMode Balken ", [](const Workspace& w) { return w.Display == DisplayMode::None; }},
    };
    // Each case starts from a default workspace with an empty line source, so a key cannot read on
    // into other lines.
    for (const auto& c : cases) {
        Workspace ws;
        ScriptedPrompts prompts;
        TextLineSource rest("");
        // Every known key is accepted, even with a malformed value, which falls back as the checks
        // show.
        EXPECT_TRUE(InterpretParameterLine(ws, c.Line, rest, prompts)) << c.Line;
        EXPECT_TRUE(c.Holds(ws)) << c.Line;
    }
}

// ReadParamVector fills the seven values of one sine at ParamIndex(p, sine). Absent or malformed
// values become 0, values past the seventh are ignored, and two blanks in a row give an empty
// value of 0.
TEST(ReadParamVector, TakesSevenBlankSeparatedValuesInParameterOrder) {
    struct Case {
        std::string Text;
        std::array<double, 7> Values;
    };
    const Case cases[] = {
        {"1 2 3", {1, 2, 3, 0, 0, 0, 0}},
        {"1 2 3 4 5 6 7 ", {1, 2, 3, 4, 5, 6, 7}},
        {"1 2 3 4 5 6 7 8 9", {1, 2, 3, 4, 5, 6, 7}},
        {"1  2", {1, 0, 2, 0, 0, 0, 0}},  // two blanks: an empty value between them
        {"", {0, 0, 0, 0, 0, 0, 0}},
        {"x 1e999 nan 0.5", {0, 0, 0, 0.5, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Both sines are checked, each from defaults, so each case shows the other sine's seven
        // values untouched.
        for (int sine = 0; sine < 2; ++sine) {
            engine::TStimulusParams params = engine::DefaultParams();
            const engine::TStimulusParams before = params;
            ReadParamVector(c.Text, sine, params);
            for (int p = 0; p < 7; ++p) {
                EXPECT_EQ(params.Value[ParamIndex(p, sine)], c.Values[p]) << c.Text << " p" << p;
                EXPECT_EQ(params.Value[ParamIndex(p, 1 - sine)],
                          before.Value[ParamIndex(p, 1 - sine)]);
            }
        }
    }
}

TEST(InterpretParameterLine, UnknownKeysAreReportedWithTheWholeLine) {
    // The cases are an empty line, a known word with no key form, a key without its blank, a
    // leading blank and a misspelt list key. Each is reported with the line as it came and returns
    // false.
    const std::string lines[] = {"", "STARTMESSUNG", "XStart7", " XStart 7", "ErgListe 1"};
    for (const auto& line : lines) {
        Workspace ws;
        ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Kann " + line + " nicht interpretieren!");
        TextLineSource rest("");
        EXPECT_FALSE(InterpretParameterLine(ws, line, rest, prompts)) << line;
        // A refused line changes nothing, so XStart keeps its default.
        EXPECT_EQ(ws.XStart, Workspace{}.XStart);
    }
}

TEST(InterpretParameterLine, ListSectionsReadOnFromTheLineSource) {
    // The command file hands over its own open file: the section's lines come from there and
    // the lines after "EndList" are still the caller's.
    Workspace ws;
    ScriptedPrompts prompts;
    // Inside a list an empty line is an entry. The section ends at "endlist" in any case, and the
    // line after it is not consumed.
    TextLineSource commands("1;2\r\n\r\nX\r\nendlist\r\nXStart 9\r\n");
    ASSERT_TRUE(InterpretParameterLine(ws, "MessList", commands, prompts));
    EXPECT_EQ(ws.MessList, (std::vector<std::string>{"1;2", "", "X"}));
    std::string next;
    ASSERT_TRUE(commands.ReadLine(next));
    // The caller's next read returns the line after EndList, so the command file goes on where the
    // section ended.
    EXPECT_EQ(next, "XStart 9");
}

TEST(ReadListSection, ASectionCutOffByTheEndOfTheFileKeepsWhatItRead) {
    Workspace ws;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadParameterFile(ws, testing::DataPath("list_cut_at_end.KMX"), prompts),
              LoadOutcome::Loaded);
    // The lines read before the file ended are kept, and the load still counts as Loaded.
    EXPECT_EQ(ws.MessList, (std::vector<std::string>{"1;1", "2;1"}));
    EXPECT_EQ(ws.ErgList[1], (std::vector<std::string>{"5,2;", "", "6,1;"}));
    EXPECT_EQ(ws.MaxSpikeCount, 2);  // MAnzWieder 1
}

TEST(ReadListSection, ListNumbersOutsideOneToTenReadPastTheirSectionAndStoreNothing) {
    Workspace ws;
    // Every list is pre-filled, so a skipped section that stored anything would show up.
    for (int r = 1; r <= 10; ++r) ws.ErgList[r] = {"kept"};
    ScriptedPrompts prompts;  // no message: the numbers are not reported
    ASSERT_EQ(LoadParameterFile(ws, testing::DataPath("erglist_out_of_range.KMX"), prompts),
              LoadOutcome::Loaded);
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(ws.ErgList[r], std::vector<std::string>{"kept"}) << r;
    // "ErgList 10.4" rounds to 10, the one valid section of the file
    EXPECT_EQ(ws.ErgList[10], std::vector<std::string>{"10,1;"});
    EXPECT_EQ(ws.XStart, 42.0);  // the line after the skipped sections still counts
}

TEST(LoadParameterFile, OnlyTheListsInTheFileAreReplaced) {
    Workspace ws;
    ws.MessList = {"old"};
    // This file holds lists 1 to 3 only. MessList and lists 4 to 10 must keep their entries, and
    // list 2 becomes empty.
    for (int r = 1; r <= 10; ++r) ws.ErgList[r] = {"1,1;"};
    ws.Comment = "alter Kommentar";
    ws.LogStimulusBox = true;
    ws.XStop = 123;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadParameterFile(ws, testing::DataPath("lists_1_to_3_only.KMX"), prompts),
              LoadOutcome::Loaded);
    EXPECT_EQ(ws.MessList, std::vector<std::string>{"old"});
    EXPECT_EQ(ws.ErgList[1], std::vector<std::string>{"2,4;"});
    EXPECT_EQ(ws.ErgList[2], std::vector<std::string>{});
    EXPECT_EQ(ws.ErgList[3], std::vector<std::string>{"X"});
    for (int r = 4; r <= 10; ++r) EXPECT_EQ(ws.ErgList[r], std::vector<std::string>{"1,1;"});
    // A loaded file without these lines has an empty comment and a linear stimulus axis; values
    // it does not mention keep theirs.
    EXPECT_EQ(ws.Comment, "");
    EXPECT_FALSE(ws.LogStimulusBox);
    EXPECT_EQ(ws.XStop, 123.0);
    EXPECT_EQ(ws.MAnzWieder, 3);
    EXPECT_EQ(ws.MaxSpikeCount, 4);  // recomputed from the lists now held
    EXPECT_EQ(ws.MaxSpikeSum, 4 + 0 - 1);
}

TEST(LoadParameterFile, GoesOnAfterUnknownLinesAndShowsEachOnce) {
    Workspace ws;
    ScriptedPrompts prompts;
    // The empty line is reported as "Kann  nicht interpretieren!" with two blanks. Each unknown
    // line gives one message, and loading continues with the next line.
    prompts.ExpectMessage("Achtung", "Kann  nicht interpretieren!")
        .ExpectMessage("Achtung", "Kann STARTMESSUNG nicht interpretieren!");
    EXPECT_EQ(LoadText(ws, Header() + "XStart 1\r\n\r\nSTARTMESSUNG\r\nXStop 2\r\n", prompts),
              LoadOutcome::Loaded);
    EXPECT_EQ(ws.XStart, 1.0);
    EXPECT_EQ(ws.XStop, 2.0);
}

TEST(LoadParameterFile, RefusesAnythingButTheExactHeaderAndTakesNothingOver) {
    // Refused inputs are a lower-case header, a trailing blank, an empty file and a file without a
    // header. Only the exact header is accepted.
    const char* fixtures[] = {"header_lowercase.KMX", "header_trailing_blank.KMX", "empty.KMX",
                              "no_header.KMX"};
    for (const char* name : fixtures) {
        Workspace ws;
        ws.MAnzWieder = 1;
        ws.ErgList[1] = {"1,3;"};
        ws.Comment = "bleibt";
        ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Parameterfile hat ungültiges Format!");
        EXPECT_EQ(LoadParameterFile(ws, testing::DataPath(name), prompts),
                  LoadOutcome::InvalidHeader)
            << name;
        EXPECT_EQ(ws.XStart, Workspace{}.XStart) << name;
        EXPECT_EQ(ws.Comment, "bleibt") << name;
        // Even a refused load recomputes the maxima from the lists in memory, here the single
        // entry of list 1.
        EXPECT_EQ(ws.MaxSpikeCount, 3) << name;  // recomputed from the state in memory
    }
}

TEST(LoadParameterFile, AMissingFileChangesNothing) {
    Workspace ws;
    ws.Comment = "bleibt";
    ws.MaxSpikeCount = 99;  // not recomputed either
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", "Konnte Datei Default.KMX nicht finden!");
    testing::TempDir dir;
    const auto cwd = std::filesystem::current_path();
    // Switching to the empty temp dir makes the relative name miss. The old working directory is
    // restored before the assertions.
    std::filesystem::current_path(dir.Path(""));
    EXPECT_EQ(LoadParameterFile(ws, "Default.KMX", prompts), LoadOutcome::NotFound);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(ws.Comment, "bleibt");
    EXPECT_EQ(ws.MaxSpikeCount, 99);
}

TEST(LoadParameterFile, AFileThatCannotBeReadIsReported) {
    testing::TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung",
                          "Kann Datei " + dir.Path("") + " nicht lesen (Is a directory)!");
    // A directory opens as a path but fails to read, so the outcome is ReadError, and the system's
    // reason appears in the message.
    EXPECT_EQ(LoadParameterFile(ws, dir.Path(""), prompts), LoadOutcome::ReadError);
}

TEST(LoadParameterFile, LongLinesAnd8BitBytesComeBackUnchanged) {
    // Texts are passed through as bytes: a Windows-1252 comment from an old installation, NUL
    // bytes, a lone CR and a megabyte-long caption all survive a load and a save.
    Workspace ws;
    // The explicit length keeps the embedded NUL, which a C string would cut off.
    ws.Comment = std::string("Ratte \xe4\x00\r 3", 10);
    ws.XAchsenString = std::string(1 << 20, 'x');
    ws.MessList = {std::string("\xff\xfe;\x01", 4)};
    const std::string text = ParameterFileText(ws);
    Workspace loaded;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadText(loaded, text, prompts), LoadOutcome::Loaded);
    EXPECT_EQ(loaded.Comment, ws.Comment);
    EXPECT_EQ(loaded.XAchsenString, ws.XAchsenString);
    EXPECT_EQ(loaded.MessList, ws.MessList);
    // The reloaded workspace writes the very same text, so nothing was trimmed or re-encoded.
    EXPECT_EQ(ParameterFileText(loaded), text);
}

TEST(LoadParameterFile, BinaryGarbageNeverCrashesOrReachesBeyondTheLists) {
    std::string garbage = Header();
    // After the header come bytes generated from a simple formula, then list numbers outside 1 to
    // 10 and an MAnzWieder above 10, which must be clamped.
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
    garbage += "\nErgList 99\nMAnzWieder 12\nErgList -5\n";
    Workspace ws;
    // Quiet accepts every message, so the many unknown-line reports from the garbage need no
    // script.
    struct Quiet final : Prompts {
        void Message(const Text&, const Text&) override {}
        bool YesNo(const Text&, const Text&) override { return false; }
        std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
            return std::nullopt;
        }
    } quiet;
    EXPECT_EQ(LoadText(ws, garbage, quiet), LoadOutcome::Loaded);
    EXPECT_GE(ws.MAnzWieder, 0);
    EXPECT_LE(ws.MAnzWieder, 10);
}

TEST(ParameterFileText, ALineFeedInsideATextCannotBreakTheFile) {
    Workspace ws;
    // A line feed inside a text is written as a blank, so "EndList" stays part of the comment
    // instead of starting a line.
    ws.Comment = "eins\nEndList";
    ws.ErgList[1] = {"1,1;\n2,1;"};
    const std::string text = ParameterFileText(ws);
    EXPECT_NE(text.find("Kommentar eins EndList\r\n"), std::string::npos);
    Workspace loaded;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadText(loaded, text, prompts), LoadOutcome::Loaded);
    // The list entry that held a line feed reloads as one entry with a blank in its place.
    EXPECT_EQ(loaded.ErgList[1], std::vector<std::string>{"1,1; 2,1;"});
}

TEST(ParameterFileText, AllModeButtonsUpWritesNoDispModeLine) {
    Workspace ws;
    // With no mode button down, no DispMode line is written. On loading, an unknown mode word
    // gives None as well.
    ws.Display = DisplayMode::None;
    EXPECT_EQ(ParameterFileText(ws).find("DispMode"), std::string::npos);
}

TEST(SaveParameterFile, AnExistingFileIsOnlyReplacedAfterTheQuery) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string existing = dir.Path("Messung.KMX");
    testing::WriteBytes(existing, "old");
    const Workspace ws = FullState();

    {  // a new name: no question
        ScriptedPrompts prompts;
        // A name that does not exist yet is written without any query, and the outcome reports
        // that name.
        SaveOutcome out = SaveParameterFile(ws, dir.Path("neu.KMX"), prompts, ops);
        EXPECT_TRUE(out.Written);
        EXPECT_EQ(out.FileName, dir.Path("neu.KMX"));
    }
    {  // Cancel writes nothing
        ScriptedPrompts prompts;
        // The query is an input box showing the existing name. An answer of nullopt means Cancel,
        // and then nothing is written.
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?", std::nullopt,
                            existing);
        SaveOutcome out = SaveParameterFile(ws, existing, prompts, ops);
        EXPECT_FALSE(out.Written);
        EXPECT_EQ(out.FileName, existing);
        EXPECT_EQ(testing::ReadBytes(existing), "old");
    }
    {  // OK with an edited name writes there, without a second question although it exists
        ScriptedPrompts prompts;
        const std::string edited = dir.Path("neu.KMX");
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?", edited,
                            existing);
        SaveOutcome out = SaveParameterFile(ws, existing, prompts, ops);
        EXPECT_TRUE(out.Written);
        EXPECT_EQ(out.FileName, edited);  // proposed by the dialog next time
        EXPECT_EQ(testing::ReadBytes(existing), "old");
        EXPECT_EQ(testing::ReadBytes(edited), ParameterFileText(ws));
    }
    {  // OK unchanged replaces the file
        ScriptedPrompts prompts;
        // Confirming the proposed name unchanged overwrites the existing file with the full text.
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?", existing);
        EXPECT_TRUE(SaveParameterFile(ws, existing, prompts, ops).Written);
        EXPECT_EQ(testing::ReadBytes(existing), ParameterFileText(ws));
    }
}

TEST(SaveParameterFile, AFullDiskKeepsTheOldFile) {
    testing::TempDir dir;
    const std::string path = dir.Path("Default.KMX");
    testing::WriteBytes(path, "Kalomedrix Parameterfile v1.0\r\nXStart 7\r\n");
    testing::FaultyFileOps ops;
    // The second write call fails after the first 512-byte block, as when the disk is full.
    ops.FailAt = testing::FaultyFileOps::Step::Write;
    ops.FailOnWriteCall = 2;
    ops.MaxBytesPerWrite = 512;  // the disk fills after the first block
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung",
                          "Kann " + path +
                              " nicht speichern: Schreiben fehlgeschlagen (No space "
                              "left on device)! Die vorhandene Datei bleibt unverändert.");
    // The failure is reported with the system's reason and a note that the old file is unchanged,
    // and the call returns false.
    EXPECT_FALSE(WriteParameterFile(FullState(), path, prompts, ops));
    EXPECT_EQ(testing::ReadBytes(path), "Kalomedrix Parameterfile v1.0\r\nXStart 7\r\n");
    // Afterwards the directory holds only the original file, so no partial file is left beside it.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"Default.KMX"});
}

}  // namespace
}  // namespace kmx::files
