/*
 * Turns a Workspace into the line-oriented parameter text and reads such text back into a
 * Workspace. Writing emits a fixed sequence of "key value" lines, then the MessList and the ten
 * ErgList sections, each closed by "EndList". Reading matches each line's first word, in ASCII
 * upper case, against tables that map keys to Workspace members; only the special keys get their
 * own code, and the list keys go on to pull further lines from the same source. Loading checks the
 * header, resets the comment and LogStimulusBox, and interprets every remaining line. It then
 * recomputes the maxima, even after a bad header or a read error.
 */
#include "files/parameter_file.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/leading_dot_double.h"
#include "common/number_text.h"
#include "files/unrecognised_line_limiter.h"

namespace kmx::files {

namespace {

using engine::DisplayMode;
using engine::ParamIndex;
using engine::ParamsPerSine;
using engine::TStimulusParams;
using engine::Workspace;

// Keys whose value goes straight into one field.
template <typename T>
struct FieldKey {
    // Key in upper case; a line's key is compared against it whole, so there is no prefix
    // matching.
    std::string_view Upper;
    // Pointer to the Workspace member that receives the converted value.
    T Workspace::*Field;
};

// Numeric keys stored as read, without rounding.
constexpr FieldKey<double> kNumberKeys[] = {
    {"XSTART", &Workspace::XStart},   {"XSTEP", &Workspace::XStep},
    {"XSTOP", &Workspace::XStop},     {"YSTART", &Workspace::YStart},
    {"YSTEP", &Workspace::YStep},     {"YSTOP", &Workspace::YStop},
    {"MXSTART", &Workspace::MXStart}, {"MXSTEP", &Workspace::MXStep},
    {"MXSTOP", &Workspace::MXStop},   {"MYSTART", &Workspace::MYStart},
    {"MYSTEP", &Workspace::MYStep},   {"MYSTOP", &Workspace::MYStop},
    {"LOGSKAL", &Workspace::LogSkal},
};

// Taking the number rounded half to even.
constexpr FieldKey<std::int32_t> kIntegerKeys[] = {
    {"XSINUSNUM", &Workspace::XSinusNum},       {"XWASBINICH", &Workspace::XWasBinIch},
    {"YSINUSNUM", &Workspace::YSinusNum},       {"YWASBINICH", &Workspace::YWasBinIch},
    {"YACHSENDELTA", &Workspace::YAchsenDelta},
};

// A flag is true only for the value "Yes" in any case; "No", "Y" or an empty value all give false.
constexpr FieldKey<bool> kFlagKeys[] = {
    {"MLOGSTIMULUS", &Workspace::MLogStimulus}, {"YACHSENSPIEGEL", &Workspace::YAchsenSpiegel},
    {"ONLINESHOW", &Workspace::OnlineShow},     {"CALIBUSE", &Workspace::CalibUse},
    {"ZUFALLBOX", &Workspace::ZufallBox},       {"LOGSTIMULUSBOX", &Workspace::LogStimulusBox},
};

// Taking the value text as it stands.
constexpr FieldKey<std::string> kTextKeys[] = {
    {"XACHSENSTRING", &Workspace::XAchsenString},
    {"YACHSENSTRING", &Workspace::YAchsenString},
    {"ANZWIEDER", &Workspace::WiederholText},
    {"KOMMENTAR", &Workspace::Comment},
};

// Keys with an effect of their own.
enum class Special {
    Sinus1Param,
    Sinus2Param,
    MSinus1Param,
    MSinus2Param,
    MessWin1,
    MessWin2,
    MMessWin1,
    MMessWin2,
    MAnzWieder,
    Mess1Dauer,
    XAchse,
    DispMode,
    MessList,
    ErgList,
};

struct SpecialKey {
    std::string_view Upper;
    Special What;
};

// Keys are unique across all five tables and matched whole, so MANZWIEDER can never hit ANZWIEDER.
constexpr SpecialKey kSpecialKeys[] = {
    {"SINUS1PARAM", Special::Sinus1Param},
    {"SINUS2PARAM", Special::Sinus2Param},
    {"MSINUS1PARAM", Special::MSinus1Param},
    {"MSINUS2PARAM", Special::MSinus2Param},
    {"MESSWIN1", Special::MessWin1},
    {"MESSWIN2", Special::MessWin2},
    {"MMESSWIN1", Special::MMessWin1},
    {"MMESSWIN2", Special::MMessWin2},
    {"MANZWIEDER", Special::MAnzWieder},
    {"MESS1DAUER", Special::Mess1Dauer},
    {"XACHSE", Special::XAchse},
    {"DISPMODE", Special::DispMode},
    {"MESSLIST", Special::MessList},
    {"ERGLIST", Special::ErgList},
};

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Keys and the words "Yes", "EndList" and the display modes compare in ASCII upper case; bytes
// above 127 are never folded, whatever code page the file was written in.
bool EqualsUpper(std::string_view text, std::string_view upper) {
    // Unequal lengths fail at once, so "XSTARTX" does not match "XSTART".
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (AsciiUpper(text[i]) != upper[i]) return false;
    return true;
}

// Linear scan; returns the first matching entry or nullptr, which lets the callers chain their
// lookups in if/else.
template <typename Table>
auto Find(const Table& table, std::string_view key) -> decltype(&table[0]) {
    for (const auto& entry : table)
        if (EqualsUpper(key, entry.Upper)) return &entry;
    return nullptr;
}

// The number of a value text: its part up to the first blank.
double Number(std::string_view value) {
    // With no blank, find gives npos and the whole value is used: "12.5 ms" reads as 12.5, and
    // "12.5" also as 12.5.
    return LeadingDotDouble(value.substr(0, value.find(' ')));
}

// Integer keys take the number rounded half to even, kept within 32 bits.
std::int32_t RoundedNumber(std::string_view value) {
    // Clamped after rounding, so a huge value such as 3e10 becomes 2147483647 instead of wrapping.
    const std::int64_t v = RoundToInt(Number(value));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool Flag(std::string_view value) {
    return EqualsUpper(value, "YES");
}

std::string_view YesNo(bool flag) {
    return flag ? "Yes" : "No";
}

// A value must stay on its line: a line feed inside a text would end it early and turn the rest
// into a line of its own (a key, or the end of a list section).
std::string OneLine(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

void AppendKeyValue(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back(' ');
    out.append(value);
    out.append("\r\n");
}

// Every value, including the last, is followed by a blank. ReadParamVector splits on single blanks
// and ignores anything after the seventh value.
void AppendVector(std::string& out, std::string_view key, const TStimulusParams& params, int sine) {
    out.append(key);
    out.push_back(' ');
    for (int p = 0; p < ParamsPerSine; ++p) {
        out.append(FloatToDotStr(params.Value[static_cast<std::size_t>(ParamIndex(p, sine))]));
        out.push_back(' ');
    }
    out.append("\r\n");
}

// The flattening copy is made only for entries that actually contain a line feed.
void AppendList(std::string& out, std::string_view opening, const std::vector<std::string>& list) {
    AppendLine(out, opening);
    for (const auto& entry : list) {
        if (entry.find('\n') == std::string::npos)
            AppendLine(out, entry);
        else
            AppendLine(out, OneLine(entry));
    }
    AppendLine(out, "EndList");
}

}  // namespace

std::string ParameterFileText(const Workspace& ws) {
    std::string out;
    std::size_t listBytes = 0;
    // Each entry adds its bytes plus CR LF. The extra 4096 covers the fixed keys, so a typical
    // file needs only one allocation.
    for (const auto& e : ws.MessList) listBytes += e.size() + 2;
    for (const auto& list : ws.ErgList)
        for (const auto& e : list) listBytes += e.size() + 2;
    out.reserve(listBytes + 4096);

    const auto f = [](double v) { return FloatToDotStr(v); };
    const auto i = [](std::int32_t v) { return std::to_string(v); };

    // The header must be the first line, or LoadParameterLines rejects the whole file.
    AppendLine(out, ParameterFileHeader);
    AppendKeyValue(out, "XStart", f(ws.XStart));
    AppendKeyValue(out, "XStep", f(ws.XStep));
    AppendKeyValue(out, "XStop", f(ws.XStop));
    AppendKeyValue(out, "XWasBinIch", i(ws.XWasBinIch));
    AppendKeyValue(out, "XSinusNum", i(ws.XSinusNum));
    AppendKeyValue(out, "XAchsenString", OneLine(ws.XAchsenString));
    AppendKeyValue(out, "YStart", f(ws.YStart));
    AppendKeyValue(out, "YStep", f(ws.YStep));
    AppendKeyValue(out, "YStop", f(ws.YStop));
    AppendKeyValue(out, "YWasBinIch", i(ws.YWasBinIch));
    AppendKeyValue(out, "YSinusNum", i(ws.YSinusNum));
    AppendKeyValue(out, "YAchsenString", OneLine(ws.YAchsenString));
    // Each sine's parameter vector is followed directly by its measuring window.
    AppendVector(out, "Sinus1Param", ws.Params, 0);
    AppendKeyValue(out, "MessWin1", i(ws.Params.MessWin1));
    AppendVector(out, "Sinus2Param", ws.Params, 1);
    AppendKeyValue(out, "MessWin2", i(ws.Params.MessWin2));
    AppendKeyValue(out, "AnzWieder", OneLine(ws.WiederholText));
    AppendKeyValue(out, "MXStart", f(ws.MXStart));
    AppendKeyValue(out, "MXStep", f(ws.MXStep));
    AppendKeyValue(out, "MXStop", f(ws.MXStop));
    AppendKeyValue(out, "MYStart", f(ws.MYStart));
    AppendKeyValue(out, "MYStep", f(ws.MYStep));
    AppendKeyValue(out, "MYStop", f(ws.MYStop));
    AppendVector(out, "MSinus1Param", ws.MParams, 0);
    AppendKeyValue(out, "MMessWin1", i(ws.MParams.MessWin1));
    AppendVector(out, "MSinus2Param", ws.MParams, 1);
    AppendKeyValue(out, "MMessWin2", i(ws.MParams.MessWin2));
    AppendKeyValue(out, "MAnzWieder", i(ws.MAnzWieder));
    AppendKeyValue(out, "Mess1Dauer", f(ws.Mess1Dauer));
    AppendKeyValue(out, "LogSkal", f(ws.LogSkal));
    AppendKeyValue(out, "Kommentar", OneLine(ws.Comment));
    AppendKeyValue(out, "MLogStimulus", YesNo(ws.MLogStimulus));
    AppendKeyValue(out, "YAchsenSpiegel", YesNo(ws.YAchsenSpiegel));
    // Written through the float format; a whole number comes out as plain digits.
    AppendKeyValue(out, "YAchsenDelta", f(static_cast<double>(ws.YAchsenDelta)));
    AppendKeyValue(out, "OnlineShow", YesNo(ws.OnlineShow));
    AppendKeyValue(out, "CalibUse", YesNo(ws.CalibUse));
    AppendKeyValue(out, "ZufallBox", YesNo(ws.ZufallBox));
    // One line per mode button that is down: none when all three are up.
    switch (ws.Display) {
        case DisplayMode::Bars:
            AppendLine(out, "DispMode Balken");
            break;
        case DisplayMode::Colours:
            AppendLine(out, "DispMode Farben");
            break;
        case DisplayMode::Table:
            AppendLine(out, "DispMode Tabelle");
            break;
        case DisplayMode::None:
            break;
    }
    AppendKeyValue(out, "LogStimulusBox", YesNo(ws.LogStimulusBox));
    // true is written as "2" and false as "1"; the reader maps every number except 1 to true.
    AppendKeyValue(out, "xAchse", ws.xAchse ? "2" : "1");
    AppendList(out, "MessList", ws.MessList);
    // All ten result lists are written, whatever MAnzWieder says; index 0 of ErgList is never
    // written.
    for (int n = 1; n <= engine::MaxRepetitions; ++n)
        AppendList(out, "ErgList " + std::to_string(n), ws.ErgList[static_cast<std::size_t>(n)]);
    return out;
}

bool WriteParameterFile(const Workspace& ws, const std::string& fileName, Prompts& prompts,
                        FileOps& fileOps) {
    return SafeWriteFile(fileName, ParameterFileText(ws), fileOps, prompts);
}

SaveOutcome SaveParameterFile(const Workspace& ws, const std::string& fileName, Prompts& prompts,
                              FileOps& fileOps) {
    // The default result: nothing written, under the name the dialog gave.
    SaveOutcome outcome{false, fileName};
    if (FileExists(fileName)) {
        auto entry =
            prompts.Input(KMX_TR("files", "Achtung!"),
                          KMX_TR("files", "Dateiname existiert bereits überschreiben?"), fileName);
        // Cancel: Written stays false and FileName keeps the dialog's name.
        if (!entry) return outcome;
        outcome.FileName = *entry;
    }
    // An edited name is written without checking whether it exists too.
    outcome.Written = WriteParameterFile(ws, outcome.FileName, prompts, fileOps);
    return outcome;
}

void ReadParamVector(std::string_view valueText, int sine, TStimulusParams& params) {
    // Any other sine leaves params untouched.
    if (sine < 0 || sine > 1) return;
    std::string_view rest = valueText;
    for (int p = 0; p < ParamsPerSine; ++p) {
        const auto blank = rest.find(' ');
        const std::string_view item = rest.substr(0, blank);
        // Once the blanks run out, rest is empty, so the remaining items read from empty text (0
        // according to the header).
        rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
        params.Value[static_cast<std::size_t>(ParamIndex(p, sine))] = LeadingDotDouble(item);
    }
}

bool ReadListSection(std::vector<std::string>& list, LineSource& source) {
    // Cleared first, so a section replaces the list rather than adding to it.
    list.clear();
    std::string line;
    while (source.ReadLine(line)) {
        // The whole line must be "EndList"; "EndList " with a trailing blank is stored as an
        // entry.
        if (EqualsUpper(line, "ENDLIST")) return true;
        list.push_back(line);
    }
    // The source ended before EndList; the entries read so far stay in list.
    return false;
}

namespace {

// Carries out the keys that need more than storing one converted value. value is the text after
// the key's first blank.
void ApplySpecial(Workspace& ws, Special what, std::string_view value, LineSource& source) {
    switch (what) {
        case Special::Sinus1Param:
            ReadParamVector(value, 0, ws.Params);
            break;
        case Special::Sinus2Param:
            ReadParamVector(value, 1, ws.Params);
            break;
        case Special::MSinus1Param:
            ReadParamVector(value, 0, ws.MParams);
            break;
        case Special::MSinus2Param:
            ReadParamVector(value, 1, ws.MParams);
            break;
        case Special::MessWin1:
            ws.Params.MessWin1 = RoundedNumber(value);
            break;
        case Special::MessWin2:
            ws.Params.MessWin2 = RoundedNumber(value);
            break;
        case Special::MMessWin1:
            ws.MParams.MessWin1 = RoundedNumber(value);
            break;
        case Special::MMessWin2:
            ws.MParams.MessWin2 = RoundedNumber(value);
            break;
        case Special::MAnzWieder:
            // Every reader walks ErgList 1..MAnzWieder: a damaged file must not point beyond.
            ws.MAnzWieder = std::clamp(RoundedNumber(value), 0, engine::MaxRepetitions);
            break;
        case Special::Mess1Dauer:
            ws.Mess1Dauer = RoundHalfEven(Number(value));
            break;
        case Special::XAchse:  // written as 1 (linear) or 2
            // "1" gives false; "2", or an empty or unreadable value (read as 0), gives true.
            ws.xAchse = Number(value) != 1.0;
            break;
        case Special::DispMode:
            // All three buttons are set from each line: a value naming no mode leaves all up.
            if (EqualsUpper(value, "BALKEN"))
                ws.Display = DisplayMode::Bars;
            else if (EqualsUpper(value, "FARBEN"))
                ws.Display = DisplayMode::Colours;
            else if (EqualsUpper(value, "TABELLE"))
                ws.Display = DisplayMode::Table;
            else
                ws.Display = DisplayMode::None;
            break;
        case Special::MessList:
            // A section cut off by end of file keeps its partial list, and the outer loop then
            // finds no further lines.
            ReadListSection(ws.MessList, source);
            break;
        case Special::ErgList: {
            // "ErgList 3" selects ErgList[3]; the list index and the repetition number are the
            // same.
            const std::int32_t n = RoundedNumber(value);
            if (n >= 1 && n <= engine::MaxRepetitions) {
                ReadListSection(ws.ErgList[static_cast<std::size_t>(n)], source);
            } else {
                // No such list: the section is read past, so its lines are not taken for keys.
                std::string skipped;
                // Lines are discarded up to and including EndList, or up to end of file.
                while (source.ReadLine(skipped) && !EqualsUpper(skipped, "ENDLIST")) {
                }
            }
            break;
        }
    }
}

}  // namespace

bool InterpretParameterLine(Workspace& ws, const std::string& line, LineSource& source,
                            Prompts& prompts) {
    // The key is everything before the first blank; the value is everything after it, with any
    // further blanks kept. "Kommentar a b" gives the value "a b"; a line with no blank gets an
    // empty value.
    const auto blank = line.find(' ');
    const std::string_view key = std::string_view(line).substr(0, blank);
    const std::string_view value =
        blank == std::string::npos ? std::string_view{} : std::string_view(line).substr(blank + 1);

    // Tried in order: number, integer, flag, text, special. Since keys are unique, at most one
    // table matches.
    if (auto k = Find(kNumberKeys, key)) {
        ws.*(k->Field) = Number(value);
    } else if (auto k = Find(kIntegerKeys, key)) {
        ws.*(k->Field) = RoundedNumber(value);
    } else if (auto k = Find(kFlagKeys, key)) {
        ws.*(k->Field) = Flag(value);
    } else if (auto k = Find(kTextKeys, key)) {
        // Text is taken verbatim, with no conversion or trimming.
        ws.*(k->Field) = value;
    } else if (auto k = Find(kSpecialKeys, key)) {
        ApplySpecial(ws, k->What, value, source);
    } else {
        prompts.Message(CautionCaption, UnrecognisedLineMessage(line));
        return false;
    }
    return true;
}

LoadOutcome LoadParameterLines(Workspace& ws, LineSource& source, Prompts& prompts) {
    std::string line;
    // An empty source gives the empty line, which is no header.
    if (!source.ReadLine(line) && source.Error() != 0) return LoadOutcome::ReadError;
    LoadOutcome outcome = LoadOutcome::Loaded;
    if (line != ParameterFileHeader) {
        prompts.Message(CautionCaption, KMX_TR("files", "Parameterfile hat ungültiges Format!"));
        outcome = LoadOutcome::InvalidHeader;
    } else {
        // Reset before the lines are read, so a file with no Kommentar line loads with an empty
        // comment.
        ws.Comment.clear();
        ws.LogStimulusBox = false;
        // Unrecognised-line messages go through limited instead of straight to prompts. Finish is
        // called once, after the last line.
        UnrecognisedLineLimiter limited(prompts);
        while (source.ReadLine(line)) InterpretParameterLine(ws, line, source, limited);
        limited.Finish();
    }
    // Also runs after an invalid header, when nothing was taken over.
    engine::RecomputeMaxima(ws);
    return outcome;
}

LoadOutcome LoadParameterFile(Workspace& ws, const std::string& fileName, Prompts& prompts) {
    if (!FileExists(fileName)) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("files", "Konnte Datei %1 nicht finden!")).Arg(fileName));
        return LoadOutcome::NotFound;
    }
    FileLineSource source;
    LoadOutcome outcome = LoadOutcome::ReadError;
    // If Open fails, outcome stays ReadError and the message below is shown.
    if (source.Open(fileName)) outcome = LoadParameterLines(ws, source, prompts);
    // An error part-way through turns Loaded into ReadError, but the lines already applied stay in
    // ws.
    if (outcome == LoadOutcome::ReadError || source.Error() != 0) {
        prompts.Message(CautionCaption, Text(KMX_TR("files", "Kann Datei %1 nicht lesen (%2)!"))
                                            .Arg(fileName)
                                            .Arg(ErrorText(source.Error())));
        engine::RecomputeMaxima(ws);
        return LoadOutcome::ReadError;
    }
    return outcome;
}

}  // namespace kmx::files
