#include "engine/runtime/replay_watch.h"

#include "engine/audio/audio_system.h"

namespace vollary {
namespace {
constexpr double kHoldSeconds = 1.5;  // the last frame stays this long before the game comes back
constexpr int kMostFramesPerCall = 16;
}  // namespace

ReplayWatch::ReplayWatch(const GameDefinition& game, bool paced) : game_(game), paced_(paced) {}

ReplayWatch::~ReplayWatch() { stop(); }

void ReplayWatch::attach(Engine& live) {
    deviceId_ = live.platform().deviceId();
    live.platform().setReplayWatcher([this](const std::string& bytes) {
        std::string error;
        return start(bytes, error) ? std::string() : error;
    });
}

bool ReplayWatch::start(const std::string& bytes, std::string& error) {
    auto replay = std::make_unique<Replay>();
    if (!unpackReplay(bytes, game_.version, *replay, error)) {
        error = "this replay cannot be played: " + error;
        return false;
    }
    stop();
    replay_ = std::move(replay);
    engine_ = makeReplayEngine(*replay_, game_, false, deviceId_);
    if (game_.decorateReplay) engine_->sceneOpened = game_.decorateReplay;
    player_.emplace(*replay_);
    if (!player_->start(*engine_)) {
        error = "this replay names a scene the game does not have";
        stop();
        return false;
    }
    ahead_ = 0;
    held_ = 0;
    if (engineMade) engineMade(*engine_);
    return true;
}

void ReplayWatch::stop() {
    if (engine_ && beforeEngineGoes) beforeEngineGoes(*engine_);
    player_.reset();
    engine_.reset();
    replay_.reset();
}

bool ReplayWatch::play(Engine& live, double wallSeconds) {
    if (!engine_) return false;
    // The live input is the watcher's: Escape ends the show; the rest keeps the live game's keys
    // and buttons as they are, without presses it would act on later.
    Input& in = live.input();
    bool escape = false;
    for (const InputEvent& e : in.queued()) escape = escape || (e.kind == InputEvent::KeyDown && e.key == Key::Escape);
    in.beginFrame(0.f);
    if (escape) {
        stop();
        return false;
    }
    if (!paced_) {
        if (player_->finished()) {
            stop();
            return false;
        }
        player_->step(*engine_);
        return true;
    }
    // The recorded frames at the pace they were played, however fast this display runs; a display
    // too slow for them skips drawing some, never the frames themselves.
    ahead_ += wallSeconds;
    int n = 0;
    for (; n < kMostFramesPerCall && !player_->finished() && ahead_ >= player_->nextFrameTime(); ++n) {
        ahead_ -= player_->nextFrameTime();
        player_->step(*engine_);
    }
    if (n == kMostFramesPerCall) ahead_ = 0;
    if (player_->finished()) {
        held_ += wallSeconds;
        if (held_ > kHoldSeconds) {
            stop();
            return false;
        }
    }
    return true;
}

}  // namespace vollary
