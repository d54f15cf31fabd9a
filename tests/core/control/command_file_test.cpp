/*
 * Drives DateiTimerTimer, the tick that opens kalomedrix.tod, runs its lines in order against the
 * workspace and then removes what it read. It uses an in-memory file, scripted prompts and a
 * Window whose Starten runs a real measurement over a fake port. Each Rig::Tick builds a fresh
 * TickContext over the same workspace, prompts, Activity flags, file and window, so state carries
 * from one tick to the next. The tests cover the outcomes Executed, NoFile and Skipped, the
 * Dateisteuerung box, list sections, files changed during a run, ticks reentering from a message
 * box, and a file that cannot be emptied.
 */
#include "control/command_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "engine/measurement_run.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"
#include "support/memory_command_file.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"

namespace kmx::control {
namespace {

using testing::MemoryCommandFile;
using testing::ScriptedPrompts;

// The window as a tick sees it: status panel 1, the "Dateisteuerung" box, and "Starten" running
// the real measurement (simulation) exactly as the button does.
struct Window final : CommandFileHost {
    // Link is built from Port and Clock, which works only because they are declared above it:
    // members are initialised in declaration order, not in the order of this list.
    explicit Window(engine::Workspace& ws, Prompts& ask, Activity& busy)
        : Ws(ws), Ask(ask), Busy(busy), Host(ws), Link(Port, Clock, ws.Events) {}

    void ShowState(const Text& text) override { States.push_back(text); }
    void SetDateiBox(bool ticked) override { Box.push_back(ticked); }
    void ShowWorkspace() override { ++Shown; }
    // RunUnderWay is held for the whole run, DuringRun included, so a tick fired inside it returns
    // Skipped; DuringRun lets a test change the file while the run is still under way.
    void Starten() override {
        ActivityScope run(Busy.RunUnderWay);
        ++Starts;
        engine::RunContext context{Ws, Host, Ask, Link};
        engine::StartenButClick(context);
        if (DuringRun) DuringRun();
    }

    engine::Workspace& Ws;
    Prompts& Ask;
    Activity& Busy;
    testing::RecordingRunHost Host;
    testing::FakeClock Clock;
    testing::FakeSerialPort Port{Clock};
    device::DeviceLink Link;
    std::vector<std::string> States;
    std::vector<bool> Box;
    int Starts = 0;
    int Shown = 0;
    std::function<void()> DuringRun;
};

struct Rig {
    // File control starts ticked, so a line that is not understood can be seen to untick it.
    Rig() { Ws->DateiBox = true; }
    TickOutcome Tick() {
        TickContext context{*Ws, Ask, Win, File, Busy};
        return DateiTimerTimer(context);
    }

    std::unique_ptr<engine::Workspace> Ws = std::make_unique<engine::Workspace>();
    ScriptedPrompts Ask;
    Activity Busy;
    MemoryCommandFile File;
    // Win is declared last because its constructor takes Ws, Ask and Busy, which must already
    // exist.
    Window Win{*Ws, Ask, Busy};
};

TEST(CommandFile, SetsTheSweepThenMeasuresWithItThenIsEmptied) {
    Rig rig;
    rig.File.Content = "XStart 1000000\r\nXStop 2000000\r\nSTARTMESSUNG\r\n";

    EXPECT_EQ(rig.Tick(), TickOutcome::Executed);

    EXPECT_EQ(rig.File.OpenedName, "kalomedrix.tod");
    EXPECT_EQ(rig.Win.Starts, 1);
    EXPECT_EQ(rig.Ws->MXStart, 1000000.0);
    EXPECT_EQ(rig.Ws->MXStop, 2000000.0);
    // X 1 kHz to 2 kHz in steps of 5 kHz: one column; Y 5 and 10 dB.
    EXPECT_EQ(rig.Ws->MessList, (std::vector<std::string>{"1000000;5000", "1000000;10000"}));
    EXPECT_EQ(rig.Ws->ErgList[1].size(), 2u);
    EXPECT_EQ(*rig.File.Content, "");
    // STARTMESSUNG adds no Interpretiere text here; the run's own status texts go to Host instead.
    EXPECT_EQ(rig.Win.States,
              (std::vector<std::string>{"Status: Prüfe Datei", "Interpretiere: XStart 1000000",
                                        "Interpretiere: XStop 2000000", "Status: Bereit"}));
    EXPECT_EQ(rig.Win.Host.State.back(), "Status: Bereit");  // the run's own texts
    EXPECT_EQ(rig.Win.Box, (std::vector<bool>{true, true}));
    EXPECT_FALSE(rig.File.Open);
    EXPECT_TRUE(rig.Busy.Idle());
}

struct LinesCase {
    const char* Name;
    const char* Content;
    int Starts;
    bool DateiBox;                      // after the tick
    std::vector<std::string> Messages;  // "Achtung" boxes, in order
};

class CommandFileLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(CommandFileLines, RunInOrderAndLeaveTheBoxAsTheLastLineSays) {
    const LinesCase& c = GetParam();
    Rig rig;
    for (const auto& text : c.Messages) rig.Ask.ExpectMessage("Achtung", text);
    rig.File.Content = c.Content;

