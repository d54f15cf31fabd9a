#pragma once
// The measured data as one tidy table for pandas, R or Matlab's readtable: a header row, then one
// row per spike pair (point index, X and Y in the units the parameter dialog shows, repetition,
// time in ms, count, status). A point's repetition without spikes still has a row, with an empty
// time and a count of 0; a failed point ("X") has a row with status "X" and neither time nor
// count; a point no repetition reached has a row with an empty repetition. So every point of
// MessList is in the table. Dot decimals whatever the locale, UTF-8, lines end with CR LF.
// Units: each column that carries one names it (x_Hz, y_dB, time_ms): frequencies in Hz, levels
// in dB SPL as set (nominal, as the NWB export's), times in ms as the parameter file and the
// window give them (the NWB export gives the same times in seconds, as NWB does).

#include <optional>
#include <string>

#include "common/desktop.h"
#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/exports.h"
#include "files/safe_write.h"

namespace kmx::files {

// The column header: "point,x_Hz,y_dB,repetition,time_ms,count,status", the units after the
// parameters the axes sweep (Hz, dB or ms).
std::string CsvHeader(const engine::Workspace& ws);

// The file text; nothing when it would exceed MaxExportBytes.
std::optional<std::string> CsvExportText(const engine::Workspace& ws);

// The save dialog of "CSV-Tabelle".
FileDialogSpec CsvExportDialog();

// Writes the table through SafeWriteFile; with Overwrite::Ask an existing file is replaced only
// after "Achtung, Datei vorhanden, überschreiben?" (caption "Export") was answered Yes.
bool ExportCsv(const engine::Workspace& ws, const std::string& fileName, Prompts& prompts,
               FileOps& fileOps, Overwrite overwrite = Overwrite::Ask);

// The menu command "CSV-Tabelle": the save dialog, the overwrite question, the file. True when
// the file was written.
bool CsvTabelleClick(const engine::Workspace& ws, Prompts& prompts, Desktop& desktop,
                     FileOps& fileOps);

}  // namespace kmx::files
