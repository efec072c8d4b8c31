#include "game/adventure/f1_player_horizontal_movement.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/adventure/f1_player_vertical_movement.h"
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

// The shortest text that reads back as the same single-precision value.
std::string number(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

glm::quat nlerp(const glm::quat& from, glm::quat to, float t) {
    if (glm::dot(from, to) < 0.f) to = -to;
    return glm::normalize(from * (1.f - t) + to * t);
}

void raiseMenu(SceneObject& bird) {
    if (Component* menu = bird.getComponent("F1InGameGUIManager")) {
        std::string error;
        menu->setField("showMenu", true, error);
    }
}

}  // namespace

void F1PlayerHorizontalMovement::onStart() {
    velocityAtStart = velocity;
    if (!levelBuild && startLevel) {
        currentLevel = &world().instantiate(*startLevel);
        activeLevels.push_back(currentLevel);
    }
    if (distanceText) distanceText->text = "0";
    newBag();
}

void F1PlayerHorizontalMovement::newBag() {
    shuffleBag = std::make_unique<ObstacleShuffleBag>(templateList, specialTemplateList, numObstacles, numObstaclesIntro,
                                                      specialObstaclesDescription, engine().random());
}

void F1PlayerHorizontalMovement::onFrame() {
    if (pauseFlag) return;
    SceneObject& bird = object();
    Engine& e = engine();
    auto* rb = bird.getComponent<RigidBody>();
    if (!victory && bird.position().x >= winPoint) {
        velocity = 0;
        if (rb) {
            rb->velocity = glm::vec3(0.f);
            rb->useGravity = false;
        }
        victory = true;
        e.log().write("Victory! position" + number(bird.position().x) + " winpoint: " + number(winPoint));
    }
    if (velocity > 0) {
        glm::vec3 p = bird.position();
        p.x += velocity * e.time().deltaTime;
        bird.setPosition(p);
        velocity += acceleration * e.time().deltaTime;
        if (!levelBuild) placeSegments(p.x);
    } else if (velocity == 0) {
        raiseMenu(bird);
        if (victory) glideIntoNest();
    }
    if (auto* am = componentNamed<AchievementManager>(&bird, "F1AchievementManager"))
        am->updateHorizontalMovement(velocity > 0, bird.position().x, velocity, tubesInRun, victory);
}

void F1PlayerHorizontalMovement::placeSegments(float x) {
    const float E = endOf(currentLevel);
    if (shuffleBag && shuffleBag->HasNext()) {
        if (!nextLevel && x + levelCreationDistance > E) placeObstacle(E);
    } else if (obstaclesCreated == numObstacles) {
        placeBirdHouse(E);
    }
    if (nextLevel && x + levelCreationDistance > E) {
        lastLevel = currentLevel;
        currentLevel = nextLevel;
        nextLevel = nullptr;
    }
}

SceneObject& F1PlayerHorizontalMovement::placeAtEnd(SceneObject& s, float end) {
    // Half a turn about the segment's own x axis, about its pivot: x stays, up and down swap.
    if (inverted) s.setRotation(s.rotation() * glm::angleAxis(glm::pi<float>(), glm::vec3(1.f, 0.f, 0.f)));
    glm::vec3 p = s.position();
    p.x = end + p.x;
    s.setPosition(p);
    activeLevels.push_back(&s);
    ++obstaclesCreated;
    return s;
}

SceneObject& F1PlayerHorizontalMovement::InstantiateFromShuffleBag(int ficha) {
    ObjectTemplate* tpl = ficha >= 1 ? templateList[static_cast<size_t>(ficha - 1)] : specialTemplateList[static_cast<size_t>(-ficha - 1)];
    return world().instantiate(*tpl);
}

void F1PlayerHorizontalMovement::placeObstacle(float end) {
    const int ficha = shuffleBag->Next();
    nextLevel = &placeAtEnd(InstantiateFromShuffleBag(ficha), end);
    // The segment just placed keeps its orientation; the flip applies from the next one on.
    if (std::find(invertedLevels.begin(), invertedLevels.end(), ficha) != invertedLevels.end()) inverted = !inverted;
}

void F1PlayerHorizontalMovement::placeBirdHouse(float end) {
    if (!birdHouse) return;
    nextLevel = &placeAtEnd(world().instantiate(*birdHouse), end);
    const glm::vec3 house = nextLevel->position();
    nestPoint = {house.x + 3.6f, inverted ? house.y - 5.35f : house.y + 5.35f, house.z};
    winPoint = end;
}

void F1PlayerHorizontalMovement::glideIntoNest() {
    SceneObject& bird = object();
    const float t = std::clamp(victoryLerp, 0.f, 1.f);
    const glm::vec3 p = bird.position();
    bird.setPosition(p + (nestPoint - p) * t);
    bird.setRotation(nlerp(bird.rotation(), glm::quat(1.f, 0.f, 0.f, 0.f), t));
}

void F1PlayerHorizontalMovement::onContact(SceneObject& other) {
    SceneObject& bird = object();
    if (other.name() == "PowerUp(Clone)") {
        other.destroy();
        if (auto* am = componentNamed<AchievementManager>(&bird, "F1AchievementManager")) am->updateEnergyPowerUpPicked();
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

void F1PlayerHorizontalMovement::restartGame() {
    SceneObject& bird = object();
    bird.setPosition({0.f, 10.f, bird.position().z});
    if (auto* rb = bird.getComponent<RigidBody>()) rb->useGravity = true;
    if (blood) blood->setActive(false);
    tubesInRun = 0;
    inverted = false;
    obstaclesCreated = 0;
    winPoint = std::numeric_limits<float>::max();
    victory = false;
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
    if (auto* v = componentNamed<F1PlayerVerticalMovement>(&bird, "F1PlayerVerticalMovement")) v->setStartConfig();
    if (auto* am = componentNamed<AchievementManager>(&bird, "F1AchievementManager")) am->restart();
    absorvingObstacle = nullptr;
    pauseFlag = false;
    newBag();
}

void F1PlayerHorizontalMovement::pause() {
    if (velocity > 0) pauseFlag = true;
    if (auto* rb = object().getComponent<RigidBody>()) {
        rb->useGravity = false;
        velocityOnPause = rb->velocity;
        rb->velocity = glm::vec3(0.f);
    }
}

void F1PlayerHorizontalMovement::resume() {
    pauseFlag = false;
    if (auto* rb = object().getComponent<RigidBody>()) {
        rb->useGravity = true;
        rb->velocity = velocityOnPause;
    }
}

}  // namespace vollary
