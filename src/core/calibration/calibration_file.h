#pragma once
// The calibration file (".CAL"): one line per point, the frequency in Hz, "/", the correction in
// dB ("1000/4.70"), CR LF line ends, no header and no point count.

#include <string>

#include "common/prompts.h"
#include "engine/calibration_table.h"
#include "files/line_source.h"
#include "files/safe_write.h"

namespace kmx::calibration {

// The file text of the table: "<Hz, no decimals>/<dB, two decimals>" CR LF per point in table
// order, halves rounded away from zero; an empty table gives an empty text.
std::string CalibrationText(const engine::CalibrationTable& table);

enum class ReadOutcome { Read, TooManyPoints, ReadError };

// Reads every line of the source into scratch: every line is a point, an empty one (0 Hz, 0 dB);
// a line without "/" has the frequency 0 and the whole line as correction. The table is replaced
// only when the whole source was read and held at most MaxCalibPoints lines.
ReadOutcome ReadCalibration(files::LineSource& source, engine::CalibrationTable& table);

enum class LoadOutcome { Loaded, NotFound, TooManyPoints, ReadError };

// "Eichdaten Laden" after the open dialog, and "Default.CAL" at start-up. A missing file shows
// "Kann <fileName> Kalibrierung nicht öffnen!". A file of more than 501 lines is refused whole
// with a message (a table cut short would silently correct the upper frequencies with the wrong
// point), as is a file that cannot be read. In every case but Loaded the table keeps its points.
LoadOutcome LoadCalibration(engine::CalibrationTable& table, const std::string& fileName,
                            Prompts& prompts);

// "Eichdaten Speichern" after the save dialog (which asks nothing about overwriting). A safe
// write: on failure the old file stays and the message names what failed.
bool SaveCalibration(const engine::CalibrationTable& table, const std::string& fileName,
                     Prompts& prompts, files::FileOps& fileOps);

}  // namespace kmx::calibration
