#pragma once
// The tuning figures as `kmx analyze` prints them: a text for people, JSON and a CSV table for
// scripts. Numbers with a decimal point whatever the locale.

#include <string>

#include "analysis/tuning_analysis.h"

namespace kmx::analysis {

std::string TuningReportText(const TuningResult& result);
std::string TuningReportJson(const TuningResult& result);
// One table "quantity,frequency_Hz,level_dB,value,note": rows cf, min_threshold, q10, q30, q40,
// spontaneous_mean, spontaneous_sd, criterion, failed_responses, then one threshold row per
// frequency and one best_frequency row per level (value: the mean response there).
std::string TuningReportCsv(const TuningResult& result);

}  // namespace kmx::analysis
