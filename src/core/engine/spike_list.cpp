#include "engine/spike_list.h"

#include <algorithm>
#include <limits>

#include "common/number_text.h"

namespace kmx::engine {

std::int32_t SpikeCount(std::string_view text) {
    if (text == FailedResponse) return -1;
    std::int64_t sum = 0;
    while (!text.empty()) {
        // Everything up to and including the first "," goes (nothing when there is none).
        auto comma = text.find(',');
        if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
        auto semi = text.find(';');
        sum += LeadingDigits(text.substr(0, semi));
        sum = std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max());
        text = semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace kmx::engine
