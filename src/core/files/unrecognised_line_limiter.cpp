/*
 * Passes only the first Shown unknown-key messages on to Inner. Later ones are counted, and Finish
 * reports their number in one box and then resets the count.
 */
#include "files/unrecognised_line_limiter.h"

#include <cstring>

namespace kmx::files {

namespace {

constexpr TextSource kUnrecognised = KMX_TR("files", "Kann %1 nicht interpretieren!");

// Matched by caption and by the untranslated pattern, because the shown text has the line filled
// in.
bool IsUnrecognisedLineMessage(const Text& caption, const Text& text) {
    return caption == Text(CautionCaption) && text.CatalogueContext() != nullptr &&
           text.SourcePattern() == kUnrecognised.Source;
}

}  // namespace

Text UnrecognisedLineMessage(const std::string& line) {
    return Text(kUnrecognised).Arg(line);
}

void UnrecognisedLineLimiter::Message(const Text& caption, const Text& text) {
    // With Shown 5, messages 1 to 5 pass; from the 6th on, only Count grows.
    if (IsUnrecognisedLineMessage(caption, text) && ++Count > Shown) return;
    Inner.Message(caption, text);
}

void UnrecognisedLineLimiter::Finish() {
    // Count 8 with Shown 5 gives 3, shown in the plural box.
    const int further = Count - Shown;
    Count = 0;
    if (further <= 0) return;
    Inner.Message(
        CautionCaption,
        further == 1
            ? Text(KMX_TR("files", "Eine weitere Zeile konnte nicht interpretiert werden!"))
            : Text(KMX_TR("files", "Weitere %1 Zeilen konnten nicht interpretiert werden!"))
                  .Arg(std::to_string(further)));
}

}  // namespace kmx::files
