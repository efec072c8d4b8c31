/*
 * Keeps up to two recordings of what an engine takes in: one that restarts with each scene load
 * and, on request, one that runs on across scenes. The start of a frame appends its time, screen
 * size, runner actions and queued input; the HTTP tap appends replies; noteRunnerAction() parks
 * actions until the next frame begins. Nothing is appended before beginAt() or a pending scene
 * load has started a recording, since start() takes the state that frame 0 builds on. Events and
 * replies carry frame numbers counted from that start.
 */
#include "engine/runtime/replay_recorder.h"

#include "engine/net/url_encoding.h"
#include "engine/platform/utf8_text.h"
#include "engine/runtime/engine.h"

namespace vollary {

ReplayRecorder::ReplayRecorder(Engine& engine, Options options) : engine_(engine), options_(std::move(options)) {
    if (options_.wholeSession) session_.emplace();
    engine_.frameBegins = [this](Engine&, double dt) { frameBegins(dt); };
    engine_.http().setHandOverTap([this](const HttpRequest& req, HandOverPhase phase) { handedOver(req, phase); });
    engine_.setRecorder(this);
}

// Touches the engine, so the engine must outlive the recorder. The recorder pointer is cleared
// only while it still points here, so one registered since then stays.
ReplayRecorder::~ReplayRecorder() {
    engine_.frameBegins = nullptr;
    engine_.http().setHandOverTap(nullptr);
    if (engine_.recorder() == this) engine_.setRecorder(nullptr);
}

void ReplayRecorder::start(Recording& r, const std::string& scene, bool loadedInFirstFrame) {
    // Wipes the old frames and the full flag too, so a scene that hit the cap does not stop the
    // next one from being recorded.
    r = Recording{};
    r.started = true;
    r.firstFrame = engine_.time().frame;
    r.firstSerial = engine_.http().requestsStarted();
    Replay& rep = r.replay;
    rep.gameVersion = options_.gameVersion;
    ReplayStart& s = rep.start;
    s.scene = scene;
    s.loadedInFirstFrame = loadedInFirstFrame;
    s.platform = std::string(platformName(engine_.platform().kind()));
    s.screenWidth = r.lastWidth = engine_.platform().screenWidth();
    s.screenHeight = r.lastHeight = engine_.platform().screenHeight();
    s.carry = engine_.carry();
    const auto stored = engine_.settings().toJson();
    for (auto& [key, value] : stored.items()) {
        StoredValue v;
        v.key = key;
        v.isText = value.is_string();
        if (v.isText) v.text = value.get<std::string>();
        else v.number = value.get<int32_t>();
        s.settings.push_back(std::move(v));
    }
}

void ReplayRecorder::beginAt(const std::string& scene) {
    start(scene_, scene, false);
    // The session starts once; later scenes only restart scene_.
    if (session_ && !session_->started) start(*session_, scene, false);
    pendingActions_.clear();
}

void ReplayRecorder::noteRunnerAction(std::string json) { pendingActions_.push_back(std::move(json)); }

void ReplayRecorder::frameBegins(double dt) {
    // A load asked for in the last frame builds its scene in this one: the scene's recording
    // starts here, from the state the engine is in now. What a runner did just before belongs to
    // the scene that goes (or is in the stored values taken now).
    if (const auto& next = engine_.pendingScene()) {
        if (session_ && !session_->started) start(*session_, *next, true);
        start(scene_, *next, true);
        // The session runs across the change of scene and keeps the actions; the new scene's
        // recording gets an empty list.
        if (session_) append(*session_, dt, pendingActions_);
        append(scene_, dt, {});
    } else {
        if (session_) append(*session_, dt, pendingActions_);
        if (scene_.started) append(scene_, dt, pendingActions_);
    }
    pendingActions_.clear();
}

void ReplayRecorder::append(Recording& r, double dt, const std::vector<std::string>& actions) {
    if (!r.started || r.full) return;
    Replay& rep = r.replay;
    // Checked before the push, so exactly maxFrames frames are kept: with a cap of 3 the fourth
    // call sets full and adds nothing.
    if (rep.frameTimes.size() >= options_.maxFrames) {
        r.full = true;
        return;
    }
    const auto frame = static_cast<uint32_t>(rep.frameTimes.size());
    rep.frameTimes.push_back(dt);
    const int w = engine_.platform().screenWidth(), h = engine_.platform().screenHeight();
    // Compared with the size last recorded, at first the one in the replay's start, so a screen
    // that keeps its size adds no events.
    if (w != r.lastWidth || h != r.lastHeight) {
        ReplayEvent e;
        e.frame = frame;
        e.kind = ReplayEvent::Kind::Screen;
        e.id = w;
        e.id2 = h;
        rep.events.push_back(e);
        r.lastWidth = w;
        r.lastHeight = h;
    }
    for (const std::string& a : actions) {
        ReplayEvent e;
        e.frame = frame;
        e.kind = ReplayEvent::Kind::RunnerAction;
        // The event holds an index into texts, taken before the push: with two texts stored, the
        // new one gets index 2.
        e.text = static_cast<uint32_t>(rep.texts.size());
        rep.texts.push_back(a);
        rep.events.push_back(e);
    }
    for (const InputEvent& in : engine_.input().queued()) rep.events.push_back(replayEventOf(in, frame, rep.texts));
}

void ReplayRecorder::handedOver(const HttpRequest& req, HandOverPhase phase) {
    const std::string& id = engine_.platform().deviceId();
    for (Recording* r : {&scene_, session_ ? &*session_ : nullptr}) {
        if (!r || !r->started || r->full) continue;
        // A reply of this frame belongs to the frame the recording is in; the frame began already.
        const int64_t frameIndex = static_cast<int64_t>(engine_.time().frame) - static_cast<int64_t>(r->firstFrame);
        if (frameIndex < 0) continue;
        HttpExchange x;
        // Serials are rebased like frames: with firstSerial 5, request 7 becomes 2, while request
        // 3, started before the recording, becomes -1.
        x.serial = req.serial() >= r->firstSerial ? req.serial() - r->firstSerial : -1;
        // Negative for a request that was already under way when the recording began.
        x.startedFrame = req.startedFrame() - static_cast<int64_t>(r->firstFrame);
        x.handedFrame = frameIndex;
        x.phase = phase;
        x.status = req.status();
        x.error = req.error();
        x.body = req.body();
        // The device identifier is the player's token: it never goes into a file.
        x.url = id.empty() ? req.url() : maskInText(maskInText(req.url(), id), percentEncode(id));
        r->replay.http.push_back(std::move(x));
    }
}

Replay ReplayRecorder::sinceSceneStart(const ReplayClaim& claim) const {
    Replay r = scene_.replay;
    r.claim = claim;
    return r;
}

uint32_t ReplayRecorder::sceneFrames() const { return static_cast<uint32_t>(scene_.replay.frameTimes.size()); }

// Without a started session the result depends on wholeSession: when it is set, an empty replay
// comes back rather than the scene's.
Replay ReplayRecorder::session() const { return session_ ? session_->replay : scene_.replay; }

bool ReplayRecorder::full() const { return scene_.full || (session_ && session_->full); }

}  // namespace vollary
