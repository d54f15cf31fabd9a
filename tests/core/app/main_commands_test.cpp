/*
 * Exercises the main window's commands: start-up from default files, loading, saving with its
 * overwrite query, the exports, calibration files, axis captions and axis functions, version info,
 * the unsaved mark, the plot's accessible name, and storing the recorded signal beside the data.
 * Each test scripts every dialog and its answer in advance with ScriptedPrompts and
 * ScriptedDesktop, so an unexpected or missing question fails the test. Files are real ones in a
 * TempDir, written through PosixFileOps, or through FaultyFileOps when a failure is needed.
 * MainState carries Unsaved, DataFileName and SignalFileName from one command to the next, and
 * RunEnded is how a test puts it into the state a run leaves.
 */
#include "app/main_commands.h"

#include <gtest/gtest.h>

#include "kmx_version.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "analysis/tuning_analysis.h"
#include "calibration/calibration_file.h"
#include "files/parameter_file.h"
#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_desktop.h"
#include "support/scripted_prompts.h"
#include "support/small_map.h"

namespace kmx::app {
namespace {

using kmx::testing::FaultyFileOps;
using kmx::testing::ReadBytes;
using kmx::testing::ScriptedDesktop;
using kmx::testing::ScriptedPrompts;
using kmx::testing::TempDir;
using kmx::testing::WriteBytes;

// The working folder of the program for one test.
class InFolder {
public:
    // StartUp reads its default files relative to the working folder, so each test switches into
    // its own TempDir for the object's lifetime.
    explicit InFolder(const TempDir& dir) : Previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path(""));
    }
    // Restoring the old folder keeps later tests from running inside a TempDir that has already
    // been removed.
    ~InFolder() { std::filesystem::current_path(Previous); }

private:
    std::filesystem::path Previous;
};

// Two points with one repetition: the first has a result record, the second an empty one. The
// plain export turns them into 3 and 0.
engine::Workspace MeasuredWorkspace() {
    engine::Workspace ws;
    ws.MessList = {"5000000;5000", "10000000;5000"};
    ws.ErgList[1] = {"12,1;250,2;", ""};
    ws.MAnzWieder = 1;
    // The maxima are derived from the lists, so they are recomputed after the lists are filled by
    // hand.
    engine::RecomputeMaxima(ws);
    return ws;
}

// The fields set beforehand are not defaults, so the test can show that StartUp overwrites
// hardware, port, sweep and measured data when no default file exists.
TEST(StartUp, WithoutDefaultFilesShowsBothMessagesAndKeepsTheDefaults) {
    TempDir dir;
    InFolder cwd(dir);
    engine::Workspace ws;
    ws.HardwareChoice = engine::HardwareDevice;
    ws.ComPort = "/dev/ttyUSB0";
    ws.XStart = 7;
    ws.MessList = {"1;2"};
    ws.SentParams = engine::DefaultParams();
    ScriptedPrompts prompts;
    // The parameter file is reported before the calibration file, and both messages are shown even
    // though the first already failed.
    prompts.ExpectMessage("Achtung", "Konnte Datei Default.KMX nicht finden!")
        .ExpectMessage("Achtung", "Kann Default.CAL Kalibrierung nicht öffnen!");

    StartUp(ws, prompts);

    EXPECT_EQ(ws.HardwareChoice, engine::SimulationMode);
    EXPECT_EQ(ws.ComPort, "COM1:");
    EXPECT_TRUE(ws.MessList.empty());
    EXPECT_EQ(ws.XStart, 5000000.0);
    EXPECT_EQ(ws.XStop, 100000000.0);
    EXPECT_EQ(ws.YStart, 5000.0);
    EXPECT_EQ(ws.YStop, 10000.0);
    EXPECT_EQ(ws.WiederholText, "1");
    EXPECT_EQ(ws.Display, engine::DisplayMode::Bars);
    // Every sent value ends at -1, even though DefaultParams had been put there before.
    for (double v : ws.SentParams.Value) EXPECT_EQ(v, -1.0);
}

