#pragma once
// The run journal: while a run is under way, everything needed to rebuild its results is
// appended to "kalomedrix-messung.journal" in the working folder. Every record is handed to the
// system as soon as it is made, so a crash or a killed program costs at most the point being
// measured. The flushes to the disk are grouped, as databases group commits: a record is flushed
// once about 0.2 s have passed since the last flush, and always at the end of a repetition, at a
// stop and at the run's end; so a power cut costs the point being measured and at most the last
// 0.2 s of points, and a point of the hardware that lasts 0.2 s or more still gets a flush of its
// own. A run that ends or is stopped removes its journal once its results are in memory; a
// journal found at start-up is an unfinished run (see run_recovery.h).
//
// The file is 8-bit text with CR LF line ends. The first line is "Kalomedrix Messjournal v1.0";
// every further line is one record: its CRC-32 as 8 hex digits, a blank, and the record itself:
//
//   S <line>            one line of the parameter file as it stood when the run began (the
//                       settings, the measured copies, the emptied lists)
//   B                   the settings are complete; the run begins
//   A                   (only right after B) the run chooses its points as it goes: every P
//                       record is one presentation, point k of repetition 1, and the lists
//                       hold the presentations as StorePresentations lays them out. Without
//                       it, point k of repetition r is entry k of ErgList[r]. A reader that
//                       does not know the record stops there, with the settings and no point.
//   R <r>               repetition r has started (MAnzWieder = r)
//   P <r> <k> <point> <SpikeList>
//                       point k of repetition r: its point text and its response
//
// Texts are written with "%", CR and LF (and, inside P records, the blank) as "%XX", so a
// record is always exactly one line. A record counts only when its line is complete, its
// checksum matches and it follows the ones before it; reading stops at the first that does
// not, so a torn last record is skipped and never misread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/prompts.h"
#include "engine/run_recorder.h"
#include "engine/workspace.h"
#include "files/safe_write.h"

namespace kmx::files {

inline constexpr std::string_view RunJournalName = "kalomedrix-messung.journal";
inline constexpr std::string_view RunJournalHeader = "Kalomedrix Messjournal v1.0";

// CRC-32 as in zip and PNG (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(std::string_view bytes);

// One record as a line of the journal: checksum, blank, payload, CR LF.
std::string JournalRecordLine(std::string_view payload);

// Writes the journal of one run through the FileOps seam. A journal that cannot be created (one
// is there already, or the folder is not writable) is reported before the run begins, and the
// run goes on without one. A write or flush that fails later ends the journal quietly (a box in
// the middle of an unattended run would hold the run up); what was flushed before stays
// readable, and the run removes the file as usual when it ends. The clock times the grouped
// flushes.
class RunJournal final : public engine::RunRecorder {
public:
    RunJournal(std::string path, FileOps& fileOps, Prompts& prompts, Clock& clock);
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    void RunStarted(const engine::Workspace& ws) override;
    void PointsArePresentations() override;
    void RepetitionStarted(int r) override;
    void PointMeasured(int r, std::size_t k, const std::string& pointText,
                       const std::string& spikeList) override;
    void RepetitionEnded(int r) override;
    void RunEnded() override;

    // A record is flushed once FlushIntervalMs have passed since the last flush began, less
    // FlushToleranceMs: points of the hardware arrive with a few milliseconds of jitter, and one
    // that lasts FlushIntervalMs must not lose its flush to that.
    static constexpr double FlushIntervalMs = 200.0;
    static constexpr double FlushToleranceMs = 20.0;

    // Removes the journal this run created (once). RunEnded calls it unless RemoveWhenRunEnds is
    // false: kmx run keeps the journal until the result file is written.
    void Remove();
    bool RemoveWhenRunEnds = true;

    // True while records are being written.
    bool Writing() const { return Handle >= 0; }
    const std::string& Path() const { return FilePath; }

private:
    // Writes the bytes at once; flushes them when `flush` is true or the interval has passed.
    void Append(const std::string& bytes, bool flush);
    void Flush();
    void Drop();

    std::string FilePath;
    FileOps& Ops;
    Prompts& Ask;
    Clock& Time;
    int Handle = -1;
    bool Created = false;
    bool Unflushed = false;      // records written since the last flush
    double LastFlushDays = 0.0;  // the clock when the last flush began
};

// What a journal holds, as far as its records are complete and consistent.
struct JournalContents {
    bool HeaderOk = false;
    bool SettingsComplete = false;      // the B record was read
    bool Presentations = false;         // the A record was read
    std::vector<std::string> Settings;  // parameter-file lines
    int Repetition = 0;                 // the last repetition started, 0 for none
    std::vector<std::string> MessList;  // the point texts of repetition 1, as recorded
    std::array<std::vector<std::string>, engine::MaxRepetitions + 1> ErgList;
    std::size_t Points = 0;      // P records read
    std::size_t ValidBytes = 0;  // length of the part that was read
};

JournalContents ReadRunJournal(std::string_view bytes);

}  // namespace kmx::files
