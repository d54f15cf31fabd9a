/*
 * Restores an unfinished run from its journal at start-up and then puts the journal aside.
 * OfferRecovery reads the whole file through ReadJournalFile, parses it with ReadRunJournal and,
 * when the settings are complete, asks the question built by RecoveryQuestion; on Yes, RestoreRun
 * loads the settings through LoadParameterLines and then fills the lists, MAnzWieder and the
 * maxima. Whether or not the points were restored, the journal is renamed to the name
 * AsideJournalName finds, and a signal lying beside it follows under the new stem. A journal that
 * cannot be read gets no question and stays where it is.
 */
#include "files/run_recovery.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "engine/spike_list.h"
#include "files/line_source.h"
#include "files/parameter_file.h"
#include "files/signal_index.h"

namespace kmx::files {

bool RestoreRun(engine::Workspace& ws, const JournalContents& journal, Prompts& prompts) {
    // Without the B record the S lines may be cut off, so nothing is loaded and the workspace
    // stays as it was.
    if (!journal.SettingsComplete) return false;
    std::string text;
    for (const auto& line : journal.Settings) {
        text += line;
        text += '\n';
    }
    // The settings are checked before anything is taken over.
    {
        // A separate source reads only the first line, so settings that do not begin with the
        // parameter-file header are refused before LoadParameterLines touches the workspace; the
        // source below then starts again from the first line.
        TextLineSource check(text);
        std::string first;
        if (!check.ReadLine(first) || first != ParameterFileHeader) return false;
    }
    TextLineSource source(text);
    LoadParameterLines(ws, source, prompts);

    // Entry k of MessList is paired with entry k of ErgList[1], since in this mode every P record
    // is point k of repetition 1.
    if (journal.Presentations) {
        // The lists exactly as the run that chooses its points leaves them when it is stopped
        // after these presentations; the maxima are the ones of those lists, as there.
        std::vector<engine::Presentation> presentations;
        presentations.reserve(journal.MessList.size());
        for (std::size_t k = 0; k < journal.MessList.size(); ++k)
            presentations.push_back({journal.MessList[k], journal.ErgList[1][k]});
        engine::StorePresentations(ws, presentations);
        // MAnzWieder and the maxima are left to StorePresentations here; the code below is only
        // for runs with fixed points.
        return true;
    }
    ws.MessList = journal.MessList;
    // Repetitions are numbered from 1, so entry 0 is not copied.
    for (std::size_t r = 1; r < ws.ErgList.size(); ++r) ws.ErgList[r] = journal.ErgList[r];
    // Repetition 0 means no R record was read; MAnzWieder then keeps the value the settings
    // loaded.
    if (journal.Repetition > 0) ws.MAnzWieder = journal.Repetition;

    // The maxima as the run raised them, point after point (a failed point later in a column
    // can lower its sum; the run's maximum keeps the higher one).
    ws.MaxSpikeCount = 0;
    ws.MaxSpikeSum = 0;
    // Every point, taken in order, raises the maxima. For example, counts of 4 in repetition 1 and
    // 2 in repetition 2 at the same k give running sums of 4 and then 6, so MaxSpikeSum becomes 6;
    // a later point that lowers a running sum never lowers the maximum already reached.
    for (int r = 1; r <= journal.Repetition; ++r) {
        const auto& results = ws.ErgList[static_cast<std::size_t>(r)];
        for (std::size_t k = 0; k < results.size(); ++k) {
            ws.MaxSpikeCount = std::max(ws.MaxSpikeCount, engine::SpikeCount(results[k]));
            // The sum is kept in 64 bits so adding many counts cannot overflow; it is clamped to
            // INT32_MAX only when stored.
            std::int64_t sum = 0;
            for (int rr = 1; rr <= r; ++rr) {
                const auto& list = ws.ErgList[static_cast<std::size_t>(rr)];
                // An earlier list shorter than k adds nothing to the column's sum.
                if (k < list.size()) sum += engine::SpikeCount(list[k]);
            }
            if (sum > ws.MaxSpikeSum)
                ws.MaxSpikeSum = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
        }
    }
    return true;
}

// A missing file (ENOENT) is NotFound; any other failure to open it is ReadError, with errno kept
// for the message.
ReadJournalOutcome ReadJournalFile(const std::string& path, std::string& bytes, int& errorNumber) {
    bytes.clear();
    errorNumber = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        errorNumber = errno;
        return errorNumber == ENOENT ? ReadJournalOutcome::NotFound : ReadJournalOutcome::ReadError;
    }
    char block[65536];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file.get());
        bytes.append(block, n);
        // A short read ends the loop both at the end of the file and on an error; ferror below
        // tells the two apart.
        if (n < sizeof block) break;
    }
    if (std::ferror(file.get())) {
        // errno need not be set after a failed fread, so EIO is used and the message always has a
        // reason.
        errorNumber = errno != 0 ? errno : EIO;
        return ReadJournalOutcome::ReadError;
    }
    return ReadJournalOutcome::Read;
}

