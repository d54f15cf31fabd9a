/*
 * Converts between doubles and the program's dot-decimal texts independently of any locale.
 * FloatToDotStr prints up to 15 significant digits, switching to E notation outside 1E-4 to below
 * 1E15. FormatFixed rounds to a fixed number of decimals from the exact decimal expansion, halves
 * away from zero. RoundHalfEven and RoundToInt round half to even, the latter clamped to the int64
 * range. The parsers accept only whole numbers with an optional plus, or fall back to leading
 * digits.
 */
#include "common/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kmx {

namespace {

// Strips trailing zeros of a digit string after the point, and the point itself when nothing
// remains behind it.
void StripFraction(std::string& digits) {
    auto point = digits.find('.');
    if (point == std::string::npos) return;
    auto last = digits.find_last_not_of('0');
    // When only zeros follow the point, `last` lands on the point and the point goes as well:
    // "10.0" becomes "10", "1.50" becomes "1.5".
    if (last == point) last = point - 1;
    digits.erase(last + 1);
}

}  // namespace

std::string FloatToDotStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0.0) return "0";

    // Round to 15 significant digits first: the decision between fixed and scientific notation
    // is made on the rounded value (999999999999999.9 becomes 1E15).
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 14);
    std::string sci(buf.data(), res.ptr);  // e.g. "-1.23456789012346e+17"
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    auto ePos = sci.find('e');
    int exponent = std::atoi(sci.c_str() + ePos + 1);
    std::string digits;  // the 15 significant digits without the point
    for (std::size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.') digits.push_back(sci[i]);
    auto lastDigit = digits.find_last_not_of('0');
    digits.erase(lastDigit + 1);

    std::string out;
    // Fixed notation for decimal exponents -4 to 14: 0.0001 prints "0.0001", while 1E15 and
    // 0.00001 take the E form.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            // 0.00123 has digits "123" and exponent -3: "0." plus two zeros plus "123".
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            auto intLen = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                // 1.5E3 has digits "15" and four integer places, giving "1500"; 3.25 splits into
                // "3" and ".25" below.
                out = digits + std::string(intLen - digits.size(), '0');
            } else {
                out = digits.substr(0, intLen) + "." + digits.substr(intLen);
            }
        }
        StripFraction(out);
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        StripFraction(out);
        // After the trimming: the zeros of an exponent are no fraction ("1.5E20", not "1.5E2").
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

double RoundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which the program never changes from
    // round-to-nearest-even.
    return std::nearbyint(v);
}

std::int64_t RoundToInt(double v) {
    if (std::isnan(v)) return 0;
    double r = RoundHalfEven(v);
    constexpr double lo = -9223372036854775808.0;
    // -lo is 2^63, one past the int64 maximum, so anything at or above it (infinity included)
    // saturates; lo itself is exactly INT64_MIN.
    if (r >= -lo) return std::numeric_limits<std::int64_t>::max();
    if (r < lo) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string FormatFixed(double v, int decimals) {
    // NaN and infinities print as "NAN", "INF" and "-INF".
    if (!std::isfinite(v)) return FloatToDotStr(v);
    if (decimals < 0) decimals = 0;
    // Every double has an exact decimal expansion of at most 1074 fraction digits, so with 1100
    // digits the text below is exact and a true half can be recognised.
    static constexpr int kExactDigits = 1100;
    // 1500 characters hold up to 309 integer digits, the point and the 1100 fraction digits.
    std::string buf(1500, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                             std::chars_format::fixed, kExactDigits);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    auto point = buf.find('.');
    std::string intPart = buf.substr(0, point);
    std::string frac = buf.substr(point + 1);
    std::string kept = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
    // Since the expansion is exact, the first dropped digit alone decides: 2.675 is stored
    // slightly below 2.675, so two decimals give "2.67". The sign is added afterwards, so halves
    // round away from zero.
    bool roundUp = frac[static_cast<std::size_t>(decimals)] >= '5';  // half or more: away from 0
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        // A carry through every digit adds one more: 9.96 with one decimal turns "99" into "100",
        // printed "10.0".
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    auto intLen = kept.size() - static_cast<std::size_t>(decimals);
    std::string out = kept.substr(0, intLen);
    if (decimals > 0) out += "." + kept.substr(intLen);
    // A value that rounds to zero loses its minus: -0.004 with two decimals gives "0.00".
    bool allZero = kept.find_first_not_of('0') == std::string::npos;
    return (v < 0 && !allZero) ? "-" + out : out;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        // A "+" must be followed by a digit; otherwise "+-5" would parse as -5.
        if (body.empty() || body.front() < '0' || body.front() > '9') return std::nullopt;
    }
    if (body.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole text must be the number: blanks, trailing text and values beyond int32 give
    // nothing.
    if (res.ec != std::errc{} || res.ptr != body.data() + body.size()) return std::nullopt;
    return value;
}

std::int32_t LeadingDigits(std::string_view text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Saturates at the int32 maximum; the int64 cannot overflow before this check.
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    // No sign is read: "-5" and "" give 0, "12ab" gives 12.
    return static_cast<std::int32_t>(value);
}

std::int32_t IntOrLeadingDigits(std::string_view text) {
    // "-7" parses as -7, "12ab" falls back to 12, "-7x" falls back to 0.
    if (auto v = ParseInt32(text)) return *v;
    return LeadingDigits(text);
}

std::optional<double> ParseDotDouble(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    auto last = text.find_last_not_of(' ');
    // Unlike LeadingDotDouble, blanks are trimmed at both ends and nothing else may follow the
    // number.
    text = text.substr(first, last - first + 1);
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    double value = 0;
    auto res =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) return std::nullopt;
    // Rejects the "inf" and "nan" texts that the general format accepts.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace kmx
