/*
 * Builds the Matlab, plain and Spike 2 texts of the stored results and writes them. Every reader
 * splits a response into ";"-separated "t,n" pairs with NextPair and walks repetitions
 * 1..RepetitionsStored. The Matlab and Spike 2 builders first estimate their size and give nothing
 * past MaxExportBytes, which WriteExport reports instead of writing. Each command calls
 * ExportConfirmed before building anything.
 */
#include "files/exports.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/leading_dot_double.h"
#include "common/number_text.h"
#include "engine/stimulus_params.h"
#include "files/line_source.h"

namespace kmx::files {

namespace {

using engine::ParamIndex;
using engine::Workspace;

// Splits off the part of `rest` before the next ";" (all of it when there is none).
std::string_view NextPair(std::string_view& rest) {
    // For "1.5,2;3,1", the first call returns "1.5,2" and leaves "3,1"; the second returns "3,1"
    // and leaves empty. A trailing ";" yields no empty pair.
    const auto semi = rest.find(';');
    const std::string_view pair = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    return pair;
}

// The count of a pair "t,n": the decimal digits after its first ",", as the spike count reads
// them; 0 for a pair without "," (a failed point "X").
std::int64_t PairCount(std::string_view pair) {
    // For example, "12.5,3" gives 3.
    const auto comma = pair.find(',');
    if (comma == std::string_view::npos) return 0;
    return LeadingDigits(pair.substr(comma + 1));
}

double PairTime(std::string_view pair) {
    return LeadingDotDouble(pair.substr(0, pair.find(',')));
}

// How many entries of ErgList r have a point text.
std::size_t Walk(const Workspace& ws, int r) {
    // Taking the minimum keeps MessList[j] valid for every j the loops reach.
    return std::min(ws.ErgList[static_cast<std::size_t>(r)].size(), ws.MessList.size());
}

const std::string& Entry(const Workspace& ws, int r, std::size_t j) {
    return ws.ErgList[static_cast<std::size_t>(r)][j];
}

bool AsciiLessNoCase(const std::string& a, const std::string& b) {
    // Only a–z are folded; other bytes, including UTF-8 ones, compare by value.
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
        });
}

bool WriteExport(const std::string& fileName, const std::optional<std::string>& text,
                 Prompts& prompts, FileOps& fileOps) {
    // An empty text means the size estimate passed MaxExportBytes.
    if (!text) {
        ReportExportTooLarge(fileName, prompts);
        return false;
    }
    return SafeWriteFile(fileName, *text, fileOps, prompts);
}

}  // namespace

bool ExportConfirmed(const std::string& fileName, Prompts& prompts, Overwrite overwrite) {
    // When the file does not exist or Overwrite::Always is given, no question is asked.
    if (overwrite == Overwrite::Always || !FileExists(fileName)) return true;
    return prompts.YesNo(KMX_TR("files", "Export"),
                         KMX_TR("files", "Achtung, Datei vorhanden, überschreiben?"));
}

void ReportExportTooLarge(const std::string& fileName, Prompts& prompts) {
    prompts.Message(CautionCaption,
                    Text(KMX_TR("files",
                                "Der Export nach %1 würde größer als 1 GB; es wurde nichts "
                                "geschrieben!"))
                        .Arg(fileName));
}

std::string PaddedPointValue(std::string_view value) {
    // `find` gives npos when there is no ".", so `head` becomes the whole length. A head of 9 or
    // more characters is left unpadded.
    const std::size_t head = std::min(value.find('.'), value.size());
    std::string out;
    if (head < 9) out.assign(9 - head, '0');
    out.append(value);
    return out;
}

