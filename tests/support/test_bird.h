#pragma once
// The bird of a flight test, for either mode: "Bird" with, as asked, a rigid body and a trigger
// sphere, a power-up collector, then the mode's forward motion, flap control, record keeper and in-game menus, added in
// that order (the order a flight scene adds them, which is the order they run in).
//
//   auto bird = buildTestBird<ArcadeBird>(world, {.body = true, .gravity = false});
//   bird.horizontal->velocity = 5.f;
//
// A mode is a struct naming its four component classes: ArcadeBird or AdventureBird.
#include <glm/vec3.hpp>

#include <tuple>

#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/world.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/adventure/f1_player_vertical_movement.h"
#include "game/flight/energy_power_up.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/ingame_gui/f1_in_game_gui_manager.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/records/achievement_manager.h"

namespace vollary::test {

struct ArcadeBird {
    using Horizontal = FPlayerHorizontalMovement;
    using Vertical = FPlayerVerticalMovement;
    using Records = AchievementManager;
    using Menus = InGameGUIManager;
};

struct AdventureBird {
    using Horizontal = F1PlayerHorizontalMovement;
    using Vertical = F1PlayerVerticalMovement;
    using Records = F1AchievementManager;
    using Menus = F1InGameGUIManager;
};

struct TestBirdOptions {
    glm::vec3 at{0.f, 0.f, 0.f};
    bool body = false;  // a rigid body and a trigger sphere
    bool gravity = true;
    float radius = 0.45f;
    bool powerUps = false;  // a power-up collector, ahead of the forward motion as in the arcade scene
    bool horizontal = true;
    bool vertical = true;
    bool records = true;
    bool menus = true;
};

template <class Mode>
struct TestBird {
    SceneObject* object = nullptr;
    RigidBody* body = nullptr;
    typename Mode::Horizontal* horizontal = nullptr;
    typename Mode::Vertical* vertical = nullptr;
    typename Mode::Records* records = nullptr;
    typename Mode::Menus* menus = nullptr;

    // For a fixture keeping the parts in fields of its own: std::tie(bird, rb, h, v, am, menu) = b.parts();
    auto parts() const { return std::tuple{object, body, horizontal, vertical, records, menus}; }
};

template <class Mode>
TestBird<Mode> buildTestBird(World& w, const TestBirdOptions& o = {}) {
    TestBird<Mode> b;
    SceneObject& bird = w.create("Bird");
    b.object = &bird;
    bird.setPosition(o.at);
    if (o.body) {
        b.body = &bird.addComponent<RigidBody>();
        b.body->useGravity = o.gravity;
        auto& trigger = bird.addComponent<SphereCollider>();
        trigger.radius = o.radius;
        trigger.isTrigger = true;
    }
    if (o.powerUps) bird.addComponent<PowerUpCollector>();
    if (o.horizontal) b.horizontal = &bird.addComponent<typename Mode::Horizontal>();
    if (o.vertical) b.vertical = &bird.addComponent<typename Mode::Vertical>();
    if (o.records) b.records = &bird.addComponent<typename Mode::Records>();
    if (o.menus) b.menus = &bird.addComponent<typename Mode::Menus>();
    return b;
}

}  // namespace vollary::test