std::string AsideJournalName(const std::string& path, std::time_t now) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot counts as the start of an extension only after the last slash and not as the first
    // character of the name, so "a.b/journal" and "/x/.journal" get the stamp at their end.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    std::tm local{};
    // When localtime fails, the value-initialised struct is formatted instead of a null pointer
    // being read.
    if (const std::tm* t = std::localtime(&now)) local = *t;
    char date[32];
    std::strftime(date, sizeof date, "-%Y-%m-%d-%H%M%S", &local);
    std::string name = stem + date + ext;
    // The first free name wins; the numbering starts at 2, so the first variant is "-2".
    for (int n = 2; FileExists(name); ++n) name = stem + date + "-" + std::to_string(n) + ext;
    return name;
}

Text RecoveryQuestion(const std::string& path, const JournalContents& journal,
                      const std::string& asideName) {
    Text points =
        journal.Points == 1
            ? Text(KMX_TR("files", "1 gemessenen Punkt"))
            : Text(KMX_TR("files", "%1 gemessene Punkte")).Arg(std::to_string(journal.Points));
    // For presentations the wording names adaptive presentations and leaves the repetition out.
    if (journal.Presentations)
        points = journal.Points == 1
                     ? Text(KMX_TR("files", "1 Darbietung einer adaptiven Messung"))
                     : Text(KMX_TR("files", "%1 Darbietungen einer adaptiven Messung"))
                           .Arg(std::to_string(journal.Points));
    else if (journal.Repetition > 0)
        points = Text(KMX_TR("files", "%1 (Wiederholung %2)"))
                     .Arg(std::move(points))
                     .Arg(std::to_string(journal.Repetition));
    return Text(KMX_TR("files",
                       "Die letzte Messung wurde nicht beendet (Programmabbruch oder "
                       "Stromausfall).\nDas Messjournal %1 enthält %2.\n\nSollen die gemessenen "
                       "Punkte wiederhergestellt werden?\n\nDas Journal wird in jedem Fall als %3 "
                       "aufbewahrt."))
        .Arg(path)
        .Arg(std::move(points))
        .Arg(asideName);
}

RecoveryOutcome OfferRecovery(engine::Workspace& ws, Prompts& prompts, FileOps& fileOps,
                              const std::string& path, std::time_t now, SignalFiles* signalFiles,
                              std::string* signalAside) {
    // Cleared first, so the caller sees an empty name unless a signal was found.
    if (signalAside != nullptr) signalAside->clear();
    std::string bytes;
    int error = 0;
    switch (ReadJournalFile(path, bytes, error)) {
        case ReadJournalOutcome::NotFound:
            return RecoveryOutcome::NoJournal;
        case ReadJournalOutcome::ReadError:
            prompts.Message(
                CautionCaption,
                Text(KMX_TR("files", "Das Messjournal %1 kann nicht gelesen werden (%2)."))
                    .Arg(path)
                    .Arg(ErrorText(error)));
            // The journal is not renamed here, so it is found again at the next start-up.
            return RecoveryOutcome::Unreadable;
        case ReadJournalOutcome::Read:
            break;
    }
    const JournalContents journal = ReadRunJournal(bytes);
    // The aside name is chosen before the question so that the question and the message can name
    // it.
    const std::string aside = AsideJournalName(path, now);
    RecoveryOutcome outcome = RecoveryOutcome::KeptAside;
    if (!journal.SettingsComplete) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("files",
                                    "Das Messjournal %1 enthält keine vollständige Messung. Es "
                                    "wird als %2 aufbewahrt."))
                            .Arg(path)
                            .Arg(aside));
    } else if (prompts.YesNo(KMX_TR("files", "Messung wiederherstellen"),
                             RecoveryQuestion(path, journal, aside)) &&
               RestoreRun(ws, journal, prompts)) {
        outcome = RecoveryOutcome::Restored;
    }
    // FileOps returns minus the error number, hence -rc for ErrorText. After a failed rename the
    // signal is not moved and the outcome still reports a restore that took place.
    if (const int rc = fileOps.Rename(path, aside); rc != 0) {
        prompts.Message(
            CautionCaption,
            Text(KMX_TR("files", "Das Messjournal %1 kann nicht in %2 umbenannt werden (%3)."))
                .Arg(path)
                .Arg(aside)
                .Arg(ErrorText(-rc)));
        return outcome;
    }
    const std::string signal = SignalPathFor(path);
    if (signalFiles == nullptr || !signalFiles->Exists(signal)) return outcome;
    const std::string signalMoved = SignalPathFor(aside);
    if (int error = 0; !signalFiles->Move(signal, signalMoved, error)) {
        prompts.Message(
            CautionCaption,
            Text(KMX_TR("files", "Das Signal %1 kann nicht in %2 umbenannt werden (%3)."))
                .Arg(signal)
                .Arg(signalMoved)
                .Arg(ErrorText(error)));
        // After a failed move the caller is told where the signal still lies, under its old name.
        if (signalAside != nullptr) *signalAside = signal;
        return outcome;
    }
    if (signalAside != nullptr) *signalAside = signalMoved;
    return outcome;
}

}  // namespace kmx::files