TEST(StartUp, ReadsDefaultKmxAndDefaultCalFromTheWorkingFolder) {
    TempDir dir;
    InFolder cwd(dir);
    engine::Workspace saved;
    saved.XStart = 7000000;
    saved.Comment = "Ratte 3, links";
    WriteBytes(dir.Path("Default.KMX"), files::ParameterFileText(saved));
    // One frequency/delta pair per CRLF line; CalibDelta[1] is therefore the second line's 5.00.
    WriteBytes(dir.Path("Default.CAL"), "500/2.00\r\n2000/5.00\r\n");
    engine::Workspace ws;
    // No message is scripted, so finding both files must produce no prompt at all.
    ScriptedPrompts prompts;

    StartUp(ws, prompts);

    EXPECT_EQ(ws.XStart, 7000000.0);
    EXPECT_EQ(ws.Comment, "Ratte 3, links");
    EXPECT_EQ(ws.Calibration.CalibCount, 2);
    EXPECT_EQ(ws.Calibration.CalibDelta[1], 5.0);
    for (double v : ws.SentParams.Value) EXPECT_EQ(v, -1.0);
}

TEST(Laden, CancelChangesNothingAndAMissingFileKeepsTheUnsavedData) {
    engine::Workspace ws = MeasuredWorkspace();
    MainState state;
    state.Unsaved = true;
    {
        ScriptedPrompts prompts;
        ScriptedDesktop desktop;
        // A cancelled open dialog makes the command return false without any message.
        desktop.ExpectOpen(OpenDialog1(), std::nullopt);
        EXPECT_FALSE(ToolButton4Click(ws, state, prompts, desktop));
    }
    {
        ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Konnte Datei /nowhere/x.KMX nicht finden!");
        ScriptedDesktop desktop;
        desktop.ExpectOpen(OpenDialog1(), "/nowhere/x.KMX");
        // A missing file still returns true, since a file was chosen. The message names the path,
        // and the two measured points and the unsaved mark survive.
        EXPECT_TRUE(ToolButton4Click(ws, state, prompts, desktop));
    }
    EXPECT_EQ(ws.MessList.size(), 2u);
    EXPECT_TRUE(state.Unsaved);
}

TEST(Laden, AWholeFileReplacesTheStateAndClearsTheUnsavedMark) {
    TempDir dir;
    engine::Workspace saved = MeasuredWorkspace();
    saved.XAchsenString = "Pegel";
    WriteBytes(dir.Path("a.KMX"), files::ParameterFileText(saved));
    // A header and a single field are not a valid parameter file. The load is refused with a
    // message, and neither the workspace nor DataFileName changes.
    WriteBytes(dir.Path("bad.KMX"), "kalomedrix parameterfile v1.0\r\nXStart 1\r\n");
    engine::Workspace ws;
    MainState state;
    state.Unsaved = true;
    {
        ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Parameterfile hat ungültiges Format!");
        LoadChosenFile(ws, state, prompts, dir.Path("bad.KMX"));
        EXPECT_TRUE(state.Unsaved);
        EXPECT_EQ(ws.XStart, 5000000.0);
        EXPECT_EQ(state.DataFileName, "");
    }
    ScriptedPrompts prompts;
    ScriptedDesktop desktop;
    desktop.ExpectOpen(OpenDialog1(), dir.Path("a.KMX"));
    EXPECT_TRUE(ToolButton4Click(ws, state, prompts, desktop));
    EXPECT_EQ(ws.XAchsenString, "Pegel");
    EXPECT_EQ(ws.ErgList[1], saved.ErgList[1]);
    // The maxima come back with the file's lists rather than being kept from the empty workspace.
    EXPECT_EQ(ws.MaxSpikeCount, 3);
    EXPECT_FALSE(state.Unsaved);
    // The data's file, whose time the NWB export proposes as the session start.
    EXPECT_EQ(state.DataFileName, dir.Path("a.KMX"));
}

