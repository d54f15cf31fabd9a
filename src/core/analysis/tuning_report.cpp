#include "analysis/tuning_report.h"

#include <cmath>
#include <cstdio>

#include "common/number_text.h"

namespace kmx::analysis {

namespace {

std::string Num(double v) {
    return FloatToDotStr(v);
}

// Hz to 0.1 Hz, dB to 0.001 dB: the grid values as the dialog shows them, without the last
// binary digits of a logarithmic grid.
std::string Hz(double hz) {
    return FloatToDotStr(RoundHalfEven(hz * 10.0) / 10.0);
}

std::string Db(double db) {
    return FloatToDotStr(RoundHalfEven(db * 1000.0) / 1000.0);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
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
    return v && std::isfinite(*v) ? Num(*v) : "null";
}

std::string JsonFigure(const Figure& f) {
    return "{\"value\": " + JsonNumber(f.Value) +
           ", \"reason\": " + (f.Value ? "null" : JsonString(f.Reason.German())) + "}";
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string TuningReportText(const TuningResult& r) {
    if (!r.Analysable) return r.Message.German() + "\n";
    std::string out;
    out += "Karte: " + std::to_string(r.FrequenciesHz.size()) + " Frequenzen (" +
           Hz(r.FrequenciesHz.front()) + " .. " + Hz(r.FrequenciesHz.back()) + " Hz) x " +
           std::to_string(r.LevelsDb.size()) + " Pegel (" + Db(r.LevelsDb.front()) + " .. " +
           Db(r.LevelsDb.back()) + " dB), " + std::to_string(r.Repetitions) + " Wiederholungen\n";
    out += "Fehlgeschlagen (X): " + std::to_string(r.FailedResponses) +
           " Antworten, ohne Daten: " + std::to_string(r.PointsWithoutData) + " Punkte\n";
    out += "Spontanaktivität (" + Db(r.SpontaneousLevelDb) +
           " dB): " + FormatFixed(r.SpontaneousMean, 2) + " +- " + FormatFixed(r.SpontaneousSd, 2) +
           " Spikes, Kriterium: " + FormatFixed(r.ResponseCriterion, 2) + " Spikes\n";
    auto figure = [](const Figure& f, const std::string& text) {
        return f.Value ? text : "nicht bestimmbar (" + f.Reason.German() + ")";
    };
    out += "CF: " +
           figure(r.CharacteristicHz,
                  r.CharacteristicHz.Value ? Hz(*r.CharacteristicHz.Value) + " Hz" : "") +
           "\n";
    out += "Minimale Schwelle: " +
           figure(r.MinimumThresholdDb,
                  r.MinimumThresholdDb.Value ? Db(*r.MinimumThresholdDb.Value) + " dB" : "") +
           "\n";
    for (const QFigure& q : r.Q) {
        if (!q.Measured && q.DbAbove != 10) continue;
        out += "Q" + std::to_string(q.DbAbove) + ": " +
               figure(q.Q, q.Q.Value ? FormatFixed(*q.Q.Value, 2) + " (" + Hz(q.LowHz) + " .. " +
                                           Hz(q.HighHz) + " Hz)"
                                     : "") +
               "\n";
    }
    out += "Schwelle je Frequenz:\n";
    for (const auto& row : r.Thresholds)
        out += "  " + Hz(row.FrequencyHz) +
               " Hz: " + (row.ThresholdDb ? Db(*row.ThresholdDb) + " dB" : "-") + "\n";
    out += "Beste Frequenz je Pegel:\n";
    for (const auto& row : r.BestFrequencies)
        out += "  " + Db(row.LevelDb) + " dB: " +
               (row.BestFrequencyHz ? Hz(*row.BestFrequencyHz) + " Hz (" +
                                          FormatFixed(row.BestResponse, 2) + " Spikes)"
                                    : "-") +
               "\n";
    return out;
}

std::string TuningReportJson(const TuningResult& r) {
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
    for (const QFigure& q : r.Q) {
        out += "  \"q" + std::to_string(q.DbAbove) + "\": {\"value\": " + JsonNumber(q.Q.Value) +
               ", \"reason\": " + (q.Q.Value ? "null" : JsonString(q.Q.Reason.German())) +
               ", \"low_Hz\": " + (q.Q.Value ? Num(q.LowHz) : "null") +
               ", \"high_Hz\": " + (q.Q.Value ? Num(q.HighHz) : "null") + "},\n";
    }
    out += "  \"thresholds\": [";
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
    out += "]\n}\n";
    return out;
}

std::string TuningReportCsv(const TuningResult& r) {
    std::string out = "quantity,frequency_Hz,level_dB,value,note\n";
    if (!r.Analysable) return out + "error,,,," + CsvField(r.Message.German()) + "\n";
    auto note = [](const Figure& f) {
        return f.Value ? std::string() : CsvField(f.Reason.German());
    };
    out += "cf," + (r.CharacteristicHz.Value ? Num(*r.CharacteristicHz.Value) : "") + ",,," +
           note(r.CharacteristicHz) + "\n";
    out += "min_threshold,," +
           (r.MinimumThresholdDb.Value ? Num(*r.MinimumThresholdDb.Value) : "") + ",," +
           note(r.MinimumThresholdDb) + "\n";
    for (const QFigure& q : r.Q)
        out += "q" + std::to_string(q.DbAbove) + ",,," + (q.Q.Value ? Num(*q.Q.Value) : "") + "," +
               note(q.Q) + "\n";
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
