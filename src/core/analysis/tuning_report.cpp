/*
 * Turns a TuningResult into three outputs: translatable text lines for people, a JSON object and a
 * CSV table. TuningReportLines builds the Text lines, and TuningReportText renders them with a
 * caller's translator or in German. JSON and CSV are written directly with fixed keys, and their
 * messages and reasons are always in German. Every number passes through FloatToDotStr, so the
 * decimal separator is a point whatever the locale. A result that cannot be analysed gives only
 * its message in each format.
 */
#include "analysis/tuning_report.h"

#include <cmath>
#include <cstdio>

#include "common/number_text.h"

namespace kmx::analysis {

namespace {

// Full-precision number for JSON and CSV, where no display rounding is applied.
std::string Num(double v) {
    return FloatToDotStr(v);
}

// Hz to 0.1 Hz, dB to 0.001 dB: the grid values as the dialog shows them, without the last
// binary digits of a logarithmic grid.
std::string Hz(double hz) {
    // For example, 1234.5678 Hz becomes 12345.678 tenths, which rounds to 12346 and prints as
    // 1234.6.
    return FloatToDotStr(RoundHalfEven(hz * 10.0) / 10.0);
}

// For example, 39.9999999 dB becomes 39999.9999 thousandths, which rounds to 40000 and prints as
// 40.
std::string Db(double db) {
    return FloatToDotStr(RoundHalfEven(db * 1000.0) / 1000.0);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The test runs on the unsigned value, so bytes of 0x80 and above (negative where char is
        // signed) are never taken for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonNumber(const std::optional<double>& v) {
    // JSON has no NaN or infinity, so a non-finite value is written as null, the same as a missing
    // one.
    return v && std::isfinite(*v) ? Num(*v) : "null";
}

std::string JsonFigure(const Figure& f) {
    return "{\"value\": " + JsonNumber(f.Value) +
           ", \"reason\": " + (f.Value ? "null" : JsonString(f.Reason.German())) + "}";
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    // Fields without a comma, quote or line break are returned unchanged. Otherwise each quote is
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<Text> TuningReportLines(const TuningResult& r) {
    // The front() and back() calls below need non-empty FrequenciesHz and LevelsDb, which they
    // only get past this return.
    if (!r.Analysable) return {r.Message};
    std::vector<Text> lines;
    lines.push_back(KMX_TR("analysis",
                           "Karte: %1 Frequenzen (%2 .. %3 Hz) x %4 Pegel (%5 .. %6 dB), %7 "
                           "Wiederholungen")
                        .Arg(std::to_string(r.FrequenciesHz.size()))
                        .Arg(Hz(r.FrequenciesHz.front()))
                        .Arg(Hz(r.FrequenciesHz.back()))
                        .Arg(std::to_string(r.LevelsDb.size()))
                        .Arg(Db(r.LevelsDb.front()))
                        .Arg(Db(r.LevelsDb.back()))
                        .Arg(std::to_string(r.Repetitions)));
    lines.push_back(KMX_TR("analysis", "Fehlgeschlagen (X): %1 Antworten, ohne Daten: %2 Punkte")
                        .Arg(std::to_string(r.FailedResponses))
                        .Arg(std::to_string(r.PointsWithoutData)));
    lines.push_back(
        KMX_TR("analysis", "Spontanaktivität (%1 dB): %2 +- %3 Spikes, Kriterium: %4 Spikes")
            .Arg(Db(r.SpontaneousLevelDb))
            .Arg(FormatFixed(r.SpontaneousMean, 2))
            .Arg(FormatFixed(r.SpontaneousSd, 2))
            .Arg(FormatFixed(r.ResponseCriterion, 2)));
    // The value as it is, or why there is none.
    auto figure = [](const Figure& f, const std::string& value) {
        // Callers pass an empty string when Value is unset, so a value is only dereferenced when
        // it exists.
        return f.Value ? Text(value) : KMX_TR("analysis", "nicht bestimmbar (%1)").Arg(f.Reason);
    };
    lines.push_back(Text("CF: %1").Arg(
        figure(r.CharacteristicHz,
               r.CharacteristicHz.Value ? Hz(*r.CharacteristicHz.Value) + " Hz" : "")));
    lines.push_back(
        KMX_TR("analysis", "Minimale Schwelle: %1")
            .Arg(figure(r.MinimumThresholdDb, r.MinimumThresholdDb.Value
                                                  ? Db(*r.MinimumThresholdDb.Value) + " dB"
                                                  : "")));
    for (const QFigure& q : r.Q) {
        // Unmeasured Q figures are left out, except Q10, which is always listed, with its reason
        // when it has no value.
        if (!q.Measured && q.DbAbove != 10) continue;
        lines.push_back(
            Text("Q%1: %2")
                .Arg(std::to_string(q.DbAbove))
                .Arg(figure(q.Q, q.Q.Value ? FormatFixed(*q.Q.Value, 2) + " (" + Hz(q.LowHz) +
                                                 " .. " + Hz(q.HighHz) + " Hz)"
                                           : "")));
    }
    lines.push_back(KMX_TR("analysis", "Schwelle je Frequenz:"));
    // A frequency with no threshold shows "-".
    for (const auto& row : r.Thresholds)
        lines.push_back(Text("  %1 Hz: %2")
                            .Arg(Hz(row.FrequencyHz))
                            .Arg(row.ThresholdDb ? Db(*row.ThresholdDb) + " dB" : "-"));
    lines.push_back(KMX_TR("analysis", "Beste Frequenz je Pegel:"));
    for (const auto& row : r.BestFrequencies)
        lines.push_back(Text("  %1 dB: %2")
                            .Arg(Db(row.LevelDb))
                            .Arg(row.BestFrequencyHz ? KMX_TR("analysis", "%1 Hz (%2 Spikes)")
                                                           .Arg(Hz(*row.BestFrequencyHz))
                                                           .Arg(FormatFixed(row.BestResponse, 2))
                                                     : Text("-")));
    return lines;
}

std::string TuningReportText(const TuningResult& result,
                             const std::function<std::string(const Text&)>& language) {
    std::string out;
    for (const Text& line : TuningReportLines(result))
        out += (language ? language(line) : line.German()) + "\n";
    return out;
}

std::string TuningReportJson(const TuningResult& r) {
    // A result that cannot be analysed gives an object with just two keys.
    if (!r.Analysable)
        return "{\"analysable\": false, \"message\": " + JsonString(r.Message.German()) + "}\n";
    std::string out = "{\n  \"analysable\": true,\n";
    out += "  \"repetitions\": " + std::to_string(r.Repetitions) + ",\n";
    out += "  \"failed_responses\": " + std::to_string(r.FailedResponses) + ",\n";
    out += "  \"points_without_data\": " + std::to_string(r.PointsWithoutData) + ",\n";
    out += "  \"spontaneous\": {\"level_dB\": " + Num(r.SpontaneousLevelDb) +
           ", \"mean\": " + Num(r.SpontaneousMean) + ", \"sd\": " + Num(r.SpontaneousSd) +
           ", \"criterion\": " + Num(r.ResponseCriterion) + "},\n";
    out += "  \"cf_Hz\": " + JsonFigure(r.CharacteristicHz) + ",\n";
    out += "  \"min_threshold_dB\": " + JsonFigure(r.MinimumThresholdDb) + ",\n";
    // Unlike the text, every Q figure is written here, measured or not, with one key per DbAbove
    // (for example "q10"). The band edges are only given when there is a value.
    for (const QFigure& q : r.Q) {
        out += "  \"q" + std::to_string(q.DbAbove) + "\": {\"value\": " + JsonNumber(q.Q.Value) +
               ", \"reason\": " + (q.Q.Value ? "null" : JsonString(q.Q.Reason.German())) +
               ", \"low_Hz\": " + (q.Q.Value ? Num(q.LowHz) : "null") +
               ", \"high_Hz\": " + (q.Q.Value ? Num(q.HighHz) : "null") + "},\n";
    }
    out += "  \"thresholds\": [";
    // A separator goes in front of every element except the first.
    for (std::size_t i = 0; i < r.Thresholds.size(); ++i)
        out += std::string(i ? ", " : "") +
               "{\"frequency_Hz\": " + Num(r.Thresholds[i].FrequencyHz) +
               ", \"threshold_dB\": " + JsonNumber(r.Thresholds[i].ThresholdDb) + "}";
    out += "],\n  \"best_frequencies\": [";
    for (std::size_t i = 0; i < r.BestFrequencies.size(); ++i) {
        const auto& row = r.BestFrequencies[i];
        out += std::string(i ? ", " : "") + "{\"level_dB\": " + Num(row.LevelDb) +
               ", \"best_frequency_Hz\": " + JsonNumber(row.BestFrequencyHz) +
               ", \"response\": " + (row.BestFrequencyHz ? Num(row.BestResponse) : "null") + "}";
    }
    // Each line above ends in a comma and is followed by another key, so the object stays valid
    // JSON.
    out += "]\n}\n";
    return out;
}

std::string TuningReportCsv(const TuningResult& r) {
    std::string out = "quantity,frequency_Hz,level_dB,value,note\n";
    // The header row is always written. An error row puts its message in the note column and
    // leaves the others empty.
    if (!r.Analysable) return out + "error,,,," + CsvField(r.Message.German()) + "\n";
    auto note = [](const Figure& f) {
        return f.Value ? std::string() : CsvField(f.Reason.German());
    };
    // Each quantity's value goes in the column that matches its unit: the CF under frequency_Hz,
    // the minimum threshold under level_dB, and Q under value.
    out += "cf," + (r.CharacteristicHz.Value ? Num(*r.CharacteristicHz.Value) : "") + ",,," +
           note(r.CharacteristicHz) + "\n";
    out += "min_threshold,," +
           (r.MinimumThresholdDb.Value ? Num(*r.MinimumThresholdDb.Value) : "") + ",," +
           note(r.MinimumThresholdDb) + "\n";
    for (const QFigure& q : r.Q)
        out += "q" + std::to_string(q.DbAbove) + ",,," + (q.Q.Value ? Num(*q.Q.Value) : "") + "," +
               note(q.Q) + "\n";
    // The spontaneous rows give the level they were measured at under level_dB and leave the note
    // empty.
    out += "spontaneous_mean,," + Num(r.SpontaneousLevelDb) + "," + Num(r.SpontaneousMean) + ",\n";
    out += "spontaneous_sd,," + Num(r.SpontaneousLevelDb) + "," + Num(r.SpontaneousSd) + ",\n";
    out += "criterion,,," + Num(r.ResponseCriterion) + ",\n";
    out += "failed_responses,,," + std::to_string(r.FailedResponses) + ",\n";
    for (const auto& row : r.Thresholds)
        out += "threshold," + Num(row.FrequencyHz) + "," +
               (row.ThresholdDb ? Num(*row.ThresholdDb) : "") + ",,\n";
    for (const auto& row : r.BestFrequencies)
        out += "best_frequency," + (row.BestFrequencyHz ? Num(*row.BestFrequencyHz) : "") + "," +
               Num(row.LevelDb) + "," + (row.BestFrequencyHz ? Num(row.BestResponse) : "") + ",\n";
    return out;
}

}  // namespace kmx::analysis