TEST(Laden, DroppedNamesAreTakenOnlyWithTheParameterFileExtension) {
    const struct {
        const char* Name;
        bool Taken;
    } cases[] = {{"a.KMX", true}, {"/data/b.kmx", true}, {"c.Kmx", true},  {"KMX", false},
                 {".kmx", true},  {"d.KMX.bak", false},  {"e.CAL", false}, {"fkmx", false}};
    // The test requires a final ".kmx" in any case: a bare ".kmx" is taken, while "KMX" without a
    // dot and a name with a further extension are not.
    for (const auto& c : cases) EXPECT_EQ(IsParameterFileName(c.Name), c.Taken) << c.Name;
}

TEST(Speichern, OverwriteQueryCancelWritesNothingAndOkWritesTheEditedName) {
    TempDir dir;
    const std::string existing = dir.Path("old.KMX");
    WriteBytes(existing, "alt");
    const engine::Workspace ws = MeasuredWorkspace();
    MainState state;
    state.Unsaved = true;
    platform::PosixFileOps fileOps;
    {
        ScriptedPrompts prompts;
        // The file exists, so the name is offered for editing with the existing path as its
        // default; cancelling there returns false and leaves the old bytes and the unsaved mark.
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?", std::nullopt,
                            existing);
        ScriptedDesktop desktop;
        desktop.ExpectSave(SaveDialogKMX("Unnamed"), existing);
        EXPECT_FALSE(Speichern1Click(ws, state, prompts, desktop, fileOps));
        EXPECT_EQ(ReadBytes(existing), "alt");
        EXPECT_TRUE(state.Unsaved);
    }
    const std::string edited = dir.Path("new.KMX");
    {
        ScriptedPrompts prompts;
        // The edited answer becomes the target, so the existing file stays as it was and the new
        // name receives the parameter text.
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?", edited,
                            existing);
        ScriptedDesktop desktop;
        // The dialog proposes what it was given last time.
        desktop.ExpectSave(SaveDialogKMX(existing), existing);
        EXPECT_TRUE(Speichern1Click(ws, state, prompts, desktop, fileOps));
    }
    EXPECT_EQ(ReadBytes(existing), "alt");
    EXPECT_EQ(ReadBytes(edited), files::ParameterFileText(ws));
    EXPECT_FALSE(state.Unsaved);
    // DataFileName follows the name actually written, not the one the dialog returned.
    EXPECT_EQ(state.DataFileName, edited);
    ScriptedPrompts prompts;
    ScriptedDesktop desktop;
    // After a save, the dialog proposes the edited name; a cancel there returns false.
    desktop.ExpectSave(SaveDialogKMX(edited), std::nullopt);
    EXPECT_FALSE(Speichern1Click(ws, state, prompts, desktop, fileOps));
}

TEST(Speichern, AFailedSaveKeepsTheUnsavedMark) {
    TempDir dir;
    const engine::Workspace ws = MeasuredWorkspace();
    MainState state;
    // A stopped run also sets the unsaved mark, which the failed save must then keep.
    RunEnded(state, engine::RunOutcome::Stopped);
    FaultyFileOps fileOps;
    fileOps.FailAt = FaultyFileOps::Step::Write;
    // The message names the file, the step and the reason; only its caption is fixed here.
    struct AnyMessage final : Prompts {
        int Count = 0;
        void Message(const Text& caption, const Text&) override {
            EXPECT_EQ(caption.German(), "Achtung");
            ++Count;
        }
        bool YesNo(const Text&, const Text&) override { return false; }
        std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
            return std::nullopt;
        }
    } messages;
    ScriptedDesktop desktop;
    desktop.ExpectSave(SaveDialogKMX("Unnamed"), dir.Path("full.KMX"));
    EXPECT_FALSE(Speichern1Click(ws, state, messages, desktop, fileOps));
    EXPECT_EQ(messages.Count, 1);
    EXPECT_TRUE(state.Unsaved);
    // A write that fails leaves no file behind and produces exactly one message.
    EXPECT_TRUE(dir.Files().empty());
}

