/*
 * Sets up a playable adventure level on a quiet engine and gives tests the means to drive it. The
 * constructor registers the scenes and opens the chosen one, whose callback runs build(); that
 * makes the templates, bird, sounds and menu skins and hands them to the movement components.
 * Tests then step frames, holding the bird at height 3 while segments are placed ahead of it, and
 * read the results through the pointers kept here. Those pointers are set anew each time build()
 * runs, so copies taken before a reload must not be used after it.
 */
#pragma once
// A small adventure world: a bird with the adventure components in a scene of a chosen name, a
// start segment ending at x 10, obstacle templates 10 wide with a marker child above the centre
// line (so an upside-down segment shows), and a bird house.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/adventure/f1_player_vertical_movement.h"
#include "game/bird/level_end_position.h"
#include "game/bird/play_cheep.h"
#include "game/ingame_gui/f1_in_game_gui_manager.h"
#include "game/records/achievement_manager.h"
#include "game/scenes/skins.h"
#include "tests/support/gui_click.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/test_bird.h"

namespace vollary::test {

// Fills one segment under root. With the root at the templates' height of 3 the marker stands at
// 5; turned over it hangs at 1, which upsideDown() detects.
inline void buildAdventureTestSegment(World& w, SceneObject& root, bool start) {
    if (start) root.addComponent<StartLevelEndPosition>();
    else root.addComponent<LevelEndPosition>();
    SceneObject& g = w.create("Ground", &root);
    g.addComponent<MeshRenderer>(Mesh::box({10.f, 1.f, 4.f}), Material());
    g.setLocalPosition({0.f, -8.f, 0.f});
    w.create("Marker", &root).setLocalPosition({0.f, 2.f, 1.f});
}

struct AdventureWorld {
    // Settings for one level, handed on in build(), except the seed, which goes to the engine.
    // ordinary and special say how many templates exist, numObstacles how many obstacles the level
    // is to have. gravity belongs to the vertical movement; the rigid body is built with its own
    // gravity off.
    struct Config {
        std::string scene = "1-1";
        float velocity = 5.f;
        int ordinary = 3, special = 2;
        int numObstacles = 6, intro = 2;
        std::vector<int> description = {};
        std::vector<int> inverted = {};
        float lookAhead = 25.f;
        float victoryLerp = 0.1f;
        float gravity = -10.f;
        bool levelBuild = false;
        uint64_t seed = 1;
    };

    std::unique_ptr<Engine> engine;
    // This and the pointers below own nothing; they are null until build() has run.
    SceneObject* bird = nullptr;
    RigidBody* rb = nullptr;
    F1PlayerHorizontalMovement* h = nullptr;
    F1PlayerVerticalMovement* v = nullptr;
    F1AchievementManager* am = nullptr;
    F1InGameGUIManager* menu = nullptr;
    AudioSource* crash = nullptr;
    AudioSource* chirp = nullptr;
    SceneObject* blood = nullptr;

    explicit AdventureWorld(Config c) {
        engine = quietEngine(c.seed);
        // A menu scene with a single marker object, by which a test can tell that it was opened.
        engine->addScene({"StartMenu", [](Engine& e) { e.world().create("StartMenuMarker"); }});
        // The callback keeps its own copy of c, since the parameter is gone if the scene is opened
        // again later. It also holds this, so the fixture must stay at one address while the
        // engine can load scenes.
        engine->addScene({c.scene, [this, c](Engine& e) { build(e.world(), c); }});
        engine->openScene(c.scene);
    }

