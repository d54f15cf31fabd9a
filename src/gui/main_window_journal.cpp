// The start-up question for an unfinished run: the rule lives in core (files/run_recovery.h);
// the window only shows what was restored.
#include <ctime>

#include "files/run_recovery.h"
#include "gui/main_window.h"
#include "platform/posix_file_ops.h"

namespace kmx::gui {

void MainWindow::OfferRunRecovery(const std::string& journalPath) {
    platform::PosixFileOps fileOps;
    std::string signal;
    if (files::OfferRecovery(Ws, Prompter, fileOps, journalPath, std::time(nullptr), &Signals,
                             &signal) != files::RecoveryOutcome::Restored)
        return;
    // The points come back with the signal the run recorded up to its last second.
    State.SignalFileName = signal;
    State.SignalRecorded = !signal.empty();
    SyncControlsFromWorkspace();
    UpdateDurationEstimate();
    PaintBox->update();
}

}  // namespace kmx::gui
