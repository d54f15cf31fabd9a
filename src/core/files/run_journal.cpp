/*
 * Keeps a crash journal of a run and reads one back. The file starts with a header line; every
 * later line is an eight-digit hex CRC-32 of the payload, a blank, the payload and CR LF. Payloads
 * are S (one escaped settings line), B (end of settings), A, R r (repetition r begins) and P r k
 * point spikes. RunJournal writes these in the order RunStarted, then RepetitionStarted and
 * PointMeasured, then RunEnded. Any write or sync failure drops the handle, so later calls do
 * nothing. ReadRunJournal replays the records and stops at the first torn, corrupt or out-of-order
 * line, recording in ValidBytes how far the good part reaches.
 */
#include "files/run_journal.h"

#include <charconv>
#include <cstdio>

#include "files/line_source.h"
#include "files/parameter_file.h"

namespace kmx::files {

namespace {

// Lookup table for byte-at-a-time CRC-32, built at compile time.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kCrcTable = MakeCrcTable();

// Lower-case digits, which is the form Escape writes.
constexpr char kHex[] = "0123456789abcdef";

// "%", CR and LF always; the blank too where it separates fields.
std::string Escape(std::string_view text, bool blank) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '\r' || c == '\n' || (blank && c == ' ')) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15u];
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts both cases, so "%2F" and "%2f" decode the same.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' must be followed by two hex digits: "%2" at the end or "%zz" makes the whole text fail.
// Every other byte is copied as is.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = HexDigit(text[i + 1]);
        const int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// A positive decimal number of at most 9 digits, nothing else.
bool ParseCount(std::string_view text, std::size_t& value) {
    // "007" gives 7, while "0", "" and "1234567890" are rejected. Nine digits always fit in
    // size_t.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value > 0;
}

// Splits on every single blank: "a  b" gives "a", "" and "b", and empty text gives one empty
// field.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto blank = text.find(' ');
        fields.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) return fields;
        text.remove_prefix(blank + 1);
    }
}

