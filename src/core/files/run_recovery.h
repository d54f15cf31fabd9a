#pragma once
// Bringing back the points of a run that did not end: from the journal it left (run_journal.h)
// the settings as they were when it began and every point measured, put into the workspace as a
// stopped run leaves them: MessList and the ErgLists as far as they were measured, MAnzWieder
// the repetition under way, the measured sweep and stimulus, and the maxima as the run raised
// them. The presentations of a run that chooses its points (the adaptive run) are laid out as
// that run lays them out when it is stopped (engine::StorePresentations).

#include <ctime>
#include <string>

#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/run_journal.h"
#include "files/safe_write.h"
#include "files/signal_file.h"

namespace kmx::files {

// The settings of the journal as a parameter file (through LoadParameterLines), then the lists,
// MAnzWieder and the maxima. False, with nothing changed, when the settings are not complete.
bool RestoreRun(engine::Workspace& ws, const JournalContents& journal, Prompts& prompts);

enum class ReadJournalOutcome { Read, NotFound, ReadError };

// The whole file; errorNumber is the system's reason on ReadError.
ReadJournalOutcome ReadJournalFile(const std::string& path, std::string& bytes, int& errorNumber);

// The name a journal is kept under once it has been dealt with: the date and time put before
// its extension ("kalomedrix-messung-2024-03-07-142501.journal"), with "-2", "-3", ... added
// when that name is taken, so no earlier journal is ever replaced.
std::string AsideJournalName(const std::string& path, std::time_t now);

enum class RecoveryOutcome {
    NoJournal,   // nothing to do
    Restored,    // Yes: the points are in the workspace; the window shows them
    KeptAside,   // No, or a journal without a complete beginning: renamed aside, nothing changed
    Unreadable,  // the journal could not be read; it stays where it is
};

// At start-up: when the journal of an unfinished run lies at `path`, asks (caption "Messung
// wiederherstellen") whether to restore its points. Yes restores them; either way the journal
// is then renamed aside (AsideJournalName) rather than deleted: the points are in no saved file
// yet. A failed rename is reported with the system's reason. With `signalFiles`, the signal the run
// recorded beside the journal goes aside with it (under the journal's new stem), so that the
// next run does not replace it; `signalAside` then names it (empty when there was none).
RecoveryOutcome OfferRecovery(engine::Workspace& ws, Prompts& prompts, FileOps& fileOps,
                              const std::string& path, std::time_t now,
                              SignalFiles* signalFiles = nullptr,
                              std::string* signalAside = nullptr);

// The question OfferRecovery asks.
Text RecoveryQuestion(const std::string& path, const JournalContents& journal,
                      const std::string& asideName);

}  // namespace kmx::files
