#pragma once
// A small prototype world: the bird with the prototype components, the four light objects, the dark
// light, the two spheres, a background plane whose tile is 20 wide, and segment templates of width 10.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/colliders.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/prototype/light_changer.h"
#include "game/prototype/player_horizontal_movement.h"
#include "game/prototype/player_vertical_movement.h"
#include "tests/game/flight/arcade_fixture.h"

namespace vollary::test {

struct PrototypeWorld {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    SceneObject *playerLights = nullptr, *sceneryLights = nullptr, *background = nullptr, *particles = nullptr;
    SceneObject *topSphere = nullptr, *bottomSphere = nullptr;
    SceneObject* backGround = nullptr;  // the growing plane
    AudioSource *crash = nullptr, *switchSound = nullptr;
    Light* darkLight = nullptr;
    PlayerHorizontalMovement* h = nullptr;
    PlayerVerticalMovement* v = nullptr;
    LightChanger* lights = nullptr;

    struct Config {
        float velocity = 4.f;
        bool levelBuild = false;
        int templates = 2;
        uint64_t seed = 1;
    };

    explicit PrototypeWorld(Config c) : engine(quietEngine(c.seed)) {
        World& w = engine->world();
        std::vector<ObjectTemplate*> tpls;
        for (int i = 0; i < c.templates; ++i)
            tpls.push_back(&w.addTemplate(
                {"Segment" + std::to_string(i), {0.f, 0.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& r) {
                     buildTestSegment(w, r, 10.f, false);
                 }}));
        crash = &w.create("Sounds").addComponent<AudioSource>();
        switchSound = &w.create("SwitchSound").addComponent<AudioSource>();

        // A plane 10 wide scaled by 2: one tile is 20; its first child marks the right end.
        backGround = &w.create("Background");
        backGround->setPosition({0.f, 2.f, 20.f});
        backGround->setLocalScale({2.f, 1.f, 1.f});
        Material m("Tiles", Colour(1.f));
        m.tiling = {1.f, 1.f};
        backGround->addComponent<MeshRenderer>(Mesh::box({10.f, 10.f, 0.1f}), m);
        backGround->addComponent<BoxCollider>().size = {10.f, 10.f, 0.1f};
        w.create("RightEnd", backGround).setLocalPosition({5.f, 0.f, 0.f});

        bird = &w.create("Bird");
        bird->setPosition({0.f, 2.f, 0.f});
        auto& trig = bird->addComponent<SphereCollider>();
        trig.radius = 0.4f;
        trig.isTrigger = true;
        h = &bird->addComponent<PlayerHorizontalMovement>();
        v = &bird->addComponent<PlayerVerticalMovement>();
        lights = &bird->addComponent<LightChanger>();

        // Lit at start: the scenery and the background on, the bird's own lights and particles off.
        playerLights = &w.create("PlayerLights", bird);
        darkLight = &playerLights->addComponent<Light>(LightType::Point, Colour(1.f, 0.f, 0.f, 1.f), 2.f, 6.f);
        playerLights->setActive(false);
        sceneryLights = &w.create("SceneryLights");
        sceneryLights->addComponent<Light>();
        background = backGround;
        particles = &w.create("Particles", bird);
        particles->setActive(false);
        topSphere = &w.create("TopSphere");
        bottomSphere = &w.create("BottomSphere");

        h->velocity = c.velocity;
        h->sounds = &crash->object();
        h->backGround = backGround;
        h->templateList = tpls;
        h->levelBuild = c.levelBuild;
        v->energy = 2;
        v->energyMax = 4;
        v->energyMin = 0;
        v->randomLowLimit = 0.2f;
        v->randomHighLimit = 0.8f;
        v->darkLight = playerLights;
        v->topSphere = topSphere;
        v->bottonSphere = bottomSphere;
        lights->playerLights = playerLights;
        lights->sceneryLights = sceneryLights;
        lights->sounds = &switchSound->object();
        lights->background = background;
        lights->particles = particles;
        w.runCreates();
    }

    void frame(float dt = 1.f / 60.f) { engine->frame(dt); }
    // Presses a key for one frame.
    void press(Key k, float dt = 1.f / 60.f) {
        engine->input().pressKey(k);
        frame(dt);
        engine->input().releaseKey(k);
    }
    Json fields(Component& c) const { return c.fieldsToJson(); }
    Material& tiles() const { return backGround->getComponent<MeshRenderer>()->material; }
    // Mouse button 0 down and up at a screen point (pixels from the top-left), one frame each.
    void click(glm::vec2 at) {
        engine->input().mouseDown(at);
        frame();
        engine->input().mouseUp(at);
        frame();
    }
};

}  // namespace vollary::test
