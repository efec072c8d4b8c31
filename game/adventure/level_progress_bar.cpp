#include "game/adventure/level_progress_bar.h"

#include <algorithm>

#include "game/adventure/f1_player_horizontal_movement.h"

namespace vollary {

void LevelProgressBar::onAfterFrame() {
    auto* motion = bird ? bird->getComponent<F1PlayerHorizontalMovement>() : nullptr;
    if (!motion) return;
    total = std::max(motion->numObstacles, 0);
    // The segments are the start segment, the obstacles in order, then the bird house; an
    // obstacle is passed once the bird is beyond its gates at the segment's root.
    const auto& segments = motion->segments();
    const float x = bird->position().x;
    passed = 0;
    for (size_t i = 1; i < segments.size() && static_cast<int>(i) <= total; ++i)
        if (segments[i] && segments[i]->position().x + 1.f < x) ++passed;
    if (motion->GetVictory()) passed = total;
    if (fill) fill->pixelInset.z = total > 0 ? std::max(1.f, fullWidth * static_cast<float>(passed) / static_cast<float>(total)) : 0.f;
}

}  // namespace vollary
