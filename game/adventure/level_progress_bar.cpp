#include "game/adventure/level_progress_bar.h"

#include <algorithm>

#include "game/adventure/f1_player_horizontal_movement.h"

namespace vollary {

void LevelProgressBar::onAfterFrame() {
    auto* motion = bird ? bird->getComponent<F1PlayerHorizontalMovement>() : nullptr;
    if (!motion) return;
    total = std::max(motion->numObstacles, 0);
    // The segments are the start segment, the obstacles in order, then the bird house; an
    // obstacle is passed once the bird is beyond its gates at the segment's root. The count only
    // moves on, so a frame looks at a segment or two, unless the bird went back (a new attempt).
    const auto& segments = motion->segments();
    const float x = bird->position().x;
    if (x < lastX || segments.size() < static_cast<size_t>(passed) + 1) passed = 0;
    lastX = x;
    while (passed < total && static_cast<size_t>(passed) + 1 < segments.size() &&
           segments[static_cast<size_t>(passed) + 1] &&
           segments[static_cast<size_t>(passed) + 1]->position().x + 1.f < x)
        ++passed;
    const int shown = motion->GetVictory() ? total : passed;
    if (fill)
        fill->pixelInset.z =
            total > 0 ? std::max(1.f, fullWidth * static_cast<float>(shown) / static_cast<float>(total)) : 0.f;
}

}  // namespace vollary
