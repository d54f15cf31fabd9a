#pragma once
// The spike rule, one for the engine, the settings dialog's live trace and a recount of a
// recorded signal: it lives in core (engine/spike_detector.h), where the recount reaches it.

#include "engine/spike_detector.h"

namespace kmx::hardware {

using engine::ThresholdDetector;

}  // namespace kmx::hardware
