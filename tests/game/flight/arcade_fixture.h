/*
 * Builds a ready-to-fly arcade scene inside a quiet engine, so a test states only the settings it
 * cares about. The constructor registers the segment templates, creates the sound, blood and text
 * objects, builds the bird, and then connects them through the movement components' fields. Only
 * after that does it run the pending creates. Tests then advance time through the frame helpers
 * and read the results through the stored pointers.
 */
#pragma once
// A small arcade world for the flight tests: a bird with the arcade components, a start segment
// whose end is at x 12, and segment templates of width 10.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/overlay/overlay.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/bird/level_end_position.h"
#include "game/bird/play_cheep.h"
#include "game/flight/f_light_changer.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/flight/gui_energy_manager.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/records/achievement_manager.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/test_bird.h"

namespace vollary::test {

// A segment: the first child is a ground piece `width` wide centred on the root.
inline void buildTestSegment(World& w, SceneObject& root, float width, bool start) {
    // The marker component is the only difference between a start segment and an ordinary one; the
    // ground is built the same way for both.
    if (start) root.addComponent<StartLevelEndPosition>();
    else root.addComponent<LevelEndPosition>();
    SceneObject& g = w.create("Ground", &root);
    g.addComponent<MeshRenderer>(Mesh::box({width, 1.f, 4.f}), Material());
    // With the root at y 0, the one-unit-high box has its top at -19.5, so a bird starting at y 3
    // has 22.5 units of clear air below it.
    g.setLocalPosition({0.f, -20.f, 0.f});
}

// The engine is the only owner here. The raw pointers refer to objects in its world, so they must
// not be used once the engine is gone.
struct ArcadeWorld {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    SceneObject* sounds = nullptr;
    SceneObject* blood = nullptr;
    SceneObject* cheeps = nullptr;
    ObjectTemplate* startTpl = nullptr;
    std::vector<ObjectTemplate*> segmentTpls;
    FPlayerHorizontalMovement* h = nullptr;
    FPlayerVerticalMovement* v = nullptr;
    AchievementManager* am = nullptr;
    InGameGUIManager* menu = nullptr;
    RigidBody* rb = nullptr;
    TextOverlay* distance = nullptr;
    AudioSource* crash = nullptr;
    PlayCheep* cheep = nullptr;

    struct Config {
        float velocity = 5.f;
        float acceleration = 0.f;
        float lookAhead = 25.f;
        // Shared by every segment template as its x position; the start template keeps its own x
        // of 2.
        float templateX = 0.f;
        int templates = 2;
        bool levelBuild = false;
        bool gravity = false;
        uint64_t seed = 1;
    };

    explicit ArcadeWorld(Config c) : engine(quietEngine(c.seed)) {
        World& w = engine->world();
        // The builder captures the world by reference and may run after this constructor returns,
        // which works because the world belongs to the engine held by this struct.
        startTpl = &w.addTemplate({"StartLevel", {2.f, 0.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& r) {
                                       buildTestSegment(w, r, 10.f, true);
                                   }});
        // Names count up from Segment0, so the default of 2 gives Segment0 and Segment1; a count
        // of 0 leaves the list empty.
        for (int i = 0; i < c.templates; ++i)
            segmentTpls.push_back(&w.addTemplate({"Segment" + std::to_string(i),
                                                  {c.templateX, 0.f, 0.f},
                                                  {1, 0, 0, 0},
                                                  glm::vec3(1.f),
                                                  [&w](SceneObject& r) { buildTestSegment(w, r, 10.f, false); }}));
        sounds = &w.create("Sounds");
        crash = &sounds->addComponent<AudioSource>();
        blood = &w.create("Blood");
        blood->setActive(false);
        cheeps = &w.create("Cheeps");
        cheep = &cheeps->addComponent<PlayCheep>();
        cheep->pio1 = &w.create("C1", cheeps).addComponent<AudioSource>();
        cheep->pio2 = &w.create("C2", cheeps).addComponent<AudioSource>();
        cheep->pio3 = &w.create("C3", cheeps).addComponent<AudioSource>();
        SceneObject& text = w.create("DistanceText");
        distance = &text.addComponent<TextOverlay>();

        // The tie assigns by position, so its order must match that of parts(). A body is
        // requested for every config; only gravity varies.
        std::tie(bird, rb, h, v, am, menu) =
            buildTestBird<ArcadeBird>(w, {.at = {0.f, 3.f, 0.f}, .body = true, .gravity = c.gravity}).parts();
        h->velocity = c.velocity;
        h->acceleration = c.acceleration;
        h->sounds = sounds;
        h->blood = blood;
        h->templateList = segmentTpls;
        h->levelBuild = c.levelBuild;
        h->startLevel = startTpl;
        h->levelCreationDistance = c.lookAhead;
        h->distanceText = distance;
        h->sideCamera = cheeps;
        v->jumpVelocity = 6.f;
        v->sideCamera = cheeps;
        // Kept last so that the creates run with the fields above already set.
        w.runCreates();
    }

    void frame(float dt = 1.f / 60.f) { engine->frame(dt); }
    // At the default step, 60 frames make about one second of game time; a count of zero or less
    // does nothing.
    void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    glm::vec3 pos() const { return bird->position(); }
    // Starts the components (the first frame) without the bird having moved much.
    void startUp() { frame(); }
};

}  // namespace vollary::test
