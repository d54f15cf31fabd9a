/*
 * Asks for the width and then the height, asking again for a dimension until it reads as a whole
 * number of at least 1, and returns nothing once either box is cancelled.
 */
#include "display/picture_size.h"

#include <string>

#include "common/number_text.h"

namespace kmx::display {

namespace {

std::optional<std::int32_t> AskDimension(Prompts& prompts, const Text& prompt,
                                         std::int32_t defaultValue) {
    // Each repeat offers the default again, not the rejected text.
    for (;;) {
        const auto entry =
            prompts.Input(KMX_TR("display", "Bild"), prompt, std::to_string(defaultValue));
        if (!entry) return std::nullopt;
        const auto value = ParseInt32(*entry);
        // Zero and negative numbers fail like non-numbers, so "0" or "-5" brings the box back.
        if (value && *value >= 1) return value;
    }
}

}  // namespace

std::optional<PictureSize> AskPictureSize(Prompts& prompts, std::int32_t defaultWidth,
                                          std::int32_t defaultHeight) {
    const auto width =
        AskDimension(prompts, KMX_TR("display", "Bitte X-Auflösung eingeben: "), defaultWidth);
    if (!width) return std::nullopt;
    const auto height =
        AskDimension(prompts, KMX_TR("display", "Bitte Y-Auflösung eingeben: "), defaultHeight);
    if (!height) return std::nullopt;
    return PictureSize{*width, *height};
}

}  // namespace kmx::display
