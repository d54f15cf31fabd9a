#include "engine/spike_list.h"

#include <algorithm>
#include <limits>

#include "common/number_text.h"

namespace kmx::engine {

std::int32_t SpikeCount(std::string_view text) {
    if (text == FailedResponse) return -1;
    // One pass over the text: the plot counts every response of a map on every repaint.
    constexpr std::int64_t cap = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        // Everything up to and including the next "," goes (nothing when there is none).
        const char* comma = p;
        while (comma != end && *comma != ',') ++comma;
        if (comma != end) p = comma + 1;
        // The count is the run of digits at the start of what is left, up to the next ";".
        std::int64_t count = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (count <= cap) count = count * 10 + (*p - '0');
        sum = std::min(sum + std::min(count, cap), cap);
        while (p != end && *p != ';') ++p;
        if (p != end) ++p;
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace kmx::engine
