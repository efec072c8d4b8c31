/*
 * Sets an engine up as the recorded run found it and feeds it the recording. The options come
 * first, then one call to start, then a call to step for each frame; next_ and nextEvent_ walk the
 * frame times and the events side by side.
 */
#include "engine/runtime/replay_player.h"

#include "engine/settings/stored_settings.h"

namespace vollary {

Engine::Options replayEngineOptions(const Replay& replay) {
    Engine::Options o;
    const ReplayStart& s = replay.start;
    o.seed = s.carry.random.seed;
    o.screenWidth = s.screenWidth;
    o.screenHeight = s.screenHeight;
    o.platform = platformFromName(s.platform);
    // Any token will do: nothing is sent, and a recorded address has the player's masked.
    o.deviceId = "00000000000000000000000000000000";
    o.echoLog = false;
    auto settings = StoredSettings::inMemory();
    for (const StoredValue& v : s.settings) {
        if (v.isText) settings->setString(v.key, v.text);
        else settings->setInt(v.key, v.number);
    }
    settings->commit();
    o.settings = std::move(settings);
    return o;
}

bool ReplayPlayer::start(Engine& engine, const std::function<void(const std::string&)>& beforeOpen) {
    const ReplayStart& s = replay_.start;
    // Checked before anything is restored, so a refusal here leaves the engine as it was.
    if (!engine.sceneIndexOf(s.scene)) return false;
    engine.restore(s.carry);
    engine.http().playBack(replay_.http);
    next_ = 0;
    nextEvent_ = 0;
    // On this path beforeOpen is not called.
    if (s.loadedInFirstFrame) {
        engine.loadScene(s.scene);
        return true;
    }
    if (beforeOpen) beforeOpen(s.scene);
    return engine.openScene(s.scene);
}

void ReplayPlayer::step(Engine& engine) {
    if (finished()) return;
    const auto& events = replay_.events;
    // Relies on events being sorted by frame, as the cursor never skips one: with events in frames
    // 0, 0 and 3, the first step applies two, the next two steps none and the fourth the last.
    for (; nextEvent_ < events.size() && events[nextEvent_].frame == next_; ++nextEvent_) {
        const ReplayEvent& e = events[nextEvent_];
        if (isInputEvent(e.kind)) {
            engine.input().push(inputEventOf(e, replay_.texts));
        } else if (e.kind == ReplayEvent::Kind::Screen) {
            engine.platform().setScreenSize(e.id, e.id2);
        } else if (e.kind == ReplayEvent::Kind::RunnerAction && onAction) {
            // Without a handler the action is passed over, and the cursor still moves on.
            onAction(engine, replay_.texts[e.text]);
        }
    }
    engine.frame(replay_.frameTimes[next_]);
    ++next_;
}

}  // namespace vollary