TEST(Exports, EachOpensItsDialogAndWritesNothingOnCancelOrNo) {
    using Command = bool (*)(const engine::Workspace&, Prompts&, Desktop&, files::FileOps&);
    const struct {
        Command Run;
        FileDialogSpec Dialog;
    } cases[] = {{MatlabASCII1Click, SaveDialogMTX()},
                 {ReinesASCII1Click, SaveDialogTXT()},
                 {Spike2Import1Click, SaveDialogSpik()}};
    TempDir dir;
    const std::string existing = dir.Path("Daten.x");
    WriteBytes(existing, "alt");
    const engine::Workspace ws = MeasuredWorkspace();
    platform::PosixFileOps fileOps;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dialog.Title);
        {
            ScriptedPrompts prompts;
            ScriptedDesktop desktop;
            desktop.ExpectSave(c.Dialog, std::nullopt);
            EXPECT_FALSE(c.Run(ws, prompts, desktop, fileOps));
        }
        ScriptedPrompts prompts;
        prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", false);
        ScriptedDesktop desktop;
        desktop.ExpectSave(c.Dialog, existing);
        EXPECT_FALSE(c.Run(ws, prompts, desktop, fileOps));
        EXPECT_EQ(ReadBytes(existing), "alt");
    }
    // Across all three commands and both paths, no new file was created.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"Daten.x"});
}

TEST(Exports, PlainAsksBothQuestionsAfterTheOverwriteAnswer) {
    TempDir dir;
    const std::string existing = dir.Path("Daten.txt");
    WriteBytes(existing, "alt");
    const engine::Workspace ws = MeasuredWorkspace();
    platform::PosixFileOps fileOps;
    ScriptedPrompts prompts;
    // The averaging and sorting questions come only after the overwrite is accepted, and in that
    // order.
    prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", true)
        .ExpectYesNo("Datei exportieren", "Datenmittelung durchführen?", true)
        .ExpectYesNo("Datei exportieren", "Daten sortieren?", false);
    ScriptedDesktop desktop;
    desktop.ExpectSave(SaveDialogTXT(), existing);
    EXPECT_TRUE(ReinesASCII1Click(ws, prompts, desktop, fileOps));
    // Each point is one CRLF line: X and Y as nine-digit zero-padded numbers, then the point's
    // averaged value, 3 for the first record and 0 for the empty one.
    EXPECT_EQ(ReadBytes(existing), "005000000 000005000 3\r\n010000000 000005000 0\r\n");
}

TEST(Exports, MatlabAndSpike2WriteANewFileWithoutQuestions) {
    TempDir dir;
    const engine::Workspace ws = MeasuredWorkspace();
    platform::PosixFileOps fileOps;
    ScriptedPrompts prompts;
    ScriptedDesktop desktop;
    desktop.ExpectSave(SaveDialogMTX(), dir.Path("Daten.mtx"))
        .ExpectSave(SaveDialogSpik(), dir.Path("Spike2.SPK"));
    EXPECT_TRUE(MatlabASCII1Click(ws, prompts, desktop, fileOps));
    EXPECT_TRUE(Spike2Import1Click(ws, prompts, desktop, fileOps));
    EXPECT_EQ(ReadBytes(dir.Path("Daten.mtx")).substr(0, 7), "neuron=");
    EXPECT_NE(ReadBytes(dir.Path("Spike2.SPK")).find("250.33"), std::string::npos);
}

