#pragma once
// Number <-> text rules shared by every part of the program. All of them are independent of the
// C/C++ locale: the program's files and texts always use a decimal point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kmx {

// Shortest general text of v with at most 15 significant digits. Fixed notation when |v| (after
// rounding to 15 digits) is 0 or lies in [0.0001, 1e15), otherwise one digit, the point, the rest
// of the digits, a capital "E" and the exponent ("1E20", "1.5E-5"). Trailing zeros and a trailing
// point are dropped. NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToDotStr(double v);

// Round to the nearest integer, ties to even (the rounding of every scaled value and estimate).
double RoundHalfEven(double v);

// RoundHalfEven as a whole number; NaN gives 0 and values beyond the int64 range saturate.
std::int64_t RoundToInt(double v);

// Fixed-point text with the given number of decimals, halves rounded away from zero on the exact
// binary value of v (10.0 with 2 decimals is "10.00", 0.125 is "0.13", 2.675 is "2.67").
std::string FormatFixed(double v, int decimals);

// An integer text as an edit field holds it: an optional sign and decimal digits make a valid
// integer (when it fits 32 bits); anything else counts with the value of its leading digits,
// 0 when there are none. Never fails.
std::int32_t IntOrLeadingDigits(std::string_view text);

// A strictly valid 32-bit integer text (optional sign, digits, nothing else), or nothing.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// A decimal number with "." as separator (leading and trailing blanks, a leading "+" and an
// exponent accepted). Only finite values are accepted; NaN and infinity texts give nothing.
std::optional<double> ParseDotDouble(std::string_view text);

// The value of the leading run of decimal digits of text (0 when there is none), saturating at
// INT32_MAX.
std::int32_t LeadingDigits(std::string_view text);

}  // namespace kmx
