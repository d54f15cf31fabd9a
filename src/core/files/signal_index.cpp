/*
 * Converts the signal index between its text and SignalIndex, and answers the questions around it:
 * which detector the data were counted with, where each presentation lands in the workspace's
 * lists, whether a FLAC file fits its index, what the user is told after a recording, and which
 * paths the signal and index take. Each writer returns one LF-ended line or block, so a recorder
 * can append them as they happen. ReadSignalIndex reads them all back in one pass. Numbers go out
 * through FloatToDotStr and come back through ParseDotDouble.
 */
#include "files/signal_index.h"

#include <charconv>
#include <cmath>
#include <map>

#include "common/number_text.h"
#include "files/line_source.h"

namespace kmx::files {

namespace {

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields and an empty line gives
// one empty field, so callers can always read f[0].
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

// Parses only the whole text as an unsigned number: from_chars accepts no sign or spaces, so "-1",
// " 5" and "12x" all fail, and so does a value past 2^64−1 (result_out_of_range).
bool ReadCount(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ReadInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<double> ReadNumber(std::string_view text) {
    return ParseDotDouble(text);
}

std::string Number(double value) {
    return FloatToDotStr(value);
}

}  // namespace

// A volts or gain value of 0 or less counts as not given: the optional stays empty and its header
// line is left out. SampleRate stays 0 here, and ReadSignalIndex refuses an index whose rate is
// not above 0.
SignalIndex SignalHeaderFor(const engine::AudioSettings& settings) {
    SignalIndex header;
    header.SpikeThreshold = settings.SpikeThreshold;
    header.DeadTimeMs = settings.DeadTimeMs;
    header.FullScaleDb = settings.FullScaleDb;
    if (settings.VoltsAtFullScale > 0.0) header.VoltsAtFullScale = settings.VoltsAtFullScale;
    if (settings.AmplifierGain > 0.0) header.AmplifierGain = settings.AmplifierGain;
    return header;
}

// Each counted value replaces only its own field: an index with only counted_dead_time_ms 2 and
// spike_threshold 0.4 gives {0.4, 2}.
SpikeDetection DataDetection(const SignalIndex& index) {
    return {index.CountedThreshold.value_or(index.SpikeThreshold),
            index.CountedDeadTimeMs.value_or(index.DeadTimeMs)};
}

// Writes the keys in a fixed order, and optional keys only when they are set. Gaps, the end and
// presentations are not written here. The column line closes the block, so presentation lines can
// follow directly.
std::string SignalIndexHeader(const SignalIndex& index) {
    std::string text(SignalIndexHeading);
    text += '\n';
    auto add = [&text](std::string_view key, const std::string& value) {
        text += "# ";
        text += key;
        text += '\t';
        text += value;
        text += '\n';
    };
    add("sample_rate", Number(index.SampleRate));
    add("spike_threshold", Number(index.SpikeThreshold));
    add("dead_time_ms", Number(index.DeadTimeMs));
    add("full_scale_db", Number(index.FullScaleDb));
    if (index.VoltsAtFullScale) add("volts_at_full_scale", Number(*index.VoltsAtFullScale));
    if (index.AmplifierGain) add("amplifier_gain", Number(*index.AmplifierGain));
    if (index.CountedThreshold) add("counted_spike_threshold", Number(*index.CountedThreshold));
    if (index.CountedDeadTimeMs) add("counted_dead_time_ms", Number(*index.CountedDeadTimeMs));
    text += SignalColumns;
    text += '\n';
    return text;
}

// Writes ten tab-separated fields in the order of SignalColumns. ReadSignalIndex skips any row
// that does not have exactly ten, so a PointText holding a tab or LF would make its row
// unreadable.
std::string SignalPresentationLine(const SignalPresentation& p) {
    std::string line = std::to_string(p.Repetition);
    auto add = [&line](const std::string& field) {
        line += '\t';
        line += field;
    };
    add(std::to_string(p.Point));
    add(p.PointText);
    add(std::to_string(p.Frames.StartFrame));
    add(std::to_string(p.Frames.CycleFrames));
    add(std::to_string(p.Frames.LatencyFrames));
    add(Number(p.Frames.ExtraDelayMs));
    add(std::to_string(p.Replays));
    add(std::to_string(p.SpoiledFrom));
    add(std::to_string(p.SpoiledTo));
    line += '\n';
    return line;
}

std::string SignalGapLine(const SignalGap& gap) {
    return "# gap\t" + std::to_string(gap.Sample) + '\t' + std::to_string(gap.Samples) + '\n';
}

std::string SignalEndLine(std::uint64_t samples, std::uint64_t lostSamples) {
    return "# end\t" + std::to_string(samples) + '\t' + std::to_string(lostSamples) + '\n';
}

// The first LF-ended line must equal the heading exactly; a trailing CR is dropped first, so CRLF
// text also reads. After that, '#' lines may come anywhere, before or among the presentations,
// which is how gap and end lines written during a run are found. Unknown keys and unreadable
// values are passed over. The column line must come before the first line that does not start with
// '#', else the whole text is refused.
std::optional<SignalIndex> ReadSignalIndex(std::string_view text) {
    SignalIndex index;
    bool heading = false;
    bool rate = false;
    bool columns = false;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) break;  // torn
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!heading) {
            if (line != SignalIndexHeading) return std::nullopt;
            heading = true;
            continue;
        }
        if (line.empty()) continue;
        if (line.front() == '#') {
            line.remove_prefix(1);
            if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            const std::vector<std::string_view> f = Fields(line);
            const std::string_view key = f[0];
            // A gap or end line with an unreadable count is skipped whole. A later valid end line
            // replaces an earlier one.
            if (key == "gap" && f.size() >= 3) {
                SignalGap gap;
                if (ReadCount(f[1], gap.Sample) && ReadCount(f[2], gap.Samples))
                    index.Gaps.push_back(gap);
            } else if (key == "end" && f.size() >= 3) {
                std::uint64_t samples = 0, lost = 0;
                if (ReadCount(f[1], samples) && ReadCount(f[2], lost)) {
                    index.EndSamples = samples;
                    index.LostSamples = lost;
                }
            } else if (f.size() >= 2) {
                const std::optional<double> value = ReadNumber(f[1]);
                if (!value) continue;
                // rate follows the last sample_rate line read, so a later rate of 0 or below makes
                // the index unreadable again.
                if (key == "sample_rate") {
                    index.SampleRate = *value;
                    rate = *value > 0.0;
                } else if (key == "spike_threshold") {
                    index.SpikeThreshold = *value;
                } else if (key == "dead_time_ms") {
                    index.DeadTimeMs = *value;
                } else if (key == "full_scale_db") {
                    index.FullScaleDb = *value;
                } else if (key == "volts_at_full_scale") {
                    index.VoltsAtFullScale = *value;
                } else if (key == "amplifier_gain") {
                    index.AmplifierGain = *value;
                } else if (key == "counted_spike_threshold") {
                    index.CountedThreshold = *value;
                } else if (key == "counted_dead_time_ms") {
                    index.CountedDeadTimeMs = *value;
                }
            }
            continue;
        }
        if (!columns) {
            if (line != SignalColumns) return std::nullopt;
            columns = true;
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        // Rows with the wrong field count or any unreadable number are dropped one at a time, and
        // the rest of the index still loads.
        if (f.size() != 10) continue;
        SignalPresentation p;
        std::uint64_t point = 0;
        const std::optional<double> extra = ReadNumber(f[6]);
        if (!ReadInt(f[0], p.Repetition) || !ReadCount(f[1], point) ||
            !ReadCount(f[3], p.Frames.StartFrame) || !ReadCount(f[4], p.Frames.CycleFrames) ||
            !ReadCount(f[5], p.Frames.LatencyFrames) || !extra || !ReadInt(f[7], p.Replays) ||
            !ReadCount(f[8], p.SpoiledFrom) || !ReadCount(f[9], p.SpoiledTo))
            continue;
        p.Point = static_cast<std::size_t>(point);
        p.PointText = std::string(f[2]);
        p.Frames.ExtraDelayMs = *extra;
        index.Presentations.push_back(std::move(p));
    }
    if (!heading || !rate) return std::nullopt;
    return index;
}

