#include "files/nwb_export.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>

#include "common/leading_dot_double.h"
#include "common/number_text.h"
#include "engine/plan.h"
#include "engine/spike_list.h"
#include "engine/stimulus_params.h"
#include "files/line_source.h"
#include "files/nwb_schema_cache.h"

namespace kmx::files {

namespace {

using engine::TStimulusParams;
using engine::Workspace;

constexpr const char* NwbVersion = "2.7.0";
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const char* const ParamNamesEn[engine::ParamsPerSine] = {
    "frequency",    "level",          "start delay", "rise time (T1)",
    "plateau (T2)", "fall time (T3)", "pause (T4)"};
const char* const ParamColumns[engine::ParamsPerSine] = {"frequency", "level", "delay", "rise",
                                                         "plateau",   "fall",  "pause"};

const char* UnitOf(std::int32_t p) {
    return p == engine::Frequency ? "Hz" : p == engine::Amplitude ? "dB" : "ms";
}

// Internal units (mHz, thousandths of a dB, ms) to Hz, dB, ms.
double Shown(std::int32_t p, double internal) {
    return p == engine::Frequency || p == engine::Amplitude ? internal / 1000.0 : internal;
}

bool ValidParam(std::int32_t p, std::int32_t s) {
    return p >= 0 && p < engine::ParamsPerSine && s >= 0 && s <= 1;
}

// The measured stimulus with the point's X and Y values in place.
TStimulusParams PointParams(const Workspace& ws, std::string_view pointText) {
    TStimulusParams p = ws.MParams;
    const auto semi = pointText.find(';');
    std::string_view yText;
    if (semi != std::string_view::npos) {
        yText = pointText.substr(semi + 1);
        yText = yText.substr(0, yText.find(';'));
    }
    auto store = [&p](std::int32_t param, std::int32_t sine, std::string_view text) {
        if (!ValidParam(param, sine)) return;
        if (auto v = ParseDotDouble(text))
            p.Value[static_cast<std::size_t>(engine::ParamIndex(param, sine))] = *v;
    };
    store(ws.XWasBinIch, ws.XSinusNum, pointText.substr(0, semi));
    store(ws.YWasBinIch, ws.YSinusNum, yText);
    return p;
}

double Value(const TStimulusParams& p, int param, int sine) {
    return p.Value[static_cast<std::size_t>(engine::ParamIndex(param, sine))];
}

// One stimulus cycle: the longer of the two tones' start delay + T1 + T2 + T3 + T4.
double CycleMs(const TStimulusParams& p) {
    double longest = 0.0;
    for (int s = 0; s < 2; ++s) {
        double sum = 0.0;
        for (int param = engine::StartDelay; param <= engine::T4Pause; ++param)
            sum += Value(p, param, s);
        if (sum > longest) longest = sum;  // a NaN sum never wins
    }
    return longest;
}

std::string CountedPhases(std::int32_t flags) {
    std::string text;
    for (int bit = 0; bit < 4; ++bit)
        if ((flags >> bit) & 1) text += (text.empty() ? "T" : " T") + std::to_string(bit + 1);
    return text;
}

struct Presentation {
    int Repetition = 0;
    std::size_t Point = 0;
    TStimulusParams Params;
    double StartMs = 0.0;
    double StopMs = 0.0;
    std::int64_t Spikes = 0;
    bool Failed = false;
};

class Builder {
public:
    explicit Builder(const UuidSource& uuids) : Uuids(uuids) {}

    HierarchicalData Data;

    std::vector<Attribute> Typed(const char* ns, const char* type,
                                 std::vector<Attribute> more = {}) {
        std::vector<Attribute> attrs = {{"namespace", std::string(ns)},
                                        {"neurodata_type", std::string(type)},
                                        {"object_id", Uuids()}};
        for (auto& a : more) attrs.push_back(std::move(a));
        return attrs;
    }

    void AddGroup(std::string path, std::vector<Attribute> attrs = {}) {
        Data.Groups.push_back({std::move(path), std::move(attrs)});
    }

    void AddText(std::string path, std::string text) {
        Data.Datasets.push_back(
            {std::move(path), std::vector<std::string>{std::move(text)}, {}, {}});
    }

