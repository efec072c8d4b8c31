/*
 * Builds the services around one world and runs them through a frame in a fixed order. A scene
 * change is only noted by loadScene; the next frame carries it out through applySceneLoad and
 * openScene, so a load asked for by a running component does not unload the scene under it.
 * Physics and audio watch the world as observers for the whole life of the engine. carry and
 * restore copy what one frame leaves for the next, so a session can go on from that point.
 */
#include "engine/runtime/engine.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/gui/gui.h"
#include "engine/net/http_client.h"
#include "engine/physics/physics_world.h"
#include "engine/settings/kept_files.h"
#include "engine/settings/stored_settings.h"

namespace vollary {

Engine::Engine(Options options) : world_(this), random_(options.seed) {
    world_.setClock({random_.seed(), 0.f});
    log_.setEcho(options.echoLog);
    platform_.setScreenSize(options.screenWidth, options.screenHeight);
    if (options.platform) platform_.setKind(*options.platform);
    platform_.setDeviceId(options.deviceId);
    // A null store in the options is replaced here, so settings() and files() can dereference
    // their pointers without a test.
    settings_ = options.settings ? std::move(options.settings) : StoredSettings::inMemory();
    files_ = options.files ? std::move(options.files) : KeptFiles::inMemory();
    physics_ = std::make_unique<PhysicsWorld>(world_);
    world_.addObserver(physics_.get());
    gui_ = std::make_unique<Gui>();
    audio_ = std::make_unique<AudioSystem>(world_, &log_);
    world_.addObserver(audio_.get());
    http_ = std::make_unique<HttpClient>();
}

Engine::~Engine() {
    // Routines go while the services are still there. The observers must then be taken off by
    // hand: physics_ and audio_ are declared after world_, so they are destroyed before it, and
    // the world would be left with dangling pointers.
    routines_.clear();
    world_.removeObserver(audio_.get());
    world_.removeObserver(physics_.get());
}

void Engine::addScene(SceneEntry scene) { scenes_.push_back(std::move(scene)); }

std::optional<int> Engine::sceneIndexOf(std::string_view name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

void Engine::loadScene(std::string_view name) {
    auto idx = sceneIndexOf(name);
    if (!idx || !scenes_[*idx].build) {
        log_.write("Scene '" + std::string(name) + "' is not part of the game; staying in '" + sceneName_ + "'");
        return;
    }
    pendingScene_ = std::string(name);
}

bool Engine::openScene(std::string_view name) {
    // The lookup comes before the unloading, so an unknown name returns false and leaves the
    // current scene as it was.
    auto idx = sceneIndexOf(name);
    if (!idx || !scenes_[*idx].build) return false;
    world_.unloadScene();
    sceneName_ = scenes_[*idx].name;
    sceneIndex_ = *idx;
    audio_->beginScene();  // play counts are per scene
    scenes_[*idx].build(*this);
    world_.runCreates();
    sceneBuilt_ = true;
    if (sceneOpened) sceneOpened(*this);
    return true;
}

void Engine::applySceneLoad() {
    if (!pendingScene_) return;
    std::string name = std::move(*pendingScene_);
    // Cleared before the scene is built, so a loadScene made while it builds stays pending for the
    // next frame instead of being wiped.
    pendingScene_.reset();
    openScene(name);
}

EngineCarry Engine::carry() const {
    EngineCarry c;
    c.frame = time_.frame;
    c.elapsed = elapsed_;
    c.lastDt = lastDt_;
    c.firstFrame = firstFrame_;
    c.random = random_.state();
    c.physicsRemainder = physics_->accumulatedTime();
    c.input = input_.carry();
    c.lastScreenWidth = lastScreenWidth_;
    c.lastScreenHeight = lastScreenHeight_;
    return c;
}

void Engine::restore(const EngineCarry& c) {
    time_.frame = c.frame;
    elapsed_ = c.elapsed;
    lastDt_ = c.lastDt;
    firstFrame_ = c.firstFrame;
    // The visible time is derived from the sum. deltaTime needs no restoring, as frame() sets it
    // before use.
    time_.time = elapsed_.value();
    random_.setState(c.random);
    physics_->setAccumulatedTime(c.physicsRemainder);
    input_.restore(c.input);
    lastScreenWidth_ = c.lastScreenWidth;
    lastScreenHeight_ = c.lastScreenHeight;
}

void Engine::frame(double dt) {
    if (frameBegins) frameBegins(*this, dt);
    // The time of a frame is that of its start, so the previous frame's length is added, not this
    // one's. Lengths of 0.5 and 0.25 give times 0, 0.5 and 0.75.
    if (!firstFrame_) elapsed_.add(lastDt_);
    firstFrame_ = false;
    lastDt_ = dt;
    time_.time = elapsed_.value();
    time_.deltaTime = static_cast<float>(dt);
    world_.setClock({random_.seed(), time_.deltaTime});
    // Replies due in this frame (a headless run fixes the frame) are handed over before anything runs.
    http_->beginFrame(time_.frame);
    // 1. input
    input_.beginFrame(time_.deltaTime);
    // Nothing is heard while the player looks away.
    if (input_.focusLost() || input_.focusGained()) audio_->setSuspended(!input_.focused());
    // 2. scene load
    applySceneLoad();
    // 3. start hooks, then the scene-loaded hook when a scene was built since the last frame
    world_.runStarts();
    if (sceneBuilt_) {
        sceneBuilt_ = false;
        world_.runSceneLoaded(sceneIndex_);
        world_.runCreates();
    }
    // Components that started earlier size themselves again for a new screen.
    const int sw = platform_.screenWidth(), sh = platform_.screenHeight();
    // Frame 0 has no earlier size to compare with.
    if (time_.frame > 0 && (sw != lastScreenWidth_ || sh != lastScreenHeight_)) world_.runScreenResized();
    lastScreenWidth_ = sw;
    lastScreenHeight_ = sh;
    // 4. physics
    physics_->advance(time_.deltaTime);
    world_.runCreates();
    // 5. per-frame hooks
    world_.runFrame();
    world_.runCreates();
    // 6. routines
    http_->poll();
    routines_.poll();
    world_.runCreates();
    // 7. after-frame hooks
    world_.runAfterFrame();
    world_.runCreates();
    // 8. GUI passes
    gui_->beginFrame(input_, platform_.screenWidth(), platform_.screenHeight(), time_.deltaTime);
    // The GUI hooks run twice a frame, first for layout and then for drawing and input.
    gui_->beginPass(true);
    world_.runGui();
    gui_->endPass();
    gui_->beginPass(false);
    world_.runGui();
    gui_->endPass();
    gui_->endFrame();
    world_.runCreates();
    audio_->advance(time_.deltaTime);
    // 9. destruction and the settings commit
    world_.flushDestroyed();
    settings_->commit();
    // Counted before afterFrame, which therefore sees 1 after the first frame.
    ++time_.frame;
    // 10. drawing / observation
    if (afterFrame) afterFrame(*this);
}

}  // namespace vollary
