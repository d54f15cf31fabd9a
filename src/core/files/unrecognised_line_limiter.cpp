#include "files/unrecognised_line_limiter.h"

#include <string_view>

namespace kmx::files {

namespace {

constexpr std::string_view kPrefix = "Kann ";
constexpr std::string_view kSuffix = " nicht interpretieren!";

bool IsUnrecognisedLineMessage(const std::string& caption, const std::string& text) {
    return caption == "Achtung" && text.size() >= kPrefix.size() + kSuffix.size() &&
           text.compare(0, kPrefix.size(), kPrefix) == 0 &&
           text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace

std::string UnrecognisedLineMessage(const std::string& line) {
    return std::string(kPrefix) + line + std::string(kSuffix);
}

void UnrecognisedLineLimiter::Message(const std::string& caption, const std::string& text) {
    if (IsUnrecognisedLineMessage(caption, text) && ++Count > Shown) return;
    Inner.Message(caption, text);
}

void UnrecognisedLineLimiter::Finish() {
    const int further = Count - Shown;
    Count = 0;
    if (further <= 0) return;
    Inner.Message("Achtung", further == 1 ? "Eine weitere Zeile konnte nicht interpretiert werden!"
                                          : "Weitere " + std::to_string(further) +
                                                " Zeilen konnten nicht interpretiert werden!");
}

}  // namespace kmx::files