    void AddTexts(std::string path, std::vector<std::string> texts) {
        const std::size_t n = texts.size();
        Data.Datasets.push_back({std::move(path), std::move(texts), {n}, {}});
    }

private:
    const UuidSource& Uuids;
};

// A table column: its values and description; Index makes it ragged (row i ends at Index[i]).
struct Column {
    std::string Name;
    std::string Description;
    DatasetValues Values;
    std::vector<std::size_t> Shape;  // empty: one dimension, one value per row
    std::optional<std::vector<std::uint64_t>> Index;
    std::vector<Attribute> Extra;
};

// A plain column: one value per row.
Column Col(std::string name, std::string description, DatasetValues values) {
    return {std::move(name), std::move(description), std::move(values), {}, {}, {}};
}

std::size_t ValueCount(const DatasetValues& values) {
    return std::visit([](const auto& v) { return v.size(); }, values);
}

void AddTable(Builder& b, const std::string& path, const char* ns, const char* type,
              std::string description, std::size_t rows, std::vector<Column> columns) {
    // The columns' types are hdmf-common's. NWB names every type with neurodata_type; hdmf-common
    // itself calls the key data_type, and a reader that checks a table of that namespace by the
    // namespace's own key looks for its columns' types there. Such a table's columns carry both.
    const bool commonTable = std::string_view(ns) == "hdmf-common";
    auto columnType = [&](const char* columnType, std::vector<Attribute> more = {}) {
        auto attrs = b.Typed("hdmf-common", columnType, std::move(more));
        if (commonTable) attrs.push_back({"data_type", std::string(columnType)});
        return attrs;
    };
    std::vector<std::string> names;
    for (const auto& c : columns) names.push_back(c.Name);
    b.AddGroup(path,
               b.Typed(ns, type,
                       {{"colnames", std::move(names)}, {"description", std::move(description)}}));
    std::vector<std::int64_t> ids(rows);
    for (std::size_t i = 0; i < rows; ++i) ids[i] = static_cast<std::int64_t>(i);
    b.Data.Datasets.push_back(
        {path + "/id", std::move(ids), {rows}, columnType("ElementIdentifiers")});
    for (auto& c : columns) {
        const std::string columnPath = path + "/" + c.Name;
        std::vector<std::size_t> shape =
            c.Shape.empty() ? std::vector<std::size_t>{ValueCount(c.Values)} : c.Shape;
        auto attrs = columnType("VectorData", {{"description", c.Description}});
        for (auto& a : c.Extra) attrs.push_back(std::move(a));
        b.Data.Datasets.push_back({columnPath, std::move(c.Values), std::move(shape), attrs});
        if (c.Index) {
            const std::size_t n = c.Index->size();
            b.Data.Datasets.push_back(
                {columnPath + "_index",
                 std::move(*c.Index),
                 {n},
                 columnType(
                     "VectorIndex",
                     {{"description", "Index into " + c.Name +
                                          ": the values of row i end "
                                          "before this position (and start where row i - 1's "
                                          "end)."},
                      {"target", ObjectReference{columnPath}}})});
        }
    }
}

std::string ParamPhrase(std::int32_t p, std::int32_t s) {
    if (!ValidParam(p, s)) return "an unknown parameter";
    return std::string(ParamNamesEn[p]) + " of tone " + std::to_string(s + 1);
}

std::string SweepSentence(const Workspace& ws) {
    auto axis = [&](std::int32_t p, std::int32_t s, double start, double stop) {
        const std::int32_t unitParam = ValidParam(p, s) ? p : engine::StartDelay;
        return ParamPhrase(p, s) + " from " + FloatToDotStr(Shown(unitParam, start)) + " to " +
               FloatToDotStr(Shown(unitParam, stop)) + " " + UnitOf(unitParam);
    };
    return "Kalomedrix measurement: " + axis(ws.XWasBinIch, ws.XSinusNum, ws.MXStart, ws.MXStop) +
           (ws.MLogStimulus ? " (logarithmic steps)" : "") + ", against " +
           axis(ws.YWasBinIch, ws.YSinusNum, ws.MYStart, ws.MYStop) + "; " +
           std::to_string(engine::RepetitionsStored(ws)) + " repetition(s).";
}

std::string FileNameOnly(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their C1 control code.
constexpr std::uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
    if (at + n > s.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        value = value * 10 + (s[k] - '0');
    }
    return true;
}

std::string TwoDigits(int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

std::string RandomUuid4() {
    std::random_device device;
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char b[16];
    for (auto& x : b) x = static_cast<unsigned char>(byte(device));
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[b[i] >> 4];
        text += hex[b[i] & 15];
    }
    return text;
}

std::string IsoDateTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(time);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    const int y = static_cast<int>(ymd.year());
    std::string yText = std::to_string(y < 0 ? -y : y);
    yText.insert(0, yText.size() < 4 ? 4 - yText.size() : 0, '0');
    return (y < 0 ? "-" : "") + yText + "-" + TwoDigits(static_cast<int>(unsigned(ymd.month()))) +
           "-" + TwoDigits(static_cast<int>(unsigned(ymd.day()))) + "T" +
           TwoDigits(static_cast<int>(hms.hours().count())) + ":" +
           TwoDigits(static_cast<int>(hms.minutes().count())) + ":" +
           TwoDigits(static_cast<int>(hms.seconds().count())) + "+00:00";
}

std::optional<std::string> NormalizedIsoDateTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!Digits(text, 0, 4, y) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !Digits(text, 11, 2, h) ||
        text[13] != ':' || !Digits(text, 14, 2, mi))
        return std::nullopt;
    using namespace std::chrono;
    if (!year_month_day{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}}
             .ok() ||
        h > 23 || mi > 59)
        return std::nullopt;
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!Digits(text, at + 1, 2, s) || s > 59) return std::nullopt;
        at += 3;
    }
    std::string fraction;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        std::size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == at + 1) return std::nullopt;
        fraction = "." + std::string(text.substr(at + 1, end - at - 1));
        at = end;
    }
    std::string zone;
    const std::string_view rest = text.substr(at);
    int zh = 0, zm = 0;
    if (rest == "Z" || rest == "z") {
        zone = "+00:00";
    } else if (!rest.empty() && (rest[0] == '+' || rest[0] == '-') && Digits(rest, 1, 2, zh) &&
               zh <= 23 &&
               (rest.size() == 3 || (rest.size() == 5 && Digits(rest, 3, 2, zm)) ||
                (rest.size() == 6 && rest[3] == ':' && Digits(rest, 4, 2, zm))) &&
               zm <= 59) {
        zone = std::string(1, rest[0]) + TwoDigits(zh) + ":" + TwoDigits(zm);
    } else {
        return std::nullopt;
    }
    return std::string(text.substr(0, 10)) + "T" + TwoDigits(h) + ":" + TwoDigits(mi) + ":" +
           TwoDigits(s) + fraction + zone;
}

