#pragma once
// The arcade scene as the headless runner opens it, for the benchmarks.
#include <memory>

#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/scenes/game_definition.h"
#include "game/shell/game_config.h"
#include "game/shell/siblings.h"
#include "tests/support/quiet_engine.h"

namespace vollary::bench {

inline constexpr float kDt = 1.f / 60.f;

// A quiet engine with the game's scenes, no ranking server and no log kept.
inline std::unique_ptr<Engine> gameEngine(uint64_t seed) {
    GameConfig::setBaseURLOverride("http://127.0.0.1:1");
    auto e = test::quietEngine(seed);
    e->log().setKeep(false);
    registerVollaryScenes(*e);
    return e;
}

// Keeps the bird level and flying over the same stretch from `stretch` on, so a level keeps the size
// under test.
inline void holdOverStretch(SceneObject& bird, RigidBody& rb, float stretch) {
    rb.velocity = glm::vec3(0.f);
    glm::vec3 p = bird.position();
    if (p.x > stretch + 10.f) {
        p.x -= 10.f;
        bird.setPosition(p);
    }
}

struct ArcadeRun {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    FPlayerHorizontalMovement* h = nullptr;
    RigidBody* rb = nullptr;

    explicit ArcadeRun(uint64_t seed) : engine(gameEngine(seed)) {
        engine->openScene("Zintaro");
        bird = engine->world().find("Bird");
        h = sibling<FPlayerHorizontalMovement>(bird);
        rb = bird->getComponent<RigidBody>();
    }
    // Flying without crashing: the bird flies level, in front of the tubes' depth.
    void hover() {
        rb->useGravity = false;
        bird->setPosition({0.f, 2.f, 20.f});
        engine->frame(kDt);
    }
};

}  // namespace vollary::bench