TEST(Calibration, SaveReplacesWithoutAQuestionAndLoadTakesTheChosenFile) {
    TempDir dir;
    const std::string file = dir.Path("kal.CAL");
    WriteBytes(file, "alt");
    engine::CalibrationTable table;
    table.CalibCount = 2;
    table.CalibFreq[0] = 1000;
    table.CalibDelta[0] = 4.7;
    table.CalibFreq[1] = 250;
    table.CalibDelta[1] = -1.25;
    platform::PosixFileOps fileOps;
    ScriptedPrompts prompts;
    ScriptedDesktop desktop;
    desktop.ExpectSave(KalibSave(), file).WithFile(file);
    // Saving calibration replaces the file without a question. Pairs are written in table order
    // (1000 before 250), with the delta at two decimals.
    EXPECT_TRUE(KurveAnzeigen1Click(table, prompts, desktop, fileOps));
    EXPECT_EQ(ReadBytes(file), "1000/4.70\r\n250/-1.25\r\n");

    engine::CalibrationTable loaded;
    desktop.ExpectOpen(KalibLoad(), std::nullopt).ExpectOpen(KalibLoad(), file);
    // A cancelled open returns false and leaves the table empty.
    EXPECT_FALSE(EichdatenLaden1Click(loaded, prompts, desktop));
    EXPECT_EQ(loaded.CalibCount, 0);
    EXPECT_TRUE(EichdatenLaden1Click(loaded, prompts, desktop));
    EXPECT_EQ(loaded.CalibCount, 2);
    EXPECT_EQ(loaded.CalibDelta[1], -1.25);
    desktop.ExpectSave(KalibSave(), std::nullopt);
    // Cancelling the save dialog returns false.
    EXPECT_FALSE(KurveAnzeigen1Click(table, prompts, desktop, fileOps));
}

TEST(AxisCaptions, CancelKeepsEachCaption) {
    engine::Workspace ws;
    ScriptedPrompts prompts;
    // Each call asks for X and then Y, offering the current caption as the default. A cancel keeps
    // only that caption, and the other question is still asked.
    prompts
        .ExpectInput("X-Achsenbezeichner",
                     "Bitte geben Sie den X-Achsen Bezeichner ein: ", std::nullopt,
                     "Frequenz / in Hz")
        .ExpectInput("Y-Achsenbezeichner",
                     "Bitte geben Sie den Y-Achsen Bezeichner ein: ", std::nullopt,
                     "Amplitude / in dB")
        .ExpectInput("X-Achsenbezeichner",
                     "Bitte geben Sie den X-Achsen Bezeichner ein: ", "Zeit / in ms",
                     "Frequenz / in Hz")
        .ExpectInput("Y-Achsenbezeichner",
                     "Bitte geben Sie den Y-Achsen Bezeichner ein: ", std::nullopt,
                     "Amplitude / in dB");
    Button2Click(ws, prompts);
    EXPECT_EQ(ws.XAchsenString, "Frequenz / in Hz");
    EXPECT_EQ(ws.YAchsenString, "Amplitude / in dB");
    Button2Click(ws, prompts);
    EXPECT_EQ(ws.XAchsenString, "Zeit / in ms");
    EXPECT_EQ(ws.YAchsenString, "Amplitude / in dB");
}

constexpr const char* Axis = "Achsen Sonderfunktion";

// Cancelling the first entry ends the command with false before either yes/no question is asked.
TEST(AxisSpecialFunctions, CancelOfTheFirstQueryAsksNothingFurther) {
    engine::Workspace ws;
    ws.YAchsenDelta = 40;
    ScriptedPrompts prompts;
    prompts.ExpectInput(Axis, "Neues Y-Achse Delta (in 0.001)", std::nullopt, "40");
    EXPECT_FALSE(AchsenSonderfunktion1Click(ws, prompts));
    EXPECT_EQ(ws.YAchsenDelta, 40);
}

TEST(AxisSpecialFunctions, NoToTheLogarithmicAxisSkipsTheFactor) {
    engine::Workspace ws;
    ws.xAchse = true;
    ScriptedPrompts prompts;
    prompts.ExpectInput(Axis, "Neues Y-Achse Delta (in 0.001)", "-250", "0")
        .ExpectYesNo(Axis, "Y-Achse umdrehen?\rAktuell: Nein", true)
        .ExpectYesNo(Axis, "X-Achse logarithmic?\rAktuell: Ja", false);
    EXPECT_TRUE(AchsenSonderfunktion1Click(ws, prompts));
    EXPECT_EQ(ws.YAchsenDelta, -250);
    EXPECT_TRUE(ws.YAchsenSpiegel);
    EXPECT_FALSE(ws.xAchse);
    EXPECT_EQ(ws.LogSkal, 10.0);
}

