#include "game/adventure/f1_player_horizontal_movement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"

namespace vollary {
namespace {

// The shortest text that reads back as the same single-precision value, fixed or scientific,
// whichever is shorter (fixed on a tie). Not std::to_chars: the browser build's standard library
// has no floating-point form of it.
std::string number(float v) {
    char sci[32];
    int digits = 1;
    for (;; ++digits) {  // nine digits always read back
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (digits == 9 || std::strtof(sci, nullptr) == v) break;
    }
    const char* e = std::strchr(sci, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent), static_cast<double>(v));
    return std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
}

glm::quat nlerp(const glm::quat& from, glm::quat to, float t) {
    if (glm::dot(from, to) < 0.f) to = -to;
    return glm::normalize(from * (1.f - t) + to * t);
}

}  // namespace

void F1PlayerHorizontalMovement::onStart() {
    startRun();
    newBag();
}

// The bag's generators come from the run's seed, so a headless run of a level is reproducible.
void F1PlayerHorizontalMovement::newBag() {
    shuffleBag =
        std::make_unique<ObstacleShuffleBag>(templateList, specialTemplateList, numObstacles, numObstaclesIntro,
                                             specialObstaclesDescription, engine().random());
}

void F1PlayerHorizontalMovement::onFrame() {
    if (pauseFlag) return;
    SceneObject& bird = object();
    // The win test comes first, so the frame that reaches the win point already stops the bird.
    if (!victory && bird.position().x >= winPoint) {
        velocity = 0;
        if (auto* rb = bird.getComponent<RigidBody>()) {
            rb->velocity = glm::vec3(0.f);
            rb->useGravity = false;
        }
        victory = true;
        engine().log().write("Victory! position" + number(bird.position().x) + " winpoint: " + number(winPoint));
    }
    if (velocity > 0) {
        const float x = advance();
        if (!levelBuild) placeSegments(x);
    } else if (velocity == 0) {
        raiseStoppedMenu();
        if (victory) glideIntoNest();
    }
    report(victory);
}

ObjectTemplate* F1PlayerHorizontalMovement::templateFor(int ficha) const {
    return ficha >= 1 ? templateList[static_cast<size_t>(ficha - 1)]
                      : specialTemplateList[static_cast<size_t>(-ficha - 1)];
}

SceneObject& F1PlayerHorizontalMovement::InstantiateFromShuffleBag(int ficha) {
    return world().instantiate(*templateFor(ficha));
}

void F1PlayerHorizontalMovement::placeSegments(float x) {
    const float end = currentEnd();
    int ficha = 0;
    bool house = false;
    SceneObject* placed = stream(world(), x, levelCreationDistance, [&](bool due) -> ObjectTemplate* {
        if (shuffleBag->HasNext()) {
            if (!due) return nullptr;
            ficha = shuffleBag->Next();
            return templateFor(ficha);
        }
        // Once the bag is empty the house follows the last obstacle, however far ahead the bird is.
        if (obstaclesCreated != numObstacles || !birdHouse) return nullptr;
        house = true;
        return birdHouse;
    });
    if (!placed) return;
    // Half a turn about the segment's own x axis, about its pivot: x stays, up and down swap.
    if (inverted) placed->setRotation(placed->rotation() * turnAbout(glm::pi<float>(), glm::vec3(1.f, 0.f, 0.f)));
    ++obstaclesCreated;
    if (house) {
        const glm::vec3 at = placed->position();
        nestPoint = {at.x + 3.6f, inverted ? at.y - 5.35f : at.y + 5.35f, at.z};
        winPoint = end;
        return;
    }
    // The segment just placed keeps its orientation; the flip applies from the next one on.
    if (std::find(invertedLevels.begin(), invertedLevels.end(), ficha) != invertedLevels.end()) inverted = !inverted;
}

void F1PlayerHorizontalMovement::glideIntoNest() {
    SceneObject& bird = object();
    const float t = std::clamp(victoryLerp, 0.f, 1.f);
    const glm::vec3 p = bird.position();
    bird.setPosition(p + (nestPoint - p) * t);
    bird.setRotation(nlerp(bird.rotation(), glm::quat(1.f, 0.f, 0.f, 0.f), t));
}

void F1PlayerHorizontalMovement::restartGame() {
    inverted = false;
    obstaclesCreated = 0;
    winPoint = std::numeric_limits<float>::max();
    victory = false;
    restartCore();
    // Every attempt gets a new obstacle order.
    newBag();
}

}  // namespace vollary