std::string EightBitTextToUtf8(std::string_view bytes) {
    if (ValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : c);
    }
    return out;
}

// The recorded signal as a TimeSeries in acquisition, compressed in chunks. NWB's ElectricalSeries
// would need the electrodes table with its links; the TimeSeries says in its unit and conversion
// what a sample is: volts at the electrode when the input's volts at full scale and the
// amplifier's gain are known, else full-scale units.
void AddRecordedSignal(Builder& b, const NwbOptions::Signal& signal) {
    const SignalIndex& index = signal.Index;
    constexpr double FullScale = 8388608.0;  // 2^23: the 24-bit samples' full scale
    const bool volts = index.VoltsAtFullScale && index.AmplifierGain && *index.AmplifierGain > 0.0;
    const double conversion =
        volts ? *index.VoltsAtFullScale / *index.AmplifierGain / FullScale : 1.0 / FullScale;
    std::string description =
        "The electrode's signal as the audio interface's input recorded it during the run, from "
        "its first presentation to its end, on the sample clock of the tones (the trials' times "
        "are on it). Samples are 24-bit integers; data x conversion gives ";
    description += volts ? "volts at the electrode (the input's " +
                               FloatToDotStr(*index.VoltsAtFullScale) +
                               " V at full scale over the amplifier's gain of " +
                               FloatToDotStr(*index.AmplifierGain) + ")."
                         : "full-scale units of the input (1 is its largest value; the user gave "
                           "no volts at full scale and amplifier gain, so volts are not known).";
    if (index.LostSamples > 0)
        description += " " + std::to_string(index.LostSamples) +
                       " samples could not be recorded and are zeros.";
    const std::string comments = "Spike detection during the run: a crossing of " +
                                 FloatToDotStr(index.SpikeThreshold) +
                                 " full scale in its sign's direction, none again within " +
                                 FloatToDotStr(index.DeadTimeMs) + " ms.";
    b.AddGroup(
        "/acquisition/spike_input",
        b.Typed("core", "TimeSeries", {{"description", description}, {"comments", comments}}));
    Dataset data;
    data.Path = "/acquisition/spike_input/data";
    data.Values = signal.Samples;
    data.Shape = {signal.Samples.size()};
    data.ChunkRows = 1 << 16;
    data.Attributes = {{"conversion", conversion},
                       {"offset", 0.0},
                       {"resolution", conversion},
                       {"unit", std::string(volts ? "volts" : "full-scale units")},
                       {"continuity", std::string("continuous")}};
    b.Data.Datasets.push_back(std::move(data));
    Dataset start;
    start.Path = "/acquisition/spike_input/starting_time";
    start.Values = std::vector<double>{0.0};
    start.Attributes = {{"rate", index.SampleRate}, {"unit", std::string("seconds")}};
    b.Data.Datasets.push_back(std::move(start));
}

