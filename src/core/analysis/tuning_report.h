#pragma once
// The tuning figures as `kmx analyze` prints them: a text for people in their language, JSON and
// a CSV table for scripts (keys and notes the same in every language). Numbers with a decimal
// point whatever the locale.

#include <functional>
#include <string>
#include <vector>

#include "analysis/tuning_analysis.h"

namespace kmx::analysis {

// The text for people, line by line; a map that cannot be analysed gives its message alone.
std::vector<Text> TuningReportLines(const TuningResult& result);
// The lines in `language` (unset: German), each ended by a line break.
std::string TuningReportText(const TuningResult& result,
                             const std::function<std::string(const Text&)>& language = {});
std::string TuningReportJson(const TuningResult& result);
// One table "quantity,frequency_Hz,level_dB,value,note": rows cf, min_threshold, q10, q30, q40,
// spontaneous_mean, spontaneous_sd, criterion, failed_responses, then one threshold row per
// frequency and one best_frequency row per level (value: the mean response there).
std::string TuningReportCsv(const TuningResult& result);

}  // namespace kmx::analysis