    EXPECT_EQ(rig.Tick(), TickOutcome::Executed);

    EXPECT_EQ(rig.Win.Starts, c.Starts);
    EXPECT_EQ(rig.Ws->DateiBox, c.DateiBox);
    // Box is checked only when the tick reported the box state at all.
    if (!rig.Win.Box.empty()) {
        EXPECT_EQ(rig.Win.Box.back(), c.DateiBox);
    }
    EXPECT_EQ(*rig.File.Content, "");
    EXPECT_EQ(rig.Win.States.back(), "Status: Bereit");
}

// Keys match regardless of case and need no line end, but a trailing blank makes the key unknown.
// Each unknown line, empty ones included, raises an Achtung message and unticks the box. A later
// recognised line ticks it again, and lines after an unknown one still run.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFileLines,
    ::testing::Values(LinesCase{"LowerCaseStarts", "startmessung\r\n", 1, true, {}},
                      LinesCase{"MixedCaseWithoutLineEndStarts", "StartMessung", 1, true, {}},
                      LinesCase{"TrailingBlankIsAnUnknownKey",
                                "STARTMESSUNG \r\n",
                                0,
                                false,
                                {"Kann STARTMESSUNG  nicht interpretieren!"}},
                      LinesCase{
                          "EmptyLineUnticks", "\r\n", 0, false, {"Kann  nicht interpretieren!"}},
                      LinesCase{"ARecognisedLineTicksAgain",
                                "\r\nXStart 5\r\n",
                                0,
                                true,
                                {"Kann  nicht interpretieren!"}},
                      LinesCase{"LinesAfterAnUnknownOneStillRun",
                                "Quatsch 1\r\nSTARTMESSUNG\r\n",
                                1,
                                false,
                                {"Kann Quatsch 1 nicht interpretieren!"}},
                      LinesCase{"EmptyFileOnlyChecks", "", 0, true, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Lines between MessList or ErgList n and EndList are taken verbatim as list entries, empty lines
// included, and only the section's header shows as an Interpretiere text.
TEST(CommandFile, AListSectionIsReadFromTheCommandFileItself) {
    Rig rig;
    rig.Ws->MessList = {"old"};
    rig.Ws->MaxSpikeCount = 40;
    rig.File.Content =
        "MessList\r\n1;2\r\n\r\n3;4\r\nEndList\r\nErgList 1\r\n1,3;\r\n\r\n2,2;5,1;\r\nEndList\r\n"
        "mAnzWieder 1\r\nXStart 8\r\n";

    rig.Tick();

    EXPECT_EQ(rig.Ws->MessList, (std::vector<std::string>{"1;2", "", "3;4"}));
    EXPECT_EQ(rig.Ws->ErgList[1], (std::vector<std::string>{"1,3;", "", "2,2;5,1;"}));
    EXPECT_EQ(rig.Ws->MaxSpikeCount, 3);  // the plot scales to the lists sent
    EXPECT_EQ(rig.Ws->MaxSpikeSum, 3);
    EXPECT_EQ(rig.Ws->XStart, 8.0);
    EXPECT_EQ(rig.Win.States,
              (std::vector<std::string>{"Status: Prüfe Datei", "Interpretiere: MessList",
                                        "Interpretiere: ErgList 1", "Interpretiere: mAnzWieder 1",
                                        "Interpretiere: XStart 8", "Status: Bereit"}));
    EXPECT_GE(rig.Win.Shown, 4);
    EXPECT_EQ(*rig.File.Content, "");
}

// A missing file and one locked by its writer both give NoFile with no status text and leave the
// content untouched, so the next tick can run it once the lock is gone.
TEST(CommandFile, AbsentOrLockedFileShowsNothingAndTheNextTickTriesAgain) {
    Rig rig;
    EXPECT_EQ(rig.Tick(), TickOutcome::NoFile);  // absent
    rig.File.Content = "XStart 3\r\n";
    rig.File.LockedByWriter = true;
    EXPECT_EQ(rig.Tick(), TickOutcome::NoFile);  // its writer holds the lock
    EXPECT_TRUE(rig.Win.States.empty());
    // 5000000 is XStart in a fresh Workspace, so the locked line has not run.
    EXPECT_EQ(rig.Ws->XStart, 5000000.0);
    EXPECT_EQ(*rig.File.Content, "XStart 3\r\n");

    rig.File.LockedByWriter = false;
    EXPECT_EQ(rig.Tick(), TickOutcome::Executed);
    EXPECT_EQ(rig.Ws->XStart, 3.0);
    EXPECT_EQ(*rig.File.Content, "");
}

TEST(CommandFile, ALineAppendedDuringTheRunSurvivesAndRunsAtTheNextTick) {
    Rig rig;
    rig.File.Content = "XStop 2000000\r\nSTARTMESSUNG\r\n";
    // Only the bytes the tick read are removed afterwards, so the appended line stays for the next
    // tick and is not run in this one.
    rig.Win.DuringRun = [&] { *rig.File.Content += "XStart 7\r\n"; };

    rig.Tick();
    EXPECT_EQ(rig.Win.Starts, 1);
    EXPECT_EQ(*rig.File.Content, "XStart 7\r\n");
    EXPECT_EQ(rig.Ws->XStart, 5000000.0);

    rig.Tick();
    EXPECT_EQ(rig.Ws->XStart, 7.0);
    // The second tick runs only the appended line; STARTMESSUNG is not run again.
    EXPECT_EQ(rig.Win.Starts, 1);
    EXPECT_EQ(*rig.File.Content, "");
}

// The file no longer begins with what the tick read, so it is left whole.
TEST(CommandFile, AFileRewrittenDuringTheTickIsLeftForTheNextTick) {
    Rig rig;
    rig.File.Content = "STARTMESSUNG\r\n";
    rig.Win.DuringRun = [&] { rig.File.Content = "XStart 9\r\n"; };
    rig.Tick();
    EXPECT_EQ(*rig.File.Content, "XStart 9\r\n");
}

// Either flag alone makes the tick return Skipped without even opening the file.
TEST(CommandFile, NoTickWhileATickOrARunIsUnderWay) {
    Rig rig;
    rig.File.Content = "XStart 4\r\n";
    for (bool* flag : {&rig.Busy.TickUnderWay, &rig.Busy.RunUnderWay}) {
        *flag = true;
        EXPECT_EQ(rig.Tick(), TickOutcome::Skipped);
        *flag = false;
    }
    EXPECT_EQ(rig.File.Opens, 0);
    EXPECT_EQ(*rig.File.Content, "XStart 4\r\n");
}

// A message box serves the event loop while it is open: the timer can fire inside it.
class ReenteringPrompts final : public Prompts {
public:
    std::function<void()> InsideBox;
    int Boxes = 0;
    void Message(const Text&, const Text&) override {
        ++Boxes;
        if (InsideBox) InsideBox();
    }
    bool YesNo(const Text&, const Text&) override { return false; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string&) override {
        return std::nullopt;
    }
};

// The inner tick is Skipped because the outer one is still under way; the outer tick then carries
// on past the unknown line and still starts the run.
TEST(CommandFile, ATickInsideAMessageBoxOfATickDoesNothing) {
    auto ws = std::make_unique<engine::Workspace>();
    ReenteringPrompts ask;
    Activity busy;
    MemoryCommandFile file;
    Window win(*ws, ask, busy);
    file.Content = "Quatsch\r\nSTARTMESSUNG\r\n";
    TickContext context{*ws, ask, win, file, busy};
    std::vector<TickOutcome> inner;
    ask.InsideBox = [&] { inner.push_back(DateiTimerTimer(context)); };

    DateiTimerTimer(context);

    EXPECT_EQ(ask.Boxes, 1);
    EXPECT_EQ(inner, std::vector<TickOutcome>{TickOutcome::Skipped});
    EXPECT_EQ(win.Starts, 1);
    EXPECT_EQ(*file.Content, "");
}

// The message includes the system's text for the error number, and the box is unticked, which ends
// file control.
TEST(CommandFile, AFileThatCannotBeEmptiedEndsFileControlWithAMessage) {
    Rig rig;
    rig.File.Content = "STARTMESSUNG\r\n";
    rig.File.ReplaceError = ENOSPC;
    rig.Ask.ExpectMessage("Achtung",
                          "Konnte kalomedrix.tod nicht leeren (No space left on device)! "
                          "Dateisteuerung beendet.");
    rig.Tick();
    EXPECT_EQ(rig.Win.Starts, 1);
    EXPECT_FALSE(rig.Ws->DateiBox);
    EXPECT_EQ(rig.Win.Box.back(), false);
}

// RestAfterTick gives what to write back: the bytes added after what was read, or nullopt when the
// file no longer starts with it, as when it was rewritten or cut short; with nothing read, all of
// it stays.
TEST(CommandFile, WhatStaysAfterATick) {
    struct Case {
        const char* Read;
        const char* Now;
        std::optional<std::string> Rest;
    };
    for (const Case& c : {Case{"A\r\n", "A\r\n", ""}, Case{"A\r\n", "A\r\nB\r\n", "B\r\n"},
                          Case{"A\r\n", "B\r\n", std::nullopt},
                          Case{"A\r\nB", "A\r\n", std::nullopt}, Case{"", "B", "B"}}) {
        EXPECT_EQ(RestAfterTick(c.Read, c.Now), c.Rest) << c.Read << " / " << c.Now;
    }
}

}  // namespace
}  // namespace kmx::control