// "run.jnl" gives ".", "/run.jnl" gives "/", and "/a/b.jnl" gives "/a".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Applies one record to the contents; false when it does not fit what came before.
bool ApplyRecord(std::string_view payload, JournalContents& j) {
    // The kind letter must stand alone or be followed by a blank, so "Bx" and "Sabc" are rejected.
    if (payload.empty()) return false;
    const char kind = payload[0];
    if (payload.size() > 1 && payload[1] != ' ') return false;
    const std::string_view rest = payload.size() > 1 ? payload.substr(2) : std::string_view{};
    switch (kind) {
        case 'S': {
            // Settings lines come only before B.
            if (j.SettingsComplete) return false;
            std::string line;
            if (!Unescape(rest, line)) return false;
            j.Settings.push_back(std::move(line));
            return true;
        }
        case 'B':
            if (j.SettingsComplete || payload.size() != 1) return false;
            j.SettingsComplete = true;
            return true;
        case 'A':
            // A is allowed once, after B and before any repetition. It also limits the run to a
            // single repetition.
            if (!j.SettingsComplete || j.Presentations || j.Repetition != 0 || payload.size() != 1)
                return false;
            j.Presentations = true;
            return true;
        case 'R': {
            std::size_t r = 0;
            if (!j.SettingsComplete || !ParseCount(rest, r)) return false;
            // Repetitions must follow each other one by one, starting at 1: after R 2, only R 3
            // fits.
            if (r != static_cast<std::size_t>(j.Repetition) + 1 ||
                r > static_cast<std::size_t>(engine::MaxRepetitions) || (j.Presentations && r > 1))
                return false;
            // A repetition after the first begins only when the one before measured every point.
            if (r > 1 && j.ErgList[r - 1].size() != j.MessList.size()) return false;
            j.Repetition = static_cast<int>(r);
            // Clears any leftover from an earlier attempt at this repetition.
            j.ErgList[r].clear();
            return true;
        }
        case 'P': {
            const auto fields = SplitBlanks(rest);
            std::size_t r = 0, k = 0;
            if (fields.size() != 4 || !ParseCount(fields[0], r) || !ParseCount(fields[1], k))
                return false;
            // A point must belong to the current repetition, so a P before any R fails.
            if (r != static_cast<std::size_t>(j.Repetition) || r == 0) return false;
            auto& results = j.ErgList[r];
            // Points come in order 1, 2, 3… with no gaps or repeats.
            if (k != results.size() + 1) return false;
            std::string point, spikes;
            if (!Unescape(fields[2], point) || !Unescape(fields[3], spikes)) return false;
            // Repetition 1 builds MessList. Later repetitions must repeat the same point text at
            // the same position.
            if (r == 1) {
                j.MessList.push_back(std::move(point));
            } else if (k > j.MessList.size() || j.MessList[k - 1] != point) {
                return false;
            }
            results.push_back(std::move(spikes));
            ++j.Points;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Starts from all ones and inverts the result, so Crc32 of empty input is 0.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string JournalRecordLine(std::string_view payload) {
    char crc[9];
    // Eight hex digits plus the terminating NUL fill the nine bytes.
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(payload)));
    std::string line(crc, 8);
    line += ' ';
    line.append(payload);
    line += "\r\n";
    return line;
}

RunJournal::RunJournal(std::string path, FileOps& fileOps, Prompts& prompts, Clock& clock)
    : FilePath(std::move(path)), Ops(fileOps), Ask(prompts), Time(clock) {}

RunJournal::~RunJournal() {
    Drop();
}

// After Drop, Handle is -1 and Append and Flush return at once.
void RunJournal::Drop() {
    if (Handle >= 0) Ops.Close(Handle);
    Handle = -1;
    Unflushed = false;
}

// Write may take only part of the bytes, so this loops. An error or a zero-byte write drops the
// journal for the rest of the run, without a message.
void RunJournal::Append(const std::string& bytes, bool flush) {
    if (Handle < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = Ops.Write(Handle, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return Drop();
        done += static_cast<std::size_t>(n);
    }
    Unflushed = true;
    // NowDays counts days; multiplying by 86400000 gives milliseconds, so half a second is
    // 0.5/86400 days, or 500 ms.
    const double sinceMs = (Time.NowDays() - LastFlushDays) * 86400000.0;
    if (flush || sinceMs >= FlushIntervalMs - FlushToleranceMs) Flush();
}

void RunJournal::Flush() {
    if (Handle < 0 || !Unflushed) return;
    // The time is noted before the sync, so a failed sync does not make the next Append retry
    // straight away.
    LastFlushDays = Time.NowDays();
    Unflushed = false;
    // A failed sync drops the journal, just as a failed write does.
    if (Ops.Sync(Handle) != 0) Drop();
}

void RunJournal::RunStarted(const engine::Workspace& ws) {
    Drop();
    Created = false;
    // A negative result is a negated error code, passed back through ErrorText.
    const int handle = Ops.CreateNew(FilePath, std::nullopt);
    if (handle < 0) {
        Ask.Message(CautionCaption,
                    Text(KMX_TR("files",
                                "Das Messjournal %1 kann nicht angelegt werden (%2). Die Messung "
                                "läuft ohne Journal: bei einem Absturz gehen die Messpunkte "
                                "verloren."))
                        .Arg(FilePath)
                        .Arg(ErrorText(-handle)));
        // The run goes on without a journal; every later call finds Handle < 0.
        return;
    }
    Handle = handle;
    Created = true;
    std::string text(RunJournalHeader);
    text += "\r\n";
    // The settings are the complete parameter-file text, one S record per line, so a reader can
    // rebuild the workspace from them.
    const std::string settings = ParameterFileText(ws);
    TextLineSource lines(settings);
    std::string line;
    while (lines.ReadLine(line)) text += JournalRecordLine("S " + Escape(line, false));
    text += JournalRecordLine("B");
    // Forced to disk, so the settings are safe before the first point is measured.
    Append(text, true);
    // The journal's name must survive a power cut as well as its contents.
    Ops.SyncFolder(FolderOf(FilePath));
}

void RunJournal::PointsArePresentations() {
    Append(JournalRecordLine("A"), false);
}

void RunJournal::RepetitionStarted(int r) {
    Append(JournalRecordLine("R " + std::to_string(r)), false);
}

void RunJournal::PointMeasured(int r, std::size_t k, const std::string& pointText,
                               const std::string& spikeList) {
    // Returns early so the record is not built when there is no journal.
    if (Handle < 0) return;
    Append(JournalRecordLine("P " + std::to_string(r) + " " + std::to_string(k) + " " +
                             Escape(pointText, true) + " " + Escape(spikeList, true)),
           false);
}

void RunJournal::RepetitionEnded(int) {
    Flush();
}

void RunJournal::RunEnded() {
    Flush();
    Drop();
    if (RemoveWhenRunEnds) Remove();
}

void RunJournal::Remove() {
    Drop();
    // Only a file this object created itself is removed.
    if (Created) {
        Ops.Remove(FilePath);
        Ops.SyncFolder(FolderOf(FilePath));
    }
    Created = false;
}

JournalContents ReadRunJournal(std::string_view bytes) {
    JournalContents j;
    std::size_t pos = 0;
    bool first = true;
    std::string_view text = bytes;
    while (pos < text.size()) {
        const auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos) break;  // torn: no line end yet
        std::string_view line = text.substr(pos, lf - pos);
        // Every line must end in CR LF; a bare LF stops the reading there.
        if (line.empty() || line.back() != '\r') break;
        line.remove_suffix(1);
        if (first) {
            // A wrong header leaves HeaderOk false and ValidBytes 0.
            if (line != RunJournalHeader) break;
            j.HeaderOk = true;
            first = false;
        } else {
            // Needs the eight CRC digits and a blank; an empty payload is then rejected by
            // ApplyRecord.
            if (line.size() < 9 || line[8] != ' ') break;
            std::uint32_t crc = 0;
            const auto [end, ec] = std::from_chars(line.data(), line.data() + 8, crc, 16);
            if (ec != std::errc{} || end != line.data() + 8) break;
            const std::string_view payload = line.substr(9);
            // The first bad line ends the replay, and every record before it stays applied to j.
            if (Crc32(payload) != crc || !ApplyRecord(payload, j)) break;
        }
        pos = lf + 1;
        // The byte offset just past the last good line, for example where a torn final line
        // begins.
        j.ValidBytes = pos;
    }
    return j;
}

}  // namespace kmx::files
