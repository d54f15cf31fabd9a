#pragma once
// Shared by the fuzz targets: boxes go nowhere (SilentPrompts), and a broken promise stops the
// run at once.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/prompts.h"

namespace kmx::fuzz {

using kmx::SilentPrompts;

inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace kmx::fuzz
