#include "game/scenes/runner_test_scene.h"

#include "engine/runtime/engine.h"
#include "game/shell/game_config.h"
#include "game/shell/in_game_status.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {

// Moves along x while space is held, counts frames and jumps, quits on Q.
class RunnerProbe : public Component, public Pausable {
public:
    float speed = 2.f;
    bool godMode = false;
    std::string label = "probe";

    void onStart() override { started = true; }
    void onFrame() override {
        ++frames;
        auto& in = engine().input();
        if (in.buttonDown("Jump")) ++jumps;
        if (in.mouseButtonDown(0)) ++clicks;
        if (in.key(Key::Space) && !paused) {
            auto p = object().position();
            p.x += speed * engine().time().deltaTime;
            object().setPosition(p);
        }
        if (in.keyDown(Key::Q)) engine().platform().quit();
        if (in.keyDown(Key::T)) {
            engine().settings().setInt(keys::Tubes, engine().settings().getInt(keys::Tubes, 0) + 1);
            engine().log().write("Tubes now " + std::to_string(engine().settings().getInt(keys::Tubes, 0)));
        }
        if (in.keyDown(Key::M)) engine().loadScene("StartMenu");
    }
    void pause() override { paused = true; }
    void resume() override { paused = false; }

private:
    bool started = false;
    bool paused = false;
    int frames = 0;
    int jumps = 0;
    int clicks = 0;

public:
    VOLLARY_COMPONENT(RunnerProbe, speed, godMode, label, started, paused, frames, jumps, clicks)
};

}  // namespace

void buildRunnerTestScene(Engine& engine) {
    World& w = engine.world();
    SceneObject& pump = w.create("Pump");
    pump.addComponent<MainThreadEventManager>();
    SceneObject& probe = w.create("Probe");
    probe.setPosition({0, 1, 0});
    probe.addComponent<RunnerProbe>();
    SceneObject& child = w.create("Child", &probe);
    child.setLocalPosition({1, 0, 0});
    child.setTag("Marker");
    SceneObject& status = w.create("Status");
    auto& s = status.addComponent<InGameStatus>();
    s.objetos = {&probe};
}

}  // namespace vollary
