/*
 * Builds a small scene whose objects turn input into recorded state. A probe reads the keyboard,
 * pointer and touches each frame and keeps counters and text records, while a panel does the same
 * for GUI controls. The scene builder then ties them to a pause broadcaster, a sound and the
 * ranking client, which the probe finds by tag when its key is pressed. Pausing changes a flag in
 * the probe that stops its movement but not its recording.
 */
#include "game/scenes/runner_test_scene.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/gui/gui.h"
#include "engine/net/url_encoding.h"
#include "engine/overlay/overlay.h"
#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "game/ranking/quova_ranking_connector.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/shell/game_config.h"
#include "game/shell/in_game_status.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {

// The casts cut the fraction off instead of rounding, so (12.9, 40.2) gives "12,40".
std::string at(glm::vec2 p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// Moves along x while space is held, counts frames and jumps, records the pointer and touches,
// quits on Q, and on other keys touches the settings, the log (I writes the device identifier),
// the ranking client and a sound.
class RunnerProbe : public Component, public Pausable {
public:
    float speed = 2.f;
    bool godMode = false;
    std::string label = "probe";
    std::vector<int> levels;  // a list field, as a level's token lists are
    AudioSource* beeper = nullptr;

    void onStart() override { started = true; }
    void onFrame() override {
        ++frames;
        auto& in = engine().input();
        if (in.buttonDown("Jump")) ++jumps;
        if (in.mouseButtonDown(0)) {
            ++clicks;
            // The counter has already gone up in this call, so one is taken off: the first frame
            // is recorded as 0.
            pointer.push_back(std::to_string(frames - 1) + " down " + at(in.mousePosition()));
        }
        // Checked after the press, so a press and release within one frame are recorded in that
        // order.
        if (in.mouseButtonUp(0)) pointer.push_back(std::to_string(frames - 1) + " up " + at(in.mousePosition()));
        for (const Touch& t : in.touches())
            touches.push_back(std::to_string(frames - 1) + " " + std::to_string(t.id) + " " +
                              std::string(touchPhaseName(t.phase)) + " " + at(t.position));
        // The held key moves the probe every frame, unlike the presses counted above. The step
        // scales with the frame time: at speed 2 and a deltaTime of 0.02 it is 0.04 units.
        if (in.key(Key::Space) && !paused) {
            auto p = object().position();
            p.x += speed * engine().time().deltaTime;
            object().setPosition(p);
        }
        if (in.keyDown(Key::Q)) engine().platform().quit();
        if (in.keyDown(Key::T)) {
            engine().settings().setInt(keys::Tubes, engine().settings().getInt(keys::Tubes, 0) + 1);
            // Reads the setting back rather than logging the computed sum, so the line shows what
            // the store returns after the write.
            engine().log().write("Tubes now " + std::to_string(engine().settings().getInt(keys::Tubes, 0)));
        }
        if (in.keyDown(Key::M)) engine().loadScene("StartMenu");
        if (in.keyDown(Key::B) && beeper) beeper->play();
        if (in.keyDown(Key::I)) {
            const std::string& id = engine().platform().deviceId();
            engine().log().write("device " + id + " in a path " + percentEncode(id));
        }
        if (in.keyDown(Key::R)) {
            // Without an object of this tag, or without the connector on it, the key does nothing.
            if (auto* o = engine().world().findWithTag(QuovaRankingConnector::kTag))
                if (auto* rc = o->getComponent<QuovaRankingConnector>()) {
                    rc->SetUserName("Wren");
                    rc->SendScore(3, "Wren", "Arcade", true, "");
                }
        }
    }
    void pause() override { paused = true; }
    void resume() override { paused = false; }

private:
    bool started = false;
    bool paused = false;
    int frames = 0;
    int jumps = 0;
    int clicks = 0;
    std::vector<std::string> pointer;  // "frame down|up x,y"
    std::vector<std::string> touches;  // "frame id phase x,y" for every touch of every frame

public:
    VOLLARY_COMPONENT(RunnerProbe, speed, godMode, label, levels, beeper, started, paused, frames, jumps, clicks,
                      pointer, touches)
};

// One window with a control of each kind the runner can click, and what each answered.
class RunnerPanel : public Component {
public:
    bool ticked = false;
    std::string nick = "Wren";
    int level = 0;

    void onGui() override {
        Gui& gui = engine().gui();
        // The two "Twin" buttons share a caption and "Same" is both a label and a button, so
        // separate counters show which control a click by text reached.
        gui.window(0, GuiRect{40, 40, 1000, 1400}, [&](int) {
            gui.label("Same");
            if (gui.button("Same")) ++sameClicks;
            if (gui.button("Press")) ++presses;
            if (gui.button("Twin")) ++twinFirst;
            if (gui.button("Twin")) ++twinSecond;
            // Each control takes the current value and returns the new one, which must be stored
            // or the change is lost on the next pass.
            ticked = gui.toggle(ticked, "Tick");
            nick = gui.textField(nick, 12);
            level = gui.selectionGrid(level, {"A", "B", "C"}, 3);
        });
    }

private:
    int presses = 0;
    int sameClicks = 0;
    int twinFirst = 0;
    int twinSecond = 0;

public:
    VOLLARY_COMPONENT(RunnerPanel, ticked, nick, level, presses, sameClicks, twinFirst, twinSecond)
};

}  // namespace

void buildRunnerTestScene(Engine& engine) {
    World& w = engine.world();
    // Comes before the probe is made, so the ranking key has a client to look up.
    ensureRankingConnector(engine);
    SceneObject& pump = w.create("Pump");
    pump.addComponent<MainThreadEventManager>();
    SceneObject& probe = w.create("Probe");
    probe.setPosition({0, 1, 0});
    auto& p = probe.addComponent<RunnerProbe>();
    SceneObject& child = w.create("Child", &probe);
    // A local place: with the probe at (0, 1, 0) the child starts at (1, 1, 0), and it moves along
    // with the probe.
    child.setLocalPosition({1, 0, 0});
    child.setTag("Marker");
    SceneObject& status = w.create("Status");
    auto& s = status.addComponent<InGameStatus>();
    // Puts the probe in the broadcaster's list, the link by which a pause can reach its pause()
    // and resume().
    s.objetos = {&probe};

    w.create("Panel").addComponent<RunnerPanel>();
    SceneObject& score = w.create("ScoreText");
    score.setPosition({0.5f, 0.9f, 0.f});
    auto& text = score.addComponent<TextOverlay>();
    text.text = "7";
    text.fontSize = 30;
    SceneObject& beeper = w.create("Beeper");
    auto& beep = beeper.addComponent<AudioSource>();
    beep.clip = kClipCrash;
    // The probe was created before the sound, so its pointer is set here; it is null until then,
    // which the B key checks for.
    p.beeper = &beep;
    SceneObject& camera = w.create("MainCamera");
    camera.setPosition({0, 0, -10});
    camera.addComponent<Camera>().fieldOfView = 50.f;
}

}  // namespace vollary