TEST(AxisSpecialFunctions, EntriesAndWhatAMalformedOneLeaves) {
    const struct {
        const char* Delta;
        std::int32_t ExpectedDelta;  // from 40
        std::optional<std::string> Factor;
        double ExpectedFactor;  // from 10
    } cases[] = {
        {"250", 250, "2.5", 2.5}, {" -3 ", -3, "1e2", 100.0}, {"", 0, std::nullopt, 10.0},
        {"12a", 40, "abc", 10.0}, {"1.5", 40, "2,5", 10.0},   {"99999999999", 40, "", 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Delta);
        engine::Workspace ws;
        ws.YAchsenDelta = 40;
        ScriptedPrompts prompts;
        prompts.ExpectInput(Axis, "Neues Y-Achse Delta (in 0.001)", c.Delta, "40")
            .ExpectYesNo(Axis, "Y-Achse umdrehen?\rAktuell: Nein", false)
            .ExpectYesNo(Axis, "X-Achse logarithmic?\rAktuell: Nein", true)
            .ExpectInput(Axis, "Logarithmische Skalierung (Def: 10)", c.Factor, "10.00");
        EXPECT_TRUE(AchsenSonderfunktion1Click(ws, prompts));
        EXPECT_EQ(ws.YAchsenDelta, c.ExpectedDelta);
        EXPECT_EQ(ws.LogSkal, c.ExpectedFactor);
        EXPECT_TRUE(ws.xAchse);
    }
}

TEST(Info, ShowsTheVersion) {
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Versionsinformation",
                          std::string("Kalomedrix Software V1.1d\nPaket ") + PackageVersion);
    Info1Click(prompts);
}

TEST(Unsaved, ARunSetsItNeuClearsItAndClosingAsksOnlyThen) {
    MainState state;
    {
        ScriptedPrompts prompts;
        // Nothing unsaved: closing is allowed without any question.
        EXPECT_TRUE(MayClose(state, prompts));
    }
    // A refused run leaves the mark clear; a completed one sets it.
    RunEnded(state, engine::RunOutcome::Refused);
    EXPECT_FALSE(state.Unsaved);
    RunEnded(state, engine::RunOutcome::Completed);
    EXPECT_TRUE(state.Unsaved);
    const std::string question =
        "Die Messdaten der letzten Messung sind noch nicht gespeichert.\rProgramm trotzdem "
        "beenden?";
    {
        ScriptedPrompts prompts;
        prompts.ExpectYesNo("Beenden", question, false).ExpectYesNo("Beenden", question, true);
        // The close question is asked on every attempt while the data are unsaved. No blocks
        // closing, Yes allows it.
        EXPECT_FALSE(MayClose(state, prompts));
        EXPECT_TRUE(MayClose(state, prompts));
    }

    engine::Workspace ws = MeasuredWorkspace();
    ws.Comment = "Zelle 3";
    ws.ZufallBox = ws.CalibUse = ws.LogStimulusBox = ws.OnlineShow = true;
    ws.HardwareChoice = engine::HardwareDevice;
    // A new measurement clears the data, the unsaved mark and the repetition count. It keeps the
    // comment, the option boxes and the hardware choice, but turns OnlineShow off.
    ToolButton1Click(ws, state);
    EXPECT_FALSE(state.Unsaved);
    EXPECT_TRUE(ws.MessList.empty());
    EXPECT_TRUE(ws.ErgList[1].empty());
    EXPECT_EQ(ws.MAnzWieder, 1);
    EXPECT_EQ(ws.Comment, "Zelle 3");
    EXPECT_TRUE(ws.ZufallBox && ws.CalibUse && ws.LogStimulusBox);
    EXPECT_FALSE(ws.OnlineShow);
    EXPECT_EQ(ws.HardwareChoice, engine::HardwareDevice);
}