std::optional<HierarchicalData> NwbFileContent(const Workspace& ws, const NwbOptions& options,
                                               const NwbSession& session, const UuidSource& uuids) {
    // The presentations in the order the file lists them, and their spikes on one timeline.
    std::vector<Presentation> presentations;
    std::vector<double> spikeTimes;
    constexpr std::uint64_t MaxSpikes = MaxExportBytes / sizeof(double);
    std::uint64_t spikeTotal = 0;
    const int reps = engine::RepetitionsStored(ws);
    for (int r = 1; r <= reps; ++r) {
        const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < list.size() && j < ws.MessList.size(); ++j) {
            engine::ForEachResponsePair(list[j], [&](double, std::int32_t n) {
                // Capped just above the limit: a damaged file cannot make the sum wrap.
                spikeTotal = std::min(spikeTotal + static_cast<std::uint64_t>(std::max(n, 0)),
                                      MaxSpikes + 1);
            });
            if (spikeTotal > MaxSpikes) return std::nullopt;
        }
    }
    spikeTimes.reserve(spikeTotal);
    double timeMs = 0.0;
    // With a recorded signal the presentations it holds lie at their real times at the card
    // (their first sample at the output, from the signal's first sample); any without signal
    // follow its end, end to end.
    const NwbOptions::Signal* signal = options.RecordedSignal;
    std::map<std::pair<int, std::size_t>, double> signalStartMs;
    if (signal != nullptr) {
        const SignalPlacement placement = PlaceSignalPresentations(ws, signal->Index);
        const double rate = signal->Index.SampleRate;
        for (std::size_t i = 0; i < placement.Places.size(); ++i)
            signalStartMs[{placement.Places[i].Repetition, placement.Places[i].K}] =
                static_cast<double>(signal->Index.Presentations[i].Frames.StartFrame) * 1000.0 /
                rate;
        timeMs = static_cast<double>(signal->Samples.size()) * 1000.0 / rate;
    }
    for (int r = 1; r <= reps; ++r) {
        const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < list.size() && j < ws.MessList.size(); ++j) {
            Presentation p;
            p.Repetition = r;
            p.Point = j;
            p.Params = PointParams(ws, ws.MessList[j]);
            const auto real = signalStartMs.find({r, j});
            const double laidMs = timeMs;
            if (real != signalStartMs.end()) timeMs = real->second;
            p.StartMs = timeMs;
            p.Failed = list[j] == engine::FailedResponse;
            double endMs = CycleMs(p.Params);
            if (!p.Failed) {
                engine::ForEachResponsePair(list[j], [&](double t, std::int32_t n) {
                    for (std::int32_t k = 1; k <= n; ++k)
                        spikeTimes.push_back((timeMs + t + static_cast<double>(k) / (n + 1.0)) /
                                             1000.0);
                    if (n > 0) {
                        p.Spikes += n;
                        endMs = std::max(endMs, t + 1.0);
                    }
                });
            }
            p.StopMs = timeMs + endMs;
            timeMs = real != signalStartMs.end() ? laidMs : p.StopMs;
            presentations.push_back(p);
        }
    }

    if (signal != nullptr) std::sort(spikeTimes.begin(), spikeTimes.end());

    Builder b(uuids);
    b.AddGroup("/", b.Typed("core", "NWBFile",
                            {{"nwb_version", std::string(NwbVersion)},
                             {".specloc", ObjectReference{"/specifications"}}}));
    b.AddTexts("/file_create_date", {session.CreateDate});
    b.AddText("/identifier", uuids());
    const std::string comment = EightBitTextToUtf8(ws.Comment);
    b.AddText("/session_description", comment.empty() ? SweepSentence(ws) : comment);
    b.AddText("/session_start_time", session.SessionStart);
    b.AddText("/timestamps_reference_time", session.SessionStart);
    for (const char* g : {"/acquisition", "/analysis", "/processing", "/stimulus",
                          "/stimulus/presentation", "/stimulus/templates", "/general"})
        b.AddGroup(g);
    if (signal != nullptr) AddRecordedSignal(b, *signal);

    // general: notes, people, device, subject.
    std::string notes = "Exported by Kalomedrix";
    if (!session.SourceName.empty()) notes += " from " + FileNameOnly(session.SourceName);
    if (signal != nullptr)
        notes +=
            ". A run through the audio interface: the trials lie at their real times at the "
            "card, in seconds from the first sample of the recorded signal "
            "(acquisition/spike_input).";
    else
        notes +=
            ". The parameter file holds no wall-clock times: the trials lie end to end from 0 "
            "s, one stimulus cycle each, in the order the file lists them.";
    if (session.StartOrigin == NwbSession::Origin::FileTime)
        notes +=
            " The session start time defaulted to the modification time of the parameter "
            "file " +
            FileNameOnly(session.SourceName) +
            ", which holds no time of the "
            "measurement itself.";
    else if (session.StartOrigin == NwbSession::Origin::ExportTime)
        notes +=
            " The session start time defaulted to the time of this export: no parameter "
            "file's modification time was at hand.";
    const bool calibrated =
        ws.CalibUse && options.CalibrationKnown && ws.Calibration.CalibCount > 0;
    if (ws.CalibUse && !calibrated)
        notes +=
            " The measurement applied a calibration table (\"Kal. benutzen\"), which the "
            "export was not given; the levels are those set before its correction.";
    if (presentations.empty()) notes += " The parameter file holds no measured data.";
    b.AddText("/general/notes", notes);
    if (!options.Experimenter.empty())
        b.AddTexts("/general/experimenter", {EightBitTextToUtf8(options.Experimenter)});
    if (!options.Lab.empty()) b.AddText("/general/lab", EightBitTextToUtf8(options.Lab));
    if (!options.Institution.empty())
        b.AddText("/general/institution", EightBitTextToUtf8(options.Institution));
    b.AddGroup("/general/devices");
    if (options.MeasuredWith == engine::SimulationMode)
        b.AddGroup("/general/devices/Simulation",
                   b.Typed("core", "Device",
                           {{"description", std::string("The program's simulation of the device: "
                                                        "made-up responses, no animal.")}}));
    else
        b.AddGroup(
            "/general/devices/Kalomedrix V1.0",
            b.Typed("core", "Device",
                    {{"description",
                      std::string("Two-tone stimulus generator and spike counter on a serial line, "
                                  "driven by the Kalomedrix software.") +
                          (options.MeasuredWith ? ""
                                                : " The parameter file does not record whether "
                                                  "the data came from this device or from the "
                                                  "program's simulation (\"Simulation\").")}}));
    if (!options.SubjectId.empty() || !options.Species.empty()) {
        b.AddGroup("/general/subject", b.Typed("core", "Subject"));
        if (!options.SubjectId.empty())
            b.AddText("/general/subject/subject_id", EightBitTextToUtf8(options.SubjectId));
        if (!options.Species.empty())
            b.AddText("/general/subject/species", EightBitTextToUtf8(options.Species));
    }

    if (!presentations.empty()) {
        const std::size_t n = presentations.size();
        auto doubles = [&](auto f) {
            std::vector<double> v(n);
            for (std::size_t i = 0; i < n; ++i) v[i] = f(presentations[i]);
            return v;
        };
        auto ints = [&](auto f) {
            std::vector<std::int64_t> v(n);
            for (std::size_t i = 0; i < n; ++i) v[i] = f(presentations[i]);
            return v;
        };
        std::vector<Column> cols;
        const std::string timeline =
            signal != nullptr
                ? " in seconds from the first sample of the recorded signal "
                  "(acquisition/spike_input): the presentation's first sample at the audio "
                  "interface's output; each lasts one stimulus cycle (the longer tone's start "
                  "delay + T1 + T2 + T3 + T4) or, where later, up to the end of the millisecond of "
                  "its last spike. Presentations the signal does not hold follow its end, end to "
                  "end."
                : " in seconds. The parameter file holds no wall-clock times: the presentations "
                  "lie end to end from 0 s in the order the file lists them, each lasting one "
                  "stimulus cycle (the longer tone's start delay + T1 + T2 + T3 + T4) or, where "
                  "later, up to the end of the millisecond of its last spike.";
        cols.push_back(Col("start_time", "Start of the presentation" + timeline,
                           doubles([](const Presentation& p) { return p.StartMs / 1000.0; })));
        cols.push_back(Col("stop_time", "End of the presentation" + timeline,
                           doubles([](const Presentation& p) { return p.StopMs / 1000.0; })));
        cols.push_back(Col("repetition",
                           "Repetition of the sweep the presentation belongs to (1 to 10).",
                           ints([](const Presentation& p) { return p.Repetition; })));
        cols.push_back(Col(
            "point_index", "Row of the stimulus point in the sweep's point list, counted from 0.",
            ints([](const Presentation& p) { return static_cast<std::int64_t>(p.Point); })));
        std::vector<std::string> points(n);
        for (std::size_t i = 0; i < n; ++i)
            points[i] = EightBitTextToUtf8(ws.MessList[presentations[i].Point]);
        cols.push_back(
            Col("point",
                "The stimulus point as the parameter file stores it: the X value, \";\", "
                "the Y value, in the internal units (frequency in mHz, level in "
                "thousandths of a dB, times in ms).",
                std::move(points)));
        for (int s = 0; s < 2; ++s) {
            const std::string tone = "tone" + std::to_string(s + 1);
            for (int param = 0; param < engine::ParamsPerSine; ++param) {
                std::string description = std::string(ParamNamesEn[param]) + " of tone " +
                                          std::to_string(s + 1) + " in " + UnitOf(param);
                if (param == engine::Amplitude)
                    description += " as set, before any calibration correction" +
                                   std::string(s == 1 ? "; NaN when tone 2 was off" : "");
                if (param == engine::StartDelay)
                    description += ", from the start of the presentation" +
                                   std::string(s == 1 ? " (the device counts it from the start "
                                                        "of tone 1)"
                                                      : "");
                description += ".";
                description[0] = static_cast<char>(description[0] - 'a' + 'A');
                cols.push_back(Col(tone + "_" + ParamColumns[param], description,
                                   doubles([&](const Presentation& p) {
                                       const double v = Value(p.Params, param, s);
                                       if (s == 1 && param == engine::Amplitude &&
                                           v == engine::SineOffAmplitude)
                                           return NaN;
                                       return Shown(param, v);
                                   })));
            }
            std::vector<std::string> phases(n);
            for (std::size_t i = 0; i < n; ++i)
                phases[i] = CountedPhases(s == 0 ? presentations[i].Params.MessWin1
                                                 : presentations[i].Params.MessWin2);
            cols.push_back(Col(tone + "_counted_phases",
                               "The phases of tone " + std::to_string(s + 1) +
                                   " in which spikes were counted, of T1 (rise), T2 (plateau), T3 "
                                   "(fall) and T4 (pause), separated by blanks; spikes outside the "
                                   "counted phases of both tones were not recorded.",
                               std::move(phases)));
        }
        cols.push_back(Col("spike_count",
                           "Number of spikes counted in the presentation (its spikes in the units "
                           "table).",
                           ints([](const Presentation& p) { return p.Spikes; })));
        cols.push_back(Col("failed",
                           "1 when the presentation failed (the parameter file marks it \"X\": the "
                           "device gave no valid response, so it has no spikes), else 0.",
                           ints([](const Presentation& p) { return p.Failed ? 1 : 0; })));
        b.AddGroup("/intervals");
        AddTable(b, "/intervals/trials", "core", "TimeIntervals",
                 "One row per presentation of a stimulus point (point x repetition), in the order "
                 "the parameter file lists them: repetition by repetition, the points of each in "
                 "the order of the point list.",
                 n, std::move(cols));

        // The unit: its spikes and the spans in which it was observed.
        std::vector<double> intervals;
        std::vector<const Presentation*> inTime;
        for (const auto& p : presentations)
            if (!p.Failed) inTime.push_back(&p);
        // On the card's clock the file's order need not be the order in time.
        std::stable_sort(
            inTime.begin(), inTime.end(),
            [](const Presentation* a, const Presentation* b) { return a->StartMs < b->StartMs; });
        for (const Presentation* p : inTime) {
            if (!intervals.empty() && intervals.back() >= p->StartMs / 1000.0)
                intervals.back() = std::max(intervals.back(), p->StopMs / 1000.0);
            else
                intervals.insert(intervals.end(), {p->StartMs / 1000.0, p->StopMs / 1000.0});
        }
        const std::size_t spans = intervals.size() / 2;
        std::vector<Column> unitCols;
        const std::size_t spikes = spikeTimes.size();
        unitCols.push_back(
            {"spike_times",
             "Times of the unit's spikes in seconds on the trials' timeline: a spike t ms into a "
             "presentation lies at its start_time + t / 1000. The device counts spikes per "
             "millisecond; the n spikes of one millisecond are spread evenly inside it, at t + "
             "k / (n + 1) ms for k = 1 to n.",
             std::move(spikeTimes),
             {},
             std::vector<std::uint64_t>{spikes},
             {{"resolution", 0.001}}});
        unitCols.push_back({"obs_intervals",
                            "Start and end in seconds of the spans in which the unit was observed: "
                            "the presentations that did not fail, adjoining ones joined.",
                            std::move(intervals),
                            {spans, 2},
                            std::vector<std::uint64_t>{spans},
                            {}});
        AddTable(b, "/units", "core", "Units",
                 "The one unit (neuron) of this measurement: the spikes the device counted in "
                 "the counted phases of every presentation.",
                 1, std::move(unitCols));
    }

    // The sweep and the calibration, where a reader finds them without this program's manual.
    b.AddGroup("/processing/stimulus",
               b.Typed("core", "ProcessingModule",
                       {{"description",
                         std::string("How the stimulus points were made: the sweep of two "
                                     "parameters (sweep) and, when the measurement used one, the "
                                     "calibration table that corrected the levels "
                                     "(calibration).")}}));
    {
        Workspace axesWs;
        axesWs.XStart = ws.MXStart;
        axesWs.XStep = ws.MXStep;
        axesWs.XStop = ws.MXStop;
        axesWs.YStart = ws.MYStart;
        axesWs.YStep = ws.MYStep;
        axesWs.YStop = ws.MYStop;
        axesWs.LogStimulusBox = ws.MLogStimulus;
        axesWs.LogSkal = ws.LogSkal;
        axesWs.XWasBinIch = ws.XWasBinIch;
        axesWs.YWasBinIch = ws.YWasBinIch;
        const engine::PlanAxes axes = engine::BuildPlanAxes(axesWs);
        auto unitParam = [](std::int32_t p) { return ValidParam(p, 0) ? p : engine::StartDelay; };
        const std::int32_t xp = unitParam(ws.XWasBinIch);
        const std::int32_t yp = unitParam(ws.YWasBinIch);
        std::vector<Column> cols;
        cols.push_back(
            Col("axis", "The axis of the sweep: X or Y.", std::vector<std::string>{"X", "Y"}));
        cols.push_back(Col("tone", "The tone whose parameter the axis steps: 1 or 2.",
                           std::vector<std::int64_t>{ws.XSinusNum + 1, ws.YSinusNum + 1}));
        cols.push_back(Col("parameter",
                           "The parameter the axis steps: frequency, level, start delay, rise time "
                           "(T1), plateau (T2), fall time (T3) or pause (T4); the trials table has "
                           "its value per presentation.",
                           std::vector<std::string>{ParamPhrase(ws.XWasBinIch, ws.XSinusNum),
                                                    ParamPhrase(ws.YWasBinIch, ws.YSinusNum)}));
        cols.push_back(Col("unit", "The unit of start, stop and step: Hz, dB or ms.",
                           std::vector<std::string>{UnitOf(xp), UnitOf(yp)}));
        cols.push_back(Col("start", "The first value of the axis.",
                           std::vector<double>{Shown(xp, ws.MXStart), Shown(yp, ws.MYStart)}));
        cols.push_back(Col("stop", "The last value of the axis.",
                           std::vector<double>{Shown(xp, ws.MXStop), Shown(yp, ws.MYStop)}));
        cols.push_back(Col("step",
                           "The step between neighbouring values; NaN on a logarithmic axis.",
                           std::vector<double>{ws.MLogStimulus ? NaN : Shown(xp, ws.MXStep),
                                               Shown(yp, ws.MYStep)}));
        cols.push_back(Col("logarithmic",
                           "1 when the values are spaced logarithmically (equal ratios), 0 when "
                           "linearly (equal steps).",
                           std::vector<std::int64_t>{ws.MLogStimulus ? 1 : 0, 0}));
        cols.push_back(Col("points", "The number of values along the axis.",
                           std::vector<std::int64_t>{static_cast<std::int64_t>(axes.X.size()),
                                                     static_cast<std::int64_t>(axes.Y.size())}));
        cols.push_back(Col("caption", "The axis caption the program showed.",
                           std::vector<std::string>{EightBitTextToUtf8(ws.XAchsenString),
                                                    EightBitTextToUtf8(ws.YAchsenString)}));
        AddTable(b, "/processing/stimulus/sweep", "hdmf-common", "DynamicTable",
                 "The sweep of the measurement: along X and along Y one parameter of one tone is "
                 "stepped from start to stop; every stimulus point combines one X and one Y value. "
                 "The other parameters keep the values the trials table lists.",
                 2, std::move(cols));
    }
    if (calibrated) {
        const auto count = static_cast<std::size_t>(
            std::clamp(ws.Calibration.CalibCount, 0, engine::MaxCalibPoints));
        std::vector<double> freq(ws.Calibration.CalibFreq.begin(),
                                 ws.Calibration.CalibFreq.begin() + static_cast<long>(count));
        std::vector<double> delta(ws.Calibration.CalibDelta.begin(),
                                  ws.Calibration.CalibDelta.begin() + static_cast<long>(count));
        std::vector<Column> cols;
        cols.push_back(
            Col("frequency", "Frequency of the calibration point in Hz.", std::move(freq)));
        cols.push_back(
            Col("level_correction",
                "Correction in dB added to the level of either tone at this frequency "
                "(the wanted level minus the level measured without it). Between two "
                "points the correction is linear in frequency; below the lowest and above "
                "the highest point it is that point's.",
                std::move(delta)));
        AddTable(b, "/processing/stimulus/calibration", "hdmf-common", "DynamicTable",
                 "The calibration table the measurement applied to the levels of both tones.",
                 count, std::move(cols));
    }

    // The schema, cached as NWB writers do.
    b.AddGroup("/specifications");
    for (const auto& cached : CachedSchemaTexts()) {
        std::string path = "/specifications";
        std::string_view rest = cached.Path;
        while (true) {
            const auto slash = rest.find('/');
            path += "/" + std::string(rest.substr(0, slash));
            if (slash == std::string_view::npos) break;
            if (!b.Data.FindGroup(path)) b.AddGroup(path);
            rest = rest.substr(slash + 1);
        }
        b.AddText(path, std::string(cached.Json));
    }
    return std::move(b.Data);
}

