// kmx recover: the points of an unfinished run, from the journal it left, into a data file.
#include <iostream>
#include <memory>
#include <string>

#include "cli_support.h"
#include "files/parameter_file.h"
#include "files/run_recovery.h"
#include "files/signal_index.h"
#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

// Reads the journal, restores its points into a fresh workspace, writes them as a data file, and
// then copies any recorded signal beside that file. Every failure along the way is reported and
// returns ExitFailed.
int RecoverCommand(const Args& args) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 2) return UsageError("recover takes a journal and OUT.KMX");
    const std::string& journalPath = parsed.Operands[0];

    StderrPrompts prompts;
    std::string bytes;
    int error = 0;
    // Only Read goes on. NotFound and ReadError each report with their own message and end the
    // command.
    switch (files::ReadJournalFile(journalPath, bytes, error)) {
        case files::ReadJournalOutcome::NotFound:
            prompts.Message(CautionCaption,
                            KMX_TR("files", "Konnte Datei %1 nicht finden!").Arg(journalPath));
            return ExitFailed;
        case files::ReadJournalOutcome::ReadError:
            prompts.Message(CautionCaption,
                            KMX_TR("files", "Das Messjournal %1 kann nicht gelesen werden (%2).")
                                .Arg(journalPath)
                                .Arg(files::ErrorText(error)));
            return ExitFailed;
        case files::ReadJournalOutcome::Read:
            break;
    }
    // The parsed journal tells how many leading bytes were usable (ValidBytes). Whatever follows
    // them counts as damaged and is skipped rather than failing the recovery.
    const files::JournalContents journal = files::ReadRunJournal(bytes);
    auto ws = std::make_unique<engine::Workspace>();
    // The workspace starts from defaults and RestoreRun fills it from the journal. A false return
    // means no complete measurement was found.
    engine::ResetToDefaults(*ws);
    if (!files::RestoreRun(*ws, journal, prompts)) {
        prompts.Message(CautionCaption,
                        KMX_TR("kmx", "Das Messjournal %1 enthält keine vollständige Messung.")
                            .Arg(journalPath));
        return ExitFailed;
    }
    // An adaptive run's journal counts presentations; its file lists each point once.
    const std::string damaged = std::to_string(bytes.size() - journal.ValidBytes);
    const std::string count = std::to_string(journal.Points);
    // count comes from the journal, while points is the number of entries in the restored list.
    const std::string points = std::to_string(ws->MessList.size());
    Text said;
    // One of four messages: presentations at points, or points alone, each with or without the
    // note on damaged trailing bytes.
    if (journal.Presentations)
        said = journal.ValidBytes < bytes.size()
                   ? KMX_TR("kmx",
                            "%1 Darbietungen an %2 Punkten wiederhergestellt (%3 Bytes am Ende "
                            "unvollständig oder beschädigt, übergangen)")
                         .Arg(count)
                         .Arg(points)
                         .Arg(damaged)
                   : KMX_TR("kmx", "%1 Darbietungen an %2 Punkten wiederhergestellt")
                         .Arg(count)
                         .Arg(points);
    else
        said = journal.ValidBytes < bytes.size()
                   ? KMX_TR("kmx",
                            "%1 Punkte wiederhergestellt (%2 Bytes am Ende "
                            "unvollständig oder beschädigt, übergangen)")
                         .Arg(count)
                         .Arg(damaged)
                   : KMX_TR("kmx", "%1 Punkte wiederhergestellt").Arg(count);
    // The summary is printed before the data file is written, so it shows even when the write
    // fails.
    std::cerr << InMessageLanguage(said) << '\n';
    platform::PosixFileOps fileOps;
    // A failed write stops here, before any signal is copied.
    if (!files::WriteParameterFile(*ws, parsed.Operands[1], prompts, fileOps)) return ExitFailed;
    // The signal the run recorded beside its journal, made whole beside the data.
    const std::string signalPath = files::SignalPathFor(journalPath);
    // A journal without a signal beside it still recovers: the data file alone counts as success.
    if (!platform::SignalExists(signalPath)) return ExitOk;
    const std::string outSignal = files::SignalPathFor(parsed.Operands[1]);
    // Cleared so that a code left from reading the journal is not reported. A copy that fails
    // without setting one reports the file as no signal of this program.
    error = 0;
    if (!platform::CopySignal(signalPath, outSignal, error)) {
        prompts.Message(
            CautionCaption,
            Text(KMX_TR("kmx", "Das Signal %1 konnte nicht wiederhergestellt werden (%2)."))
                .Arg(signalPath)
                .Arg(error != 0 ? Text(files::ErrorText(error))
                                : Text(KMX_TR("kmx", "kein Signal dieses Programms"))));
        return ExitFailed;
    }
    std::cerr << InMessageLanguage(
                     Text(KMX_TR("kmx", "Signal wiederhergestellt: %1")).Arg(outSignal))
              << '\n';
    return ExitOk;
}

}  // namespace kmx::cli
