#include "common/leading_dot_double.h"

#include <charconv>
#include <cmath>

namespace kmx {

double LeadingDotDouble(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0.0;
    text.remove_prefix(first);
    // from_chars takes a "-" but no "+"; a "+" must be followed by the number itself.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return 0.0;
    }
    double value = 0.0;
    auto res =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec != std::errc{} || !std::isfinite(value)) return 0.0;
    return value;
}

}  // namespace kmx