Text SignalMismatch(Text what) {
    return Text(KMX_TR("files", "Das Signal passt nicht zu den Daten: %1")).Arg(std::move(what));
}

// The rate is compared exactly. The length is checked only when an end line was read, so the file
// of a crashed run, whose index has no end, is checked on its rate alone.
std::optional<Text> SignalFileMismatch(const SignalIndex& index, double fileRate,
                                       std::uint64_t samples) {
    if (fileRate != index.SampleRate)
        return SignalMismatch(Text(KMX_TR("files", "Abtastrate %1 Hz statt %2 Hz laut Index"))
                                  .Arg(FloatToDotStr(fileRate))
                                  .Arg(FloatToDotStr(index.SampleRate)));
    if (index.EndSamples && *index.EndSamples != samples)
        return SignalMismatch(Text(KMX_TR("files", "%1 Abtastwerte statt %2 laut Index"))
                                  .Arg(std::to_string(samples))
                                  .Arg(std::to_string(*index.EndSamples)));
    return std::nullopt;
}

// Maps each point text to its first position in MessList (try_emplace keeps the first of any
// duplicates) and counts how often each text has appeared so far. Presentations "1;2", "3;4",
// "1;2" give (1, k of "1;2"), (1, k of "3;4"), (2, k of "1;2"). A repetition may not pass
// MaxRepetitions, and the point must lie inside ErgList of that repetition.
SignalPlacement PlaceSignalPresentations(const engine::Workspace& ws, const SignalIndex& index) {
    SignalPlacement placement;
    std::map<std::string, std::size_t> pointIndex;
    for (std::size_t k = 0; k < ws.MessList.size(); ++k) pointIndex.try_emplace(ws.MessList[k], k);
    std::map<std::string, int> seen;
    placement.Places.reserve(index.Presentations.size());
    for (const SignalPresentation& p : index.Presentations) {
        const int r = ++seen[p.PointText];
        const auto found = pointIndex.find(p.PointText);
        if (found == pointIndex.end() || r > engine::MaxRepetitions ||
            found->second >= ws.ErgList[static_cast<std::size_t>(r)].size()) {
            // Places is emptied, so a caller gets either every place or none, never part of the
            // list.
            placement.Places.clear();
            placement.Mismatch = SignalMismatch(
                Text(KMX_TR("files", "Darbietung %1 (Punkt %2) fehlt in den Daten"))
                    .Arg(std::to_string(p.Repetition) + "/" + std::to_string(p.Point))
                    .Arg(p.PointText));
            return placement;
        }
        placement.Places.push_back({r, found->second});
    }
    return placement;
}

