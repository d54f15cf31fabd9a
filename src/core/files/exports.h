#pragma once
// The three exports of the measured data: Matlab ASCII (".mtx"), plain ASCII (".txt", per
// repetition or summed, sorted or not) and the Spike 2 event list (".spk"). They read MessList,
// ErgList 1..MAnzWieder, MaxSpikeCount and MParams and change nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/safe_write.h"

namespace kmx::files {

// No export is built beyond this size. Real data stays far below it; a damaged file claiming
// two billion spikes in one millisecond would otherwise make a file of many gigabytes.
inline constexpr std::size_t MaxExportBytes = std::size_t{1} << 30;

// A point value with "0"s put in front until its part before the first "." has 9 characters
// ("5000000" -> "005000000", "0.2" -> "000000000.2", "-5000" -> "0000-5000").
std::string PaddedPointValue(std::string_view value);

// Fixed notation with two decimals (halves away from zero), right-aligned in 10 characters.
std::string FixedTime(double ms);

// The file texts (CR LF line ends); nothing when the file would exceed MaxExportBytes. Each walks
// an ErgList only as far as it and MessList both reach (Spike 2 needs no point texts).
// Matlab: "neuron=<fullPath>", then per response X, Y and exactly MaxSpikeCount items ("t,n"
// pairs, "X" for a failed point, then "-1"s), every item followed by a blank.
std::optional<std::string> MatlabExportText(const engine::Workspace& ws, std::string_view fullPath);
// Plain: padded X and Y, then the pairs (per repetition) or the summed spike count per point,
// "." replaced by ","; sorted: ascending, ASCII letters compared without case, equal lines once.
// In the sum a failed point adds no spikes.
std::string PlainExportText(const engine::Workspace& ws, bool summed, bool sorted);
// Spike 2: per response one onset line per sine and one line per spike, on one time line that
// advances by the longer of the two sines' periods per response.
std::optional<std::string> Spike2ExportText(const engine::Workspace& ws);

enum class Overwrite { Ask, Always };

// Every export's question before it replaces a file (Overwrite::Ask), and its refusal of a file
// over 1 GB.
bool ExportConfirmed(const std::string& fileName, Prompts& prompts, Overwrite overwrite);
void ReportExportTooLarge(const std::string& fileName, Prompts& prompts);

// The commands after their save dialogs. With Overwrite::Ask an existing file is only replaced
// after "Achtung, Datei vorhanden, überschreiben?" (caption "Export") was answered Yes. The plain
// export then asks "Datenmittelung durchführen?" and "Daten sortieren?" (caption "Datei
// exportieren"). Files are written safely; true when the file was written.
bool ExportMatlab(const engine::Workspace& ws, const std::string& fileName, Prompts& prompts,
                  FileOps& fileOps, Overwrite overwrite = Overwrite::Ask);
bool ExportPlain(const engine::Workspace& ws, const std::string& fileName, Prompts& prompts,
                 FileOps& fileOps, Overwrite overwrite = Overwrite::Ask);
bool ExportSpike2(const engine::Workspace& ws, const std::string& fileName, Prompts& prompts,
                  FileOps& fileOps, Overwrite overwrite = Overwrite::Ask);

}  // namespace kmx::files
