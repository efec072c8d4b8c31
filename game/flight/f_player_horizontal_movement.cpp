#include "game/flight/f_player_horizontal_movement.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/overlay/overlay.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/flight/level_end_position.h"
#include "game/flight/play_cheep.h"
#include "game/records/achievement_manager.h"
#include "game/records/lookup.h"
#include "game/shell/settings_keys.h"

namespace vollary {
namespace {
float endOf(SceneObject* segment) {
    auto* end = segment ? segment->getComponent<LevelEndPosition>() : nullptr;
    return end ? end->X() : 0.f;
}

void setText(TextOverlay* overlay, int value) {
    if (overlay) overlay->text = std::to_string(value);
}

// The in-game menu is raised through its declared field, so this layer does not depend on it.
void raiseMenu(SceneObject& bird) {
    if (Component* menu = bird.getComponent("InGameGUIManager")) {
        std::string error;
        menu->setField("showMenu", true, error);
    }
}
}  // namespace

void FPlayerHorizontalMovement::onStart() {
    velocityAtStart = velocity;
    if (!levelBuild && startLevel) {
        currentLevel = &world().instantiate(*startLevel);
        activeLevels.push_back(currentLevel);
    }
    if (distanceText) distanceText->text = "0";
}

void FPlayerHorizontalMovement::onFrame() {
    if (pauseFlag) return;
    SceneObject& bird = object();
    const float dt = engine().time().deltaTime;
    if (velocity > 0) {
        glm::vec3 p = bird.position();
        p.x += velocity * dt;
        bird.setPosition(p);
        velocity += acceleration * dt;
        if (!levelBuild) streamAndCount(p.x);
    } else if (velocity == 0) {
        raiseMenu(bird);
    }
    if (auto* am = componentNamed<AchievementManager>(&bird, "AchievementManager"))
        am->updateHorizontalMovement(velocity > 0, bird.position().x, velocity, tubesInRun, false);
}

void FPlayerHorizontalMovement::streamAndCount(float x) {
    const float E = endOf(currentLevel);
    if (!nextLevel && x + levelCreationDistance > E && !templateList.empty()) {
        const int index = engine().random().range(0, static_cast<int>(templateList.size()));
        if (ObjectTemplate* tpl = templateList[static_cast<size_t>(index)]) {
            nextLevel = &world().instantiate(*tpl);
            activeLevels.push_back(nextLevel);
            glm::vec3 p = nextLevel->position();
            p.x = E + p.x;
            nextLevel->setPosition(p);
        }
    }
    if (levelSize == 0 && nextLevel) {
        if (SceneObject* first = nextLevel->child(0)) levelSize = renderedBounds(*first).size().x;
    }
    int shown = 0;
    if (startLevel) {
        auto* startEnd = world().prototype(*startLevel).getComponent<LevelEndPosition>();
        const float S = startEnd ? startEnd->X() : 0.f;
        const float d = x - S;
        // Before any segment has been measured there is nothing to count against.
        if (d >= 0 && levelSize > 0) {
            tubesInRun = static_cast<int>(((d + levelSize * 0.5f) - 1.6f) / levelSize);
            shown = tubesInRun;
        }
    }
    setText(distanceText, shown);
    if (nextLevel && x + levelCreationDistance > E) {
        lastLevel = currentLevel;
        currentLevel = nextLevel;
        nextLevel = nullptr;
    }
}

void FPlayerHorizontalMovement::onContact(SceneObject& other) {
    SceneObject& bird = object();
    if (other.name() == "PowerUp(Clone)") {
        other.destroy();
        if (auto* am = componentNamed<AchievementManager>(&bird, "AchievementManager")) am->updateEnergyPowerUpPicked();
        return;
    }
    if (auto* cheep = componentNamed<PlayCheep>(sideCamera, "PlayCheep")) cheep->shutUpBird();
    if (engine().settings().getInt(keys::SoundsOn, 1) != 0 && sounds)
        if (auto* s = sounds->getComponent<AudioSource>()) s->play();
    glm::vec3 p = bird.position();
    if (godMode && p.x <= 100) return;
    auto* rb = bird.getComponent<RigidBody>();
    p.x += -0.25f;
    const float vy = rb ? rb->velocity.y : 0.f;
    p.y += vy > 0 ? -0.4f : 0.4f;
    bird.setPosition(p);
    velocity = 0;
    if (rb) {
        rb->useGravity = false;
        rb->velocity = glm::vec3(0.f);
    }
    if (blood) blood->setActive(true);
}

void FPlayerHorizontalMovement::restartGame() {
    SceneObject& bird = object();
    bird.setPosition({0.f, 10.f, bird.position().z});
    auto* rb = bird.getComponent<RigidBody>();
    if (rb) rb->useGravity = true;
    if (blood) blood->setActive(false);
    tubesInRun = 0;
    if (!levelBuild) {
        lastLevel = nextLevel = currentLevel = nullptr;
        for (SceneObject* s : activeLevels)
            if (s) s->destroy();
        activeLevels.clear();
        for (SceneObject* s : activePowerUps)
            if (s) s->destroy();
        activePowerUps.clear();
        if (startLevel) {
            currentLevel = &world().instantiate(*startLevel);
            activeLevels.push_back(currentLevel);
        }
    }
    velocity = velocityAtStart;
    if (auto* vertical = componentNamed<FPlayerVerticalMovement>(&bird, "FPlayerVerticalMovement")) vertical->setStartConfig();
    if (auto* am = componentNamed<AchievementManager>(&bird, "AchievementManager")) am->restart();
    absorvingObstacle = nullptr;
    pauseFlag = false;
}

void FPlayerHorizontalMovement::pause() {
    if (velocity > 0) pauseFlag = true;
    if (auto* rb = object().getComponent<RigidBody>()) {
        rb->useGravity = false;
        velocityOnPause = rb->velocity;
        rb->velocity = glm::vec3(0.f);
    }
}

void FPlayerHorizontalMovement::resume() {
    pauseFlag = false;
    if (auto* rb = object().getComponent<RigidBody>()) {
        rb->useGravity = true;
        rb->velocity = velocityOnPause;
    }
}

}  // namespace vollary
