#pragma once
#include <string_view>

namespace kmx {

// The number at the start of a text as the program's own files hold it: leading blanks skipped,
// an optional sign, digits with "." as decimal point and an optional exponent ("E" or "e",
// optional sign). The longest such prefix counts and whatever follows it is ignored ("4.7dB" is
// 4.7, "1.2.3" is 1.2). A text without a leading number, a NaN or infinity text and a number
// beyond the range of a double give 0: nothing that is not a finite number enters the program
// from a file.
double LeadingDotDouble(std::string_view text);

}  // namespace kmx
