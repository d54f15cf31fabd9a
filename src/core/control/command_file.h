#pragma once
// Command-file control: another program writes parameter lines and "STARTMESSUNG" into
// "kalomedrix.tod" in the working directory; while "Dateisteuerung" is ticked the window runs
// one tick every 100 ms, which executes the file's lines in order and then empties the file.
//
// Nothing a controlling program writes is lost:
// - the tick holds an advisory lock (flock, exclusive) on the file from reading to emptying; a
//   file locked by its writer is left for the next tick, so a writer that takes the same lock
//   never has half its lines executed;
// - the tick reads the file once, executes what it read, and then removes only that: when the
//   file has grown meanwhile (a writer that does not lock appended a line, e.g. during a run),
//   the appended bytes stay in the file and run at the next tick; a file that no longer begins
//   with what was read (rewritten meanwhile) is left as it is.
// An absent file, or one that cannot be opened for reading and writing, shows nothing: the next
// tick tries again. A file that was executed but cannot be emptied would run the same commands
// (a measurement, say) again at every tick: the tick then says so and unticks "Dateisteuerung".

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompts.h"
#include "control/activity.h"
#include "engine/workspace.h"

namespace kmx::control {

inline constexpr const char* CommandFileName = "kalomedrix.tod";
inline constexpr int DateiTimerIntervalMs = 100;

// The command file opened for one tick, locked until it is destroyed.
class LockedFile {
public:
    virtual ~LockedFile() = default;
    // The whole content, from its start; 0, or the system's error number when reading fails.
    virtual int ReadAll(std::string& content) = 0;
    // Makes content the whole content of the file (the same file: a writer that has it open
    // keeps writing into it). 0, or the system's error number when writing fails.
    virtual int Replace(std::string_view content) = 0;
};

// Opens the command file (the platform does it with open and flock; tests keep it in memory).
class CommandFileSystem {
public:
    virtual ~CommandFileSystem() = default;
    // The file, opened for reading and writing and locked; nothing when it is absent, is no
    // regular file, cannot be opened, or is locked by someone else.
    virtual std::unique_ptr<LockedFile> OpenLocked(const std::string& fileName) = 0;
};

// What a tick needs from the window.
class CommandFileHost {
public:
    virtual ~CommandFileHost() = default;
    // Status panel 1, shown at once.
    virtual void ShowState(const Text& text) = 0;
    // Ticks or unticks "Dateisteuerung" (the workspace already holds the new state); the box's
    // change starts or stops the timer.
    virtual void SetDateiBox(bool ticked) = 0;
    // The controls show the workspace again (a line may have changed the repetitions, an option,
    // the comment or the display mode); the duration label and the plot follow.
    virtual void ShowWorkspace() = 0;
    // "STARTMESSUNG": runs "Starten" exactly as the button does and returns when the run has
    // ended.
    virtual void Starten() = 0;
};

struct TickContext {
    engine::Workspace& Ws;
    Prompts& Ask;
    CommandFileHost& Host;
    CommandFileSystem& Files;
    Activity& Busy;
    std::string FileName = CommandFileName;
};

enum class TickOutcome {
    Skipped,   // a tick or a run was under way
    NoFile,    // absent, unreadable or locked: nothing shown, nothing changed
    Executed,  // the file was read (possibly empty), its lines executed and removed
};

// DateiTimerTimer: one tick of the command file.
TickOutcome DateiTimerTimer(TickContext& tick);

// What stays in the file after a tick that executed `read`, when the file now holds `now`:
// the bytes appended since, or nothing (leave the file as it is) when `now` does not begin with
// `read`.
std::optional<std::string> RestAfterTick(std::string_view read, std::string_view now);

// The start command: the line in upper case (ASCII letters only) is exactly "STARTMESSUNG".
bool IsStartCommand(std::string_view line);

}  // namespace kmx::control
