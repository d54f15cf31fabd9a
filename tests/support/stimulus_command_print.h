#pragma once
// How a failed expectation prints a stimulus command: {channel, value}.

#include <ostream>

#include "engine/stimulus_commands.h"

namespace kmx::engine {

inline void PrintTo(const StimulusCommand& c, std::ostream* os) {
    *os << "{" << c.Channel << ", " << c.Value << "}";
}

}  // namespace kmx::engine
