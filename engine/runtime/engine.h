#pragma once
// The engine: one object that owns the world and every service, and runs frames in a fixed order.
// Game components reach the services through Component::engine().
//
// One frame (Engine::frame):
//  1. input of the frame is taken (the audio device stops while the window or page has lost the focus)
//  2. a requested scene load takes effect
//  3. onStart of new components; then, in the first frame after a scene was built (a load, or the
//     scene opened before the first frame), onSceneLoaded(index) of every active component in
//     creation order: the kept ones and the new scene's, which have had their onStart by then;
//     and onScreenResized of every started component when the screen size changed
//  4. physics fixed steps (0.02 s)
//  5. onFrame of every active component
//  6. routines (HTTP) are polled
//  7. onAfterFrame of every active component
//  8. GUI passes: layout, then draw and input
//  9. destroyed objects go; settings are committed
// 10. (windowed) the renderer draws
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/exact_math.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/random.h"
#include "engine/runtime/routines.h"
#include "engine/scene/world.h"
#include "engine/settings/kept_files.h"
#include "engine/settings/stored_settings.h"

namespace vollary {

class StoredSettings;
class KeptFiles;
class ReplayRecorder;
class PhysicsWorld;
class Gui;
class AudioSystem;
class HttpClient;

struct FrameTime {
    float deltaTime = 1.f / 60.f;  // this frame's time
    double time = 0;               // game time at the start of this frame
    uint64_t frame = 0;            // frames begun so far, 0-based index of this one
};

// What one frame hands the next inside the engine, besides the world: the frame counter, game
// time, the random generator, the physics step's remainder, the input carried over and the screen
// size the last frame saw. A replay that starts in the middle of a session begins from it.
struct EngineCarry {
    uint64_t frame = 0;
    exact::CompensatedSum elapsed;
    double lastDt = 0;
    bool firstFrame = true;
    Random::State random;
    double physicsRemainder = 0;
    InputCarry input;
    int lastScreenWidth = 0, lastScreenHeight = 0;
};

// A scene: a name, its index in the build list, and the code that builds it.
struct SceneEntry {
    std::string name;
    std::function<void(Engine&)> build;
};

class Engine {
public:
    struct Options {
        uint64_t seed = 1;
        int screenWidth = 1080, screenHeight = 1920;
        std::optional<PlatformKind> platform;  // default: the real one
        std::string deviceId;                  // empty: none
        bool echoLog = true;
        // Settings store; null means an in-memory one.
        std::unique_ptr<StoredSettings> settings;
        // Files kept beside the settings (replays); null means in memory.
        std::unique_ptr<KeptFiles> files;
    };

    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return world_; }
    Input& input() { return input_; }
    const FrameTime& time() const { return time_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    Platform& platform() { return platform_; }
    StoredSettings& settings() { return *settings_; }
    KeptFiles& files() { return *files_; }
    // The recorder of this session's runs, when one records it (the window and the page always,
    // the headless runner with --record); null otherwise, and while a replay plays.
    ReplayRecorder* recorder() { return recorder_; }
    void setRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
    PhysicsWorld& physics() { return *physics_; }
    Gui& gui() { return *gui_; }
    AudioSystem& audio() { return *audio_; }
    HttpClient& http() { return *http_; }
    Routines& routines() { return routines_; }

    // Scenes in build order; the index is the position in this list.
    void addScene(SceneEntry scene);
    const std::vector<SceneEntry>& scenes() const { return scenes_; }
    std::optional<int> sceneIndexOf(std::string_view name) const;
    // Takes effect at the start of the next frame. A name that is not in the list, or a scene that
    // has no content yet, is logged and ignored.
    void loadScene(std::string_view name);
    // Builds a scene right now (before the first frame).
    bool openScene(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    int sceneIndex() const { return sceneIndex_; }

    // Runs one frame of `dt` seconds; input queued on input() applies to it.
    void frame(double dt);
    // Hooks around the frame for the windowed program (drawing) and the runner (observations).
    std::function<void(Engine&)> afterFrame;
    // Called after every scene is built (the autopilot attaches itself here).
    std::function<void(Engine&)> sceneOpened;
    // Called first thing in every frame, before its input is taken: a recorder reads the frame
    // time and the queued input here.
    std::function<void(Engine&, double dt)> frameBegins;

    EngineCarry carry() const;
    void restore(const EngineCarry& carry);
    // A scene load asked for and not yet applied.
    const std::optional<std::string>& pendingScene() const { return pendingScene_; }

private:
    void applySceneLoad();

    World world_;
    Input input_;
    FrameTime time_;
    Random random_;
    Log log_;
    Platform platform_;
    std::unique_ptr<StoredSettings> settings_;
    std::unique_ptr<KeptFiles> files_;
    ReplayRecorder* recorder_ = nullptr;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<Gui> gui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<HttpClient> http_;
    Routines routines_;
    std::vector<SceneEntry> scenes_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    std::optional<std::string> pendingScene_;
    bool sceneBuilt_ = false;  // onSceneLoaded is owed in the next frame
    bool firstFrame_ = true;
    // Summed with its rounding error kept, so fixed steps give round times, and in doubles, whose
    // width is the same on every build (a long double is not).
    exact::CompensatedSum elapsed_;
    double lastDt_ = 0;
    int lastScreenWidth_ = 0, lastScreenHeight_ = 0;  // as the previous frame saw it
};

}  // namespace vollary
