/*
 * Turns the stored results into one CSV table and writes it. CsvExportText splits each MessList
 * entry at ";" into X and Y, converts them to shown units, and emits rows from
 * ErgList[1..RepetitionsStored] at the same index. ExportCsv builds the text and then writes it
 * through SafeWriteFile. CsvTabelleClick asks for a name, asks the overwrite question itself, and
 * then passes Overwrite::Always so that the question is not asked twice.
 */
#include "files/csv_export.h"

#include <algorithm>

#include "common/leading_dot_double.h"
#include "common/number_text.h"
#include "engine/spike_list.h"
#include "files/line_source.h"

namespace kmx::files {

namespace {

using engine::Workspace;

// The unit the parameter dialog shows for parameter p: Hz, dB, ms; internal units are thousandths
// for the first two.
const char* UnitOf(std::int32_t p) {
    // Any parameter index other than 0 or 1 is labelled ms.
    return p == 0 ? "Hz" : p == 1 ? "dB" : "ms";
}

double Shown(std::int32_t p, double internal) {
    // For example, an internal 5000000 gives 5000 Hz and 5000 gives 5 dB; other parameters pass
    // unchanged.
    return p == 0 || p == 1 ? internal / 1000.0 : internal;
}

// A point value in the shown unit; a text that is not a number stays empty.
std::string ShownValue(std::int32_t p, std::string_view text) {
    // When ParseDotDouble yields nothing, the cell stays empty rather than holding 0.
    const auto v = ParseDotDouble(text);
    return v ? FloatToDotStr(Shown(p, *v)) : std::string();
}

}  // namespace

std::string CsvHeader(const Workspace& ws) {
    return std::string("point,x_") + UnitOf(ws.XWasBinIch) + ",y_" + UnitOf(ws.YWasBinIch) +
           ",repetition,time_ms,count,status\r\n";
}

std::optional<std::string> CsvExportText(const Workspace& ws) {
    std::string out = CsvHeader(ws);
    const int reps = engine::RepetitionsStored(ws);
    for (std::size_t i = 0; i < ws.MessList.size(); ++i) {
        const std::string_view point = ws.MessList[i];
        // For "5000000;5000;…", X is "5000000" and Y is "5000", and later fields are ignored.
        // Without a ";", X is the whole text and Y is empty.
        const auto semi = point.find(';');
        std::string_view yText = semi == std::string_view::npos ? "" : point.substr(semi + 1);
        yText = yText.substr(0, yText.find(';'));
        // The point column is the entry's position in MessList, not a number taken from its text.
        const std::string lead = std::to_string(i) + "," +
                                 ShownValue(ws.XWasBinIch, point.substr(0, semi)) + "," +
                                 ShownValue(ws.YWasBinIch, yText) + ",";
        bool any = false;
        for (int r = 1; r <= reps; ++r) {
            const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
            // Relies on ErgList[r][i] belonging to MessList[i]; a list that ends before this point
            // has no row for it.
            if (i >= list.size()) continue;
            any = true;
            const std::string rep = lead + std::to_string(r) + ",";
            const std::string& response = list[i];
            // A failed response gets one row with empty time and count and status "X".
            if (response == engine::FailedResponse) {
                out += rep + ",,X\r\n";
            } else if (response.empty()) {
                // A repetition without spikes still gives one row, with count 0.
                out += rep + ",0,\r\n";
            } else {
                // Each "t,n" pair becomes its own row.
                engine::ForEachResponsePair(response, [&](double time, std::int32_t count) {
                    out += rep + FloatToDotStr(time) + "," + std::to_string(count) + ",\r\n";
                });
            }
            // The limit is checked after each repetition's rows, so it stops building as soon as
            // it is passed.
            if (out.size() > MaxExportBytes) return std::nullopt;
        }
        // No repetition reached this point; the row keeps the point with empty repetition, time,
        // count and status.
        if (!any) out += lead + ",,,\r\n";
    }
    return out;
}

FileDialogSpec CsvExportDialog() {
    return {KMX_TR("files", "Export als CSV-Tabelle"), "Daten", "csv",
            KMX_TR("files", "CSV-Tabellen (*.CSV)|*.csv|Alle Dateien (*.*)|*.*"), "."};
}

bool ExportCsv(const Workspace& ws, const std::string& fileName, Prompts& prompts, FileOps& fileOps,
               Overwrite overwrite) {
    // With Ask, an existing file is left alone unless the question is answered Yes.
    if (overwrite == Overwrite::Ask && FileExists(fileName) &&
        !prompts.YesNo(KMX_TR("files", "Export"),
                       KMX_TR("files", "Achtung, Datei vorhanden, überschreiben?")))
        return false;
    const auto text = CsvExportText(ws);
    // An empty result means the size limit was passed; nothing is written.
    if (!text) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("files",
                                    "Der Export nach %1 würde größer als 1 GB; es wurde nichts "
                                    "geschrieben!"))
                            .Arg(fileName));
        return false;
    }
    return SafeWriteFile(fileName, *text, fileOps, prompts);
}

bool CsvTabelleClick(const Workspace& ws, Prompts& prompts, Desktop& desktop, FileOps& fileOps) {
    const auto fileName = desktop.SaveFileName(CsvExportDialog());
    if (!fileName) return false;
    // The question is asked here, and Always below keeps ExportCsv from asking it again.
    if (desktop.FileExists(*fileName) &&
        !prompts.YesNo(KMX_TR("files", "Export"),
                       KMX_TR("files", "Achtung, Datei vorhanden, überschreiben?")))
        return false;
    return ExportCsv(ws, *fileName, prompts, fileOps, Overwrite::Always);
}

}  // namespace kmx::files