std::optional<NwbSession> NwbSessionFor(const NwbOptions& options, const std::string& sourceFile,
                                        std::chrono::system_clock::time_point now) {
    NwbSession session;
    session.SourceName = sourceFile;
    session.CreateDate = IsoDateTime(now);
    if (options.SessionStart) {
        const auto start = NormalizedIsoDateTime(*options.SessionStart);
        if (!start) return std::nullopt;
        session.SessionStart = *start;
        session.StartOrigin = NwbSession::Origin::Given;
        return session;
    }
    std::error_code error;
    const auto modified = sourceFile.empty() ? std::filesystem::file_time_type{}
                                             : std::filesystem::last_write_time(sourceFile, error);
    if (!sourceFile.empty() && !error) {
        session.SessionStart =
            IsoDateTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                std::chrono::file_clock::to_sys(modified)));
        session.StartOrigin = NwbSession::Origin::FileTime;
    } else {
        session.SessionStart = session.CreateDate;
        session.StartOrigin = NwbSession::Origin::ExportTime;
    }
    return session;
}

Text NwbSessionStartMessage(const std::string& text) {
    return Text(KMX_TR("files",
                       "Der Sitzungsbeginn %1 ist kein Zeitpunkt nach ISO 8601 mit Zeitzone, wie "
                       "2024-03-01T09:30:00+01:00!"))
        .Arg(text);
}