TEST(PlotAccessibleName, HoldsTheValuesThePlotShowsInText) {
    auto ws = std::make_unique<engine::Workspace>(
        testing::SmallMap({{"1,1;2,1;", "", "1,1;", "", "", "1,1;2,1;3,1;"}}));
    struct Case {
        const char* Name;
        std::function<void(engine::Workspace&)> Change;
        // The name carries the maximum only when something is drawn; no display mode, a zero step
        // or an empty list leave just the base text.
        std::string Expected;  // empty: the tuning figures follow the maximum
    } cases[] = {
        {"bars", [](engine::Workspace&) {}, "Grafik der Messdaten, Maximum: 3"},
        {"colours", [](engine::Workspace& w) { w.Display = engine::DisplayMode::Colours; },
         "Grafik der Messdaten, Maximum: 3"},
        {"no mode: nothing drawn",
         [](engine::Workspace& w) { w.Display = engine::DisplayMode::None; },
         "Grafik der Messdaten"},
        {"a sweep that cannot be drawn", [](engine::Workspace& w) { w.MXStep = 0; },
         "Grafik der Messdaten"},
        {"nothing measured", [](engine::Workspace& w) { w.MessList.clear(); },
         "Grafik der Messdaten"},
        {"with the tuning drawn", [](engine::Workspace& w) { w.TuningOverlay = true; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto changed = std::make_unique<engine::Workspace>(*ws);
        c.Change(*changed);
        display::PlotData data;
        const std::string name = PlotAccessibleName(*changed, changed->Display, data);
        if (!c.Expected.empty()) {
            EXPECT_EQ(name, c.Expected);
        } else {
            // The expected summary comes from its own PlotData built directly from the workspace,
            // independent of what PlotAccessibleName put into `data`.
            display::PlotData fresh(*changed);
            EXPECT_EQ(name,
                      "Grafik der Messdaten, Maximum: 3, " +
                          analysis::SummaryLine(analysis::AnalyseTuning(*changed, fresh)).German());
        }
    }
}

// A signal of `samples` samples and its index at `path`, as a run leaves it.
void WriteSignal(const std::string& path, std::size_t samples, float value) {
    // The ASSERTs return from this helper only, so a failed write shows up later as a wrong
    // length.
    files::SignalIndex header;
    header.SampleRate = 48000.0;
    int error = 0;
    auto writer = platform::CreateSignalFiles(path, header, error);
    ASSERT_TRUE(writer) << error;
    const std::vector<float> block(samples, value);
    ASSERT_TRUE(writer->Write(block.data(), block.size()));
    ASSERT_TRUE(writer->Finish());
}

// Returns 0 when the file cannot be opened. The tests' 4800 and 100 samples fit in one block of
// 100000.
std::size_t SignalLength(const std::string& path, float& first) {
    int error = 0;
    auto source = platform::OpenSignal(path, error);
    if (!source) return 0;
    std::vector<float> block(100000);
    const std::size_t n = source->Read(block.data(), block.size());
    first = n > 0 ? block[0] : 0.0f;
    return n;
}

TEST(Speichern, TheRecordedSignalGoesBesideTheSavedFileAndAnExistingOneOnlyAfterYes) {
    TempDir dir;
    const engine::Workspace ws = MeasuredWorkspace();
    platform::PosixFileOps fileOps;
    platform::FlacSignalFiles signalFiles;
    const std::string recorded = dir.Path("kalomedrix-messung.flac");
    WriteSignal(recorded, 4800, 0.25f);
    const std::string without = "Die Daten wurden ohne ihr aufgezeichnetes Signal gespeichert: ";
    float first = 0.0f;

    MainState state;
    // Passing the recorded path to RunEnded is what sets SignalFileName.
    RunEnded(state, engine::RunOutcome::Completed, recorded);
    EXPECT_EQ(state.SignalFileName, recorded);
    {
        ScriptedPrompts prompts;  // a new place: no question
        ScriptedDesktop desktop;
        desktop.ExpectSave(SaveDialogKMX("Unnamed"), dir.Path("Daten.KMX"));
        EXPECT_TRUE(Speichern1Click(ws, state, prompts, desktop, fileOps, &signalFiles));
    }
    // Saving to a new place copies the signal beside the data under the data file's stem and
    // writes the presentations table. SignalFileName then points at the copy.
    EXPECT_EQ(SignalLength(dir.Path("Daten.flac"), first), 4800u);
    EXPECT_TRUE(std::filesystem::exists(dir.Path("Daten.presentations.tsv")));
    EXPECT_EQ(state.SignalFileName, dir.Path("Daten.flac"));
    {
        ScriptedPrompts prompts;  // saved again in its own place: the signal is already there
        ScriptedDesktop desktop;
        // Saved again to the same name, only the parameter file's overwrite question is asked,
        // because the signal already lies beside it.
        prompts.ExpectInput("Achtung!", "Dateiname existiert bereits überschreiben?",
                            dir.Path("Daten.KMX"), dir.Path("Daten.KMX"));
        desktop.ExpectSave(SaveDialogKMX(dir.Path("Daten.KMX")), dir.Path("Daten.KMX"));
        EXPECT_TRUE(Speichern1Click(ws, state, prompts, desktop, fileOps, &signalFiles));
    }

    // Another signal lies where the next save goes: No keeps it, and the save says so.
    const std::string other = dir.Path("Andere.flac");
    WriteSignal(other, 100, -0.5f);
    for (const bool yes : {false, true}) {
        MainState next;
        RunEnded(next, engine::RunOutcome::Completed, recorded);
        next.DataFileName = dir.Path("Andere.KMX");
        ScriptedPrompts prompts;
        // A different signal already at the target is replaced only after Yes. No keeps its 100
        // samples, reports that the data were saved without their signal, and leaves
        // SignalFileName on the recording.
        prompts.ExpectYesNo("Signal", "Die Signaldatei " + other + " gibt es schon. Ersetzen?",
                            yes);
        if (!yes) prompts.ExpectMessage("Achtung", without + other + " blieb unverändert.");
        EXPECT_EQ(SaveSignalBeside(next, prompts, signalFiles), yes);
        EXPECT_EQ(SignalLength(other, first), yes ? 4800u : 100u);
        EXPECT_EQ(next.SignalFileName, yes ? other : recorded);
    }

    // The recorded signal gone before the save: said, the data saved all the same.
    std::filesystem::remove(recorded);
    {
        MainState gone;
        RunEnded(gone, engine::RunOutcome::Stopped, recorded);
        gone.DataFileName = dir.Path("Weg.KMX");
        ScriptedPrompts prompts;
        // A recording that has vanished is reported and makes the call return false.
        prompts.ExpectMessage("Achtung", without + recorded + " gibt es nicht mehr.");
        EXPECT_FALSE(SaveSignalBeside(gone, prompts, signalFiles));
    }
    // Data without a signal (a serial run, a file without one) save without a word.
    for (const bool loaded : {false, true}) {
        MainState none;
        if (loaded) {
            // Read from a file without a signal beside it.
            std::filesystem::copy_file(dir.Path("Daten.KMX"), dir.Path("Daten2.KMX"));
            engine::Workspace read;
            ScriptedPrompts quiet;
            LoadChosenFile(read, none, quiet, dir.Path("Daten2.KMX"));
            // A loaded file's SignalFileName names the signal beside it even though none exists
            // there. Saving then says nothing and creates no signal file.
            EXPECT_EQ(none.SignalFileName, dir.Path("Daten2.flac"));
        } else {
            RunEnded(none, engine::RunOutcome::Completed);
        }
        none.DataFileName = dir.Path("Neu.KMX");
        ScriptedPrompts prompts;
        EXPECT_FALSE(SaveSignalBeside(none, prompts, signalFiles));
        EXPECT_FALSE(std::filesystem::exists(dir.Path("Neu.flac")));
    }
}

}  // namespace
}  // namespace kmx::app