std::vector<Text> RecordingMessages(const RecordingOutcome& outcome,
                                    const std::string& signalPath) {
    std::vector<Text> lines;
    // An open failure is the only line returned: nothing was recorded, so no loss or break is
    // reported with it.
    if (outcome.OpenError != 0) {
        lines.push_back(
            Text(KMX_TR("files",
                        "Das Signal kann nicht aufgezeichnet werden: %1 (%2). Die Messung "
                        "läuft ohne Signal."))
                .Arg(signalPath)
                .Arg(ErrorText(outcome.OpenError)));
        return lines;
    }
    if (!outcome.Recorded) return lines;
    if (outcome.LostSamples > 0) {
        // Rounded to whole ms but at least 1, so a small loss still shows: 10 samples at 48000 Hz
        // are 0.21 ms, shown as 1.
        const double ms = SamplesToMs(outcome.LostSamples, outcome.SampleRate);
        lines.push_back(Text(KMX_TR("files", "Signal: %1 ms nicht aufgezeichnet"))
                            .Arg(FloatToDotStr(std::max(1.0, std::round(ms)))));
    }
    // Can appear together with the loss line. The break is given in seconds to one decimal:
    // FailedAtSample 96000 at 48000 Hz is 2000 ms, shown as 2.0.
    if (outcome.Failed)
        lines.push_back(
            Text(KMX_TR("files",
                        "Die Aufzeichnung des Signals %1 wurde nach %2 s abgebrochen (%3); bis "
                        "dahin ist sie lesbar. Die Messung lief weiter."))
                .Arg(signalPath)
                .Arg(FormatFixed(SamplesToMs(outcome.FailedAtSample, outcome.SampleRate) / 1000.0,
                                 1))
                .Arg(ErrorText(outcome.SystemError)));
    return lines;
}

// ".journal" is cut only when something comes before it. A dot cuts an extension only when it lies
// in the last path part and is not that part's first character: "a.b/Daten" gives
// "a.b/Daten.flac", and "dir/.x" gives "dir/.x.flac".
std::string SignalPathFor(const std::string& dataOrJournalPath) {
    std::string path = dataOrJournalPath;
    constexpr std::string_view journal = ".journal";
    if (path.size() > journal.size() &&
        std::string_view(path).substr(path.size() - journal.size()) == journal)
        path.resize(path.size() - journal.size());
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        path.resize(dot);
    return path + ".flac";
}

// Without a ".flac" ending the whole name is kept: "Daten.wav" gives
// "Daten.wav.presentations.tsv".
std::string SignalIndexPathFor(const std::string& signalPath) {
    std::string path = signalPath;
    constexpr std::string_view flac = ".flac";
    if (path.size() >= flac.size() &&
        std::string_view(path).substr(path.size() - flac.size()) == flac)
        path.resize(path.size() - flac.size());
    return path + ".presentations.tsv";
}

}  // namespace kmx::files
