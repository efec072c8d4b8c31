/*
 * Each unpaused frame acts on the speed: above zero the base class advances the bird, then, unless
 * levelBuild is set, segments are streamed and the tube count updated; at exactly zero the stopped
 * menu is raised. The frame then ends in report(false). The count needs a segment width, measured
 * once from a placed segment.
 */
#include "game/flight/f_player_horizontal_movement.h"

#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/bird/level_end_position.h"

namespace vollary {

void FPlayerHorizontalMovement::onStart() { startRun(); }

void FPlayerHorizontalMovement::onFrame() {
    if (pauseFlag) return;
    if (velocity > 0) {
        const float x = advance();
        if (!levelBuild) streamAndCount(x);
    } else if (velocity == 0) {
        raiseStoppedMenu();
    }
    report(false);
}

void FPlayerHorizontalMovement::streamAndCount(float x) {
    // Any template, drawn uniformly.
    auto draw = [this](bool due) -> ObjectTemplate* {
        if (!due || templateList.empty()) return nullptr;
        const int index = engine().random().range(0, static_cast<int>(templateList.size()));
        return templateList[static_cast<size_t>(index)];
    };
    SceneObject* placed = stream(world(), x, levelCreationDistance, draw);
    if (levelSize == 0 && placed) {
        if (SceneObject* first = placed->child(0)) levelSize = renderedBounds(*first).size().x;
    }
    int shown = 0;
    if (startLevel) {
        auto* startEnd = world().prototype(*startLevel).getComponent<LevelEndPosition>();
        const float S = startEnd ? startEnd->X() : 0.f;
        const float d = x - S;
        // Before any segment has been measured there is nothing to count against.
        if (d >= 0 && levelSize > 0) {
            // The cast drops the fraction, so each step of the count comes half a segment plus 1.6
            // units late: with levelSize 10 it becomes 1 at about d = 6.6 and 2 at about d = 16.6.
            tubesInRun = static_cast<int>(((d + levelSize * 0.5f) - 1.6f) / levelSize);
            shown = tubesInRun;
        }
    }
    if (distanceText) distanceText->text = std::to_string(shown);
}

void FPlayerHorizontalMovement::restartGame() { restartCore(); }

}  // namespace vollary