FileDialogSpec NwbExportDialog() {
    return {KMX_TR("files", "Export als NWB-Datei"), "Daten", "nwb",
            KMX_TR("files", "NWB-Dateien (*.NWB)|*.nwb|Alle Dateien (*.*)|*.*"), "."};
}

bool ExportNwb(const Workspace& ws, const std::string& sourceFile, const std::string& fileName,
               const NwbOptions& options, Prompts& prompts, FileOps& fileOps,
               HierarchicalWriter& writer, Overwrite overwrite, const UuidSource& uuids) {
    const auto session = NwbSessionFor(options, sourceFile, std::chrono::system_clock::now());
    if (!session) {
        prompts.Message(CautionCaption, NwbSessionStartMessage(*options.SessionStart));
        return false;
    }
    if (options.RecordedSignal != nullptr) {
        const NwbOptions::Signal& signal = *options.RecordedSignal;
        std::optional<Text> mismatch =
            SignalFileMismatch(signal.Index, signal.FileRate, signal.Samples.size());
        if (!mismatch) mismatch = PlaceSignalPresentations(ws, signal.Index).Mismatch;
        if (mismatch) {
            prompts.Message(CautionCaption, *mismatch);
            return false;
        }
    }
    if (!ExportConfirmed(fileName, prompts, overwrite)) return false;
    const auto content = NwbFileContent(ws, options, *session, uuids);
    std::string error;
    const auto image = content ? writer.FileImage(*content, error) : std::nullopt;
    if (!content || (image && image->size() > MaxExportBytes)) {
        ReportExportTooLarge(fileName, prompts);
        return false;
    }
    if (!image) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("files", "Kann %1 nicht als NWB-Datei anlegen: %2"))
                            .Arg(fileName)
                            .Arg(error));
        return false;
    }
    return SafeWriteFile(fileName, *image, fileOps, prompts);
}

}  // namespace kmx::files
