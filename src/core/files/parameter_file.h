#pragma once
// The parameter and data file (".KMX"): the whole measurement state of the main window in one
// line-oriented 8-bit text, "key value" per line, CR LF line ends, numbers with a decimal point.
// The same line interpreter executes the command file, so every key is also a remote command.
//
// Texts (comment, axis captions, the repetitions text, list entries) are stored as the bytes they
// are: the program's own strings are UTF-8, a file written elsewhere may hold another 8-bit code
// page, and neither is converted, so every text comes back byte for byte.

#include <string>
#include <string_view>
#include <vector>

#include "common/prompts.h"
#include "engine/stimulus_params.h"
#include "engine/workspace.h"
#include "files/line_source.h"
#include "files/safe_write.h"

namespace kmx::files {

inline constexpr std::string_view ParameterFileHeader = "Kalomedrix Parameterfile v1.0";

// The complete file text, line by line in the order other programs rely on.
std::string ParameterFileText(const engine::Workspace& ws);

// Writes the file without asking (a safe write: on failure the old file stays, with a message).
bool WriteParameterFile(const engine::Workspace& ws, const std::string& fileName, Prompts& prompts,
                        FileOps& fileOps);

struct SaveOutcome {
    bool Written = false;
    // The name the save dialog proposes next time: the overwrite query may have edited it.
    std::string FileName;
};

// "Speichern" after the save dialog returned fileName: when that file exists, the query
// "Dateiname existiert bereits überschreiben?" (caption "Achtung!") shows the name for editing;
// Cancel writes nothing, OK writes under the (possibly edited) name without a further question.
SaveOutcome SaveParameterFile(const engine::Workspace& ws, const std::string& fileName,
                              Prompts& prompts, FileOps& fileOps);

enum class LoadOutcome { Loaded, NotFound, InvalidHeader, ReadError };

// "Laden" and "Default.KMX" at start-up: a missing file shows "Konnte Datei <name> nicht
// finden!" and changes nothing. A first line other than the header shows "Parameterfile hat
// ungültiges Format!" and takes nothing over. Otherwise the comment is emptied, "Stimulus
// Log.(X)" unticked and every line interpreted; whatever the file does not mention keeps its
// value. The maxima are recomputed in every case but NotFound. A read error part-way shows a
// message; what was read up to there stays. The window then updates the duration label and
// repaints.
LoadOutcome LoadParameterFile(engine::Workspace& ws, const std::string& fileName, Prompts& prompts);

// LoadParameterFile on an open source (header check and lines), without the existence check.
LoadOutcome LoadParameterLines(engine::Workspace& ws, LineSource& source, Prompts& prompts);

// Applies one "KEY value" line (keys in any case). List sections ("MessList", "ErgList n") read
// their further lines from `source`, the file the line came from. An unrecognised key shows
// "Kann <line> nicht interpretieren!" and gives false; every known key gives true. Malformed
// numbers read as 0 (a number is the value text up to its first blank) and are not reported.
// "ErgList" numbers outside 1..10 consume their section and store nothing; MAnzWieder is kept
// within 0..10, so nothing ever addresses a list beyond the ten result lists.
bool InterpretParameterLine(engine::Workspace& ws, const std::string& line, LineSource& source,
                            Prompts& prompts);

// Replaces list with the lines that follow in source up to a line "EndList" (any case), which is
// not stored. Empty lines are entries. A section cut off by the end of the source keeps what it
// read; returns false then.
bool ReadListSection(std::vector<std::string>& list, LineSource& source);

// The seven blank-separated values of one sine (frequency, amplitude, start, T1..T4) into
// params; sine is 0 for sine 1 and 1 for sine 2. Missing values read as 0, surplus ones are
// ignored.
void ReadParamVector(std::string_view valueText, int sine, engine::TStimulusParams& params);

}  // namespace kmx::files
