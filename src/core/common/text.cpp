/*
 * Builds the German form of a Text by filling its pattern's numbered places with its values'
 * German forms, each value filled in first.
 */
#include "common/text.h"

namespace kmx {

std::string FillPattern(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only one digit is read, so "%10" is the value of %1 followed by "0".
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto place = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A place without a value falls through and is copied as written.
            if (place < values.size()) {
                out += values[place];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string Text::German() const {
    if (Args.empty()) return Pattern;
    std::vector<std::string> values;
    values.reserve(Args.size());
    for (const Text& value : Args) values.push_back(value.German());
    return FillPattern(Pattern, values);
}

}  // namespace kmx
