#pragma once
// SpikeList: the text of one measured response, pairs "time,count;" (time in whole ms, count of
// spikes in that millisecond), "" for no counted spike, "X" for a failed point.

#include <cstdint>
#include <string_view>

namespace kmx::engine {

inline constexpr std::string_view FailedResponse = "X";

// Total of the counts, -1 for "X". A count that is not a number adds the value of its leading
// digits (0 when there are none); the total saturates at INT32_MAX.
std::int32_t SpikeCount(std::string_view spikeList);

}  // namespace kmx::engine
