#pragma once
// The size of a picture of the plot or of the raster, asked of the user before it is drawn.

#include <cstdint>
#include <optional>

#include "common/prompts.h"

namespace kmx::display {

struct PictureSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The box "Bild" asks for the width ("Bitte X-Auflösung eingeben: ") with the current width of
// the drawing area as its text, then the height ("Bitte Y-Auflösung eingeben: "). An answer that
// is not a whole number of at least 1 shows the same box again with the default restored,
// without a message. Nothing when either box is cancelled; the height is not asked after the
// width was cancelled.
std::optional<PictureSize> AskPictureSize(Prompts& prompts, std::int32_t defaultWidth,
                                          std::int32_t defaultHeight);

}  // namespace kmx::display
