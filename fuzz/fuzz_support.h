#pragma once
// Shared by the fuzz targets: boxes go nowhere, and a broken promise stops the run at once.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/prompts.h"

namespace kmx::fuzz {

class SilentPrompts final : public Prompts {
public:
    void Message(const std::string&, const std::string&) override {}
    bool YesNo(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Input(const std::string&, const std::string&,
                                     const std::string&) override {
        return std::nullopt;
    }
};

inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace kmx::fuzz