    void build(World& w, const Config& c) {
        // The reference is kept in h while more templates are added, so addTemplate must return
        // references that stay valid. The quaternion is written w first: {1, 0, 0, 0} means no
        // rotation.
        ObjectTemplate& start =
            w.addTemplate({"StartLevel", {0.f, 3.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& r) {
                               buildAdventureTestSegment(w, r, true);
                           }});
        std::vector<ObjectTemplate*> normal, special;
        // Named from 1: the default count of 3 gives Obstacle1 to Obstacle3. A count of 0 leaves
        // the list empty.
        for (int k = 0; k < c.ordinary; ++k)
            normal.push_back(&w.addTemplate({"Obstacle" + std::to_string(k + 1),
                                             {0.f, 3.f, 0.f},
                                             {1, 0, 0, 0},
                                             glm::vec3(1.f),
                                             [&w](SceneObject& r) { buildAdventureTestSegment(w, r, false); }}));
        for (int k = 0; k < c.special; ++k)
            special.push_back(&w.addTemplate({"Special" + std::to_string(k + 1),
                                              {0.f, 3.f, 0.f},
                                              {1, 0, 0, 0},
                                              glm::vec3(1.f),
                                              [&w](SceneObject& r) { buildAdventureTestSegment(w, r, false); }}));
        ObjectTemplate& house =
            w.addTemplate({"BirdHouse", {0.f, 3.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& r) {
                               buildAdventureTestSegment(w, r, false);
                           }});
        SceneObject& sounds = w.create("Sounds");
        crash = &sounds.addComponent<AudioSource>();
        blood = &w.create("Blood");
        // Starts hidden, so a test can see when it gets switched on.
        blood->setActive(false);
        SceneObject& cheeps = w.create("Cheeps");
        auto& cheep = cheeps.addComponent<PlayCheep>();
        chirp = &w.create("C1", &cheeps).addComponent<AudioSource>();
        // All three slots share one source, so whichever is picked, chirp is the one to watch.
        cheep.pio1 = cheep.pio2 = cheep.pio3 = chirp;

        std::tie(bird, rb, h, v, am, menu) =
            buildTestBird<AdventureBird>(w, {.at = {0.f, 3.f, 0.f}, .body = true, .gravity = false}).parts();
        w.create("Look", bird);
        h->velocity = c.velocity;
        h->sounds = &sounds;
        h->blood = blood;
        h->templateList = normal;
        h->specialTemplateList = special;
        h->numObstacles = c.numObstacles;
        h->numObstaclesIntro = c.intro;
        h->specialObstaclesDescription = c.description;
        h->invertedLevels = c.inverted;
        h->levelBuild = c.levelBuild;
        h->startLevel = &start;
        h->birdHouse = &house;
        h->levelCreationDistance = c.lookAhead;
        h->sideCamera = &cheeps;
        h->victoryLerp = c.victoryLerp;
        // Prepared for the current screen size, so the engine must have its platform and gui
        // before the scene is built.
        const InGameSkins skins =
            prepareInGameSkins(engine->gui(), engine->platform().screenWidth(), engine->platform().screenHeight());
        menu->InGameMenuSkin = skins.menu;
        menu->InGameMenuTitleSkin = skins.title;
        menu->InGameMenuTryAgainSkin = skins.tryAgain;
        menu->menuBoxWidthProportion = 80;
        menu->menuBoxHeightProportion = 50;
        v->jumpVelocity = 12.f;
        v->gravity = c.gravity;
        v->sideCamera = &cheeps;
    }

    void frame(float dt = 1.f / 60.f) { engine->frame(dt); }
    void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Flies on (the bird held on the centre line) until the level's last segment is placed.
    void flyUntilHousePlaced(int limit = 20000) {
        // With the default 6 obstacles it stops once placed() reaches 7. The limit of 20000
        // frames, about 333 s of game time, keeps a level that never finishes from hanging the
        // test; the loop then just ends, so check placed() where it matters.
        for (int i = 0; i < limit && h->placed() <= h->numObstacles; ++i) {
            hold();
            frame();
        }
    }
    // Call it before each frame: it resets the height but keeps x and z, so progress along the
    // level stays, and it clears the speed gathered from falling or jumping.
    void hold() {
        glm::vec3 p = bird->position();
        p.y = 3.f;
        bird->setPosition(p);
        rb->velocity = glm::vec3(0.f);
    }
    // Wins at once: the house is placed and the bird put on the win point.
    void win() {
        flyUntilHousePlaced();
        // winX() is read only after the house has been placed. The frames that follow let the
        // components see the new position.
        bird->setPosition({h->winX(), 3.f, 0.f});
        frames(2);
    }
    bool shown(const std::string& caption) const { return engine->gui().findControl(caption, "", 0).has_value(); }
    // Presses and releases the pointer over the control: the click lands in the release frame.
    void click(const std::string& caption) { clickControl(*engine, caption); }

    // Whether segment i was placed upside down: its marker hangs below the centre line.
    bool upsideDown(size_t i) const {
        // Compares world positions, so the segment's rotation counts. Works only for segments
        // filled by buildAdventureTestSegment, as it needs their marker.
        SceneObject* s = h->segments().at(i);
        return s->find("Marker")->position().y < s->position().y;
    }
};

}  // namespace vollary::test