std::string FixedTime(double ms) {
    std::string text = FormatFixed(ms, 2);
    // For example, 12.5 becomes "12.50" with five leading blanks; longer texts are not cut.
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

std::optional<std::string> MatlabExportText(const Workspace& ws, std::string_view fullPath) {
    const int reps = engine::RepetitionsStored(ws);
    // A MaxSpikeCount of zero or less means no items, so each line holds only X and Y.
    const std::size_t items = ws.MaxSpikeCount > 0 ? static_cast<std::size_t>(ws.MaxSpikeCount) : 0;

    // Every line carries exactly MaxSpikeCount items, "-1" for the missing ones.
    std::size_t size = fullPath.size() + 9;
    // Per line the estimate counts the point, the entry, 4 bytes for blanks and line end, and 3
    // bytes per item. Items are capped before multiplying so the product cannot overflow, and the
    // check inside the loop stops early on huge data.
    for (int r = 1; r <= reps; ++r)
        for (std::size_t j = 0; j < Walk(ws, r); ++j) {
            size += ws.MessList[j].size() + Entry(ws, r, j).size() + 4;
            size += std::min(items, MaxExportBytes) * 3;
            if (size > MaxExportBytes) return std::nullopt;
        }

    std::string out;
    out.reserve(size);
    AppendLine(out, "neuron=" + std::string(fullPath));
    for (int r = 1; r <= reps; ++r) {
        for (std::size_t j = 0; j < Walk(ws, r); ++j) {
            const std::string_view point = ws.MessList[j];
            const auto semi = point.find(';');
            // X is the text before the first ";", and Y is everything after it, further ";" fields
            // included.
            out.append(point.substr(0, semi));
            out.push_back(' ');
            if (semi != std::string_view::npos) out.append(point.substr(semi + 1));
            out.push_back(' ');
            std::string_view rest = Entry(ws, r, j);
            std::size_t k = 0;
            // At most `items` pairs are written; pairs beyond MaxSpikeCount are dropped.
            for (; k < items && !rest.empty(); ++k) {
                out.append(NextPair(rest));
                out.push_back(' ');
            }
            // For example, with MaxSpikeCount 4 and the entry "1,2;3,1", the line ends "1,2 3,1 -1
            // -1 ".
            for (; k < items; ++k) out.append("-1 ");
            out.append("\r\n");
        }
    }
    return out;
}

std::string PlainExportText(const Workspace& ws, bool summed, bool sorted) {
    const int reps = engine::RepetitionsStored(ws);
    const std::int64_t maxPairs = std::max<std::int32_t>(ws.MaxSpikeCount, 0);
    std::vector<std::string> lines;

    auto startLine = [&ws](std::size_t j) {
        const std::string_view point = ws.MessList[j];
        const auto semi = point.find(';');
        const std::string_view y =
            semi == std::string_view::npos ? std::string_view{} : point.substr(semi + 1);
        return PaddedPointValue(point.substr(0, semi)) + " " + PaddedPointValue(y) + " ";
    };

    if (summed) {
        // Points are taken from repetition 1; when no repetition is stored, no lines are made.
        const std::size_t points = reps >= 1 ? Walk(ws, 1) : 0;
        for (std::size_t i = 0; i < points; ++i) {
            std::int64_t total = 0;
            for (int r = 1; r <= reps; ++r) {
                if (i >= ws.ErgList[static_cast<std::size_t>(r)].size()) continue;
                std::string_view rest = Entry(ws, r, i);
                // For example, "1,2;3,1" in repetition 1 and "2,4" in repetition 2 total 7. Pairs
                // past MaxSpikeCount are not counted.
                for (std::int64_t k = 0; k < maxPairs && !rest.empty(); ++k)
                    total += PairCount(NextPair(rest));
            }
            lines.push_back(startLine(i) + std::to_string(total));
        }
    } else {
        for (int r = 1; r <= reps; ++r) {
            for (std::size_t j = 0; j < Walk(ws, r); ++j) {
                std::string line = startLine(j);
                std::string_view rest = Entry(ws, r, j);
                for (std::int64_t k = 0; k < maxPairs && !rest.empty(); ++k) {
                    line.append(NextPair(rest));
                    line.push_back(' ');
                }
                lines.push_back(std::move(line));
            }
        }
    }
    // This runs over whole lines, so points in the pairs change too: "0.5,2" becomes "0,5,2".
    for (auto& line : lines) std::replace(line.begin(), line.end(), '.', ',');  // decimal commas

    if (sorted) {
        // Ascending; of lines equal but for the case of letters the first one made stays.
        std::stable_sort(lines.begin(), lines.end(), AsciiLessNoCase);
        auto same = [](const std::string& a, const std::string& b) {
            return !AsciiLessNoCase(a, b) && !AsciiLessNoCase(b, a);
        };
        // std::unique removes only neighbours; the sort has just made equal lines adjacent.
        // Unsorted output keeps duplicates.
        lines.erase(std::unique(lines.begin(), lines.end(), same), lines.end());
    }
    std::string out;
    for (const auto& line : lines) AppendLine(out, line);
    return out;
}

std::optional<std::string> Spike2ExportText(const Workspace& ws) {
    const int reps = engine::RepetitionsStored(ws);
    // The size check counts kLineBytes per written line.
    constexpr std::size_t kLineBytes = 38;

    std::size_t size = 0;
    for (int r = 1; r <= reps; ++r)
        for (const auto& entry : ws.ErgList[static_cast<std::size_t>(r)]) {
            // Each response has two onset lines, even when it has no spikes.
            size += 2 * kLineBytes;
            std::string_view rest = entry;
            while (!rest.empty()) {
                const auto n =
                    static_cast<std::size_t>(std::max<std::int64_t>(PairCount(NextPair(rest)), 0));
                size += std::min(n, MaxExportBytes) * kLineBytes;
                if (size > MaxExportBytes) return std::nullopt;
            }
        }

    // The stimulus period: the longer of start + T1 + T2 + T3 + T4 of the two sines.
    const auto& v = ws.MParams.Value;
    // For example, sums of 100 for sine 1 and 150 for sine 2 make each response advance the time
    // line by 150.
    auto period = [&v](int s) {
        double sum = 0.0;
        for (int p = engine::StartDelay; p <= engine::T4Pause; ++p)
            sum += v[static_cast<std::size_t>(ParamIndex(p, s))];
        return sum;
    };
    const double p = std::max(period(0), period(1));
    const double start1 = v[static_cast<std::size_t>(ParamIndex(engine::StartDelay, 0))];
    const double start2 = v[static_cast<std::size_t>(ParamIndex(engine::StartDelay, 1))];

    std::string out;
    out.reserve(size);
    double t0 = 0.0;
    for (int r = 1; r <= reps; ++r) {
        for (const auto& entry : ws.ErgList[static_cast<std::size_t>(r)]) {
            AppendLine(out, FixedTime(t0 + start1) + " ;            ;           ");
            // The start delay of sine 2 counts from the start of sine 1.
            AppendLine(out, "           ; " + FixedTime(t0 + start1 + start2) + " ;           ");
            std::string_view rest = entry;
            while (!rest.empty()) {
                const std::string_view pair = NextPair(rest);
                // n is 0 for a failed point, so it writes no spike lines. For n = 3 at t = 10, the
                // spikes fall at 10.25, 10.5 and 10.75.
                const std::int64_t n = PairCount(pair);
                const double t = PairTime(pair);
                // The n spikes of one millisecond slot are spread evenly inside it.
                for (std::int64_t k = 1; k <= n; ++k)
                    AppendLine(out,
                               "           ;            ; " +
                                   FixedTime(t0 + t +
                                             static_cast<double>(k) / static_cast<double>(n + 1)));
            }
            // t0 is never reset, so repetition 2 continues after the last response of repetition
            // 1.
            t0 += p;
        }
    }
    return out;
}

bool ExportMatlab(const Workspace& ws, const std::string& fileName, Prompts& prompts,
                  FileOps& fileOps, Overwrite overwrite) {
    if (!ExportConfirmed(fileName, prompts, overwrite)) return false;
    std::error_code ec;
    // The "neuron=" line gets an absolute, normalized path; if that fails, the name is used as
    // given.
    std::string fullPath = std::filesystem::absolute(fileName, ec).lexically_normal().string();
    if (ec) fullPath = fileName;
    return WriteExport(fileName, MatlabExportText(ws, fullPath), prompts, fileOps);
}

bool ExportPlain(const Workspace& ws, const std::string& fileName, Prompts& prompts,
                 FileOps& fileOps, Overwrite overwrite) {
    if (!ExportConfirmed(fileName, prompts, overwrite)) return false;
    // Both questions come after the overwrite check. The plain text has no size limit, so it goes
    // straight to SafeWriteFile.
    const bool summed = prompts.YesNo(KMX_TR("files", "Datei exportieren"),
                                      KMX_TR("files", "Datenmittelung durchführen?"));
    const bool sorted =
        prompts.YesNo(KMX_TR("files", "Datei exportieren"), KMX_TR("files", "Daten sortieren?"));
    return SafeWriteFile(fileName, PlainExportText(ws, summed, sorted), fileOps, prompts);
}

bool ExportSpike2(const Workspace& ws, const std::string& fileName, Prompts& prompts,
                  FileOps& fileOps, Overwrite overwrite) {
    if (!ExportConfirmed(fileName, prompts, overwrite)) return false;
    return WriteExport(fileName, Spike2ExportText(ws), prompts, fileOps);
}

}  // namespace kmx::files
