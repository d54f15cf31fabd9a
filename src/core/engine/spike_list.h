#pragma once
// SpikeList: the text of one measured response, pairs "time,count;" (time in whole ms, count of
// spikes in that millisecond), "" for no counted spike, "X" for a failed point.

#include <cstdint>
#include <string_view>

#include "common/leading_dot_double.h"
#include "common/number_text.h"

namespace kmx::engine {

inline constexpr std::string_view FailedResponse = "X";

// Total of the counts, -1 for "X". A count that is not a number adds the value of its leading
// digits (0 when there are none); the total saturates at INT32_MAX.
std::int32_t SpikeCount(std::string_view spikeList);

// Calls visit(timeMs, count) for each pair of a response, read as the exports read them: the time
// by its leading number, the count by its leading digits (0 without a comma).
template <typename Visit>
void ForEachResponsePair(std::string_view response, Visit&& visit) {
    while (!response.empty()) {
        const auto semi = response.find(';');
        const std::string_view pair = response.substr(0, semi);
        response = semi == std::string_view::npos ? std::string_view{} : response.substr(semi + 1);
        const auto comma = pair.find(',');
        const double time = LeadingDotDouble(pair.substr(0, comma));
        const std::int32_t count =
            comma == std::string_view::npos ? 0 : LeadingDigits(pair.substr(comma + 1));
        visit(time, count);
    }
}

}  // namespace kmx::engine
