/*
 * Checks the CSV export. Each spike pair becomes one row. A response without spikes gives a row
 * with an empty time and count 0, and a failed point gives status X. A point no repetition reached
 * gives a row without a repetition. Axis values appear in the units named in the header. The menu
 * command asks before replacing a file and follows what the desktop reports.
 */
#include "files/csv_export.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/posix_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_desktop.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

// Frequency against level, two repetitions: spikes, an empty response, a failed point, a
// stopped second repetition (point 3 only in repetition 1) and a point no repetition reached.
engine::Workspace MixedMap() {
    engine::Workspace ws;
    ws.MessList = {"5000000;5000", "5000000;10000", "10000000.5;5000", "10000000.5;10000",
                   "20000000;0.5"};
    ws.ErgList[1] = {"12,1;250,2;", "", "X", "7,3;"};
    ws.ErgList[2] = {"3,1;", "X", "40,255;1,1;"};
    ws.MAnzWieder = 2;
    return ws;
}

// Splits the text into CR LF lines and comma fields. getline drops a trailing empty field, so one
// is added back when a line ends with a comma.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos) break;
        std::vector<std::string> fields;
        std::stringstream line(text.substr(at, end - at));
        std::string field;
        while (std::getline(line, field, ',')) fields.push_back(field);
        if (!text.empty() && text[end - 1] == ',') fields.push_back("");
        rows.push_back(fields);
        at = end + 2;
    }
    return rows;
}

TEST(CsvExport, ReadBackEqualsTheLists) {
    const engine::Workspace ws = MixedMap();
    testing::TempDir dir;
    platform::PosixFileOps ops;
    testing::ScriptedPrompts prompts;
    const std::string path = dir.Path("Daten.csv");
    ASSERT_TRUE(ExportCsv(ws, path, prompts, ops));
    const auto rows = Rows(testing::ReadBytes(path));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"point", "x_Hz", "y_dB", "repetition", "time_ms",
                                                 "count", "status"}));

    // The responses rebuilt from the rows, per point and repetition.
    std::map<std::pair<int, int>, std::string> rebuilt;
    std::map<int, std::pair<std::string, std::string>> shown;
    std::set<int> unreached;
    // Each row adds its pair to the response of its point and repetition; an empty repetition
    // field marks a point no repetition reached.
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& f = rows[k];
        ASSERT_EQ(f.size(), 7u) << k;
        const int point = std::stoi(f[0]);
        shown[point] = {f[1], f[2]};
        if (f[3].empty()) {
            unreached.insert(point);
            continue;
        }
        auto& text = rebuilt[{point, std::stoi(f[3])}];
        if (f[6] == "X")
            text = "X";
        else if (!f[4].empty())
            text += f[4] + "," + f[5] + ";";
        else
            EXPECT_EQ(f[5], "0");
    }
    // Every stored response, empty and X ones included, must come back exactly.
    for (int r = 1; r <= 2; ++r)
        for (std::size_t i = 0; i < ws.ErgList[r].size(); ++i)
            EXPECT_EQ(rebuilt[std::pair(static_cast<int>(i), r)], ws.ErgList[r][i])
                << i << "/" << r;
    // Each reached point and repetition yields at least one row, so the map holds one entry per
    // stored response.
    EXPECT_EQ(rebuilt.size(), ws.ErgList[1].size() + ws.ErgList[2].size());
    EXPECT_EQ(unreached, std::set<int>{4});
    ASSERT_EQ(shown.size(), ws.MessList.size());  // every point is in the table
    // 5000000 becomes 5000 Hz and 5000 becomes 5 dB; 10000000.5 keeps its fraction as 10000.0005.
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"5000", "5"}));
    EXPECT_EQ(shown[2], (std::pair<std::string, std::string>{"10000.0005", "5"}));
    EXPECT_EQ(shown[4], (std::pair<std::string, std::string>{"20000", "0.0005"}));
}

TEST(CsvExport, HeaderNamesTheUnitsOfTheAxes) {
    engine::Workspace ws;
    EXPECT_EQ(CsvHeader(ws), "point,x_Hz,y_dB,repetition,time_ms,count,status\r\n");
    // With T2 on the X axis, 50 stays in ms, while the Y frequency 2000000 becomes 2000 Hz.
    ws.XWasBinIch = 4;  // T2
    ws.YWasBinIch = 0;
    ws.MessList = {"50;2000000"};
    ws.ErgList[1] = {""};
    ws.MAnzWieder = 1;
    EXPECT_EQ(CsvExportText(ws),
              "point,x_ms,y_Hz,repetition,time_ms,count,status\r\n0,50,2000,1,,0,\r\n");
}

TEST(CsvExport, MenuCommandAsksBeforeReplacing) {
    const engine::Workspace ws = MixedMap();
    testing::TempDir dir;
    platform::PosixFileOps ops;
    const std::string path = dir.Path("Daten.csv");
    testing::WriteBytes(path, "old");
    struct Row {
        std::optional<std::string> Chosen;
        bool Exists;
        bool Yes;
        bool Written;
    };
    // The rows are a cancelled dialog, an existing file refused, the same file accepted, and a
    // file the desktop does not report, which is written without a question.
    for (const Row& row : {Row{std::nullopt, false, false, false}, Row{path, true, false, false},
                           Row{path, true, true, true}, Row{path, false, false, true}}) {
        testing::ScriptedDesktop desktop;
        desktop.ExpectSave(CsvExportDialog(), row.Chosen);
        if (row.Exists) desktop.WithFile(path);
        testing::ScriptedPrompts prompts;
        if (row.Exists)
            prompts.ExpectYesNo("Export", "Achtung, Datei vorhanden, überschreiben?", row.Yes);
        // The file is reset before each row, so a write shows as changed content.
        testing::WriteBytes(path, "old");
        EXPECT_EQ(CsvTabelleClick(ws, prompts, desktop, ops), row.Written);
        EXPECT_EQ(testing::ReadBytes(path) != "old", row.Written);
    }
    EXPECT_EQ(CsvExportDialog().Filter, "CSV-Tabellen (*.CSV)|*.csv|Alle Dateien (*.*)|*.*");
}

}  // namespace
}  // namespace kmx::files
