/*
 * Rounds wall time to whole ticks and carries the rest: 1.7 ticks twice give 2, then 1.
 */
#include "engine/runtime/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace vollary {

double FrameClock::next(double wallSeconds) {
    if (!std::isfinite(wallSeconds)) wallSeconds = 0;
    owed_ += std::clamp(wallSeconds, 0.0, maxStep_);
    const double ticks = std::floor(owed_ / kTick + 0.5);
    const double dt = ticks * kTick;
    owed_ -= dt;
    return dt;
}

}  // namespace vollary
