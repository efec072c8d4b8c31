/*
 * Runs the life of one flight: startRun keeps the speed and lays the first segment, advance moves
 * and accelerates, onContact ends the flight, and restartCore puts it all back. The field velocity
 * is the shared state: above 0 means flying, and the flap control, the light switch and the record
 * keeper's report go by it. Sibling components are looked up at each use, and a missing one is
 * skipped.
 */
#include "game/bird/forward_motion.h"

#include "engine/audio/audio_source.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/bird/bird_body.h"
#include "game/bird/flap_control.h"
#include "game/bird/play_cheep.h"
#include "game/records/achievement_manager.h"
#include "game/shell/settings_keys.h"
#include "game/shell/stopped_bird_menu.h"

namespace vollary {

bool birdFlies(const SceneObject& bird, const FlightSiblings& mode) {
    auto* h = sibling<ForwardMotion>(&bird, mode.horizontal);
    return h && h->velocity > 0;
}

AchievementManager* ForwardMotion::records() const { return sibling<AchievementManager>(&object(), mode_.records); }

void ForwardMotion::startRun() {
    // Kept before advance accelerates, since restartCore restores this value.
    velocityAtStart = velocity;
    if (!levelBuild) begin(world(), startLevel);
    if (distanceText) distanceText->text.assign(1, '0');
}

float ForwardMotion::advance() {
    const float dt = engine().time().deltaTime;
    // The move uses the speed from before this frame's acceleration: at speed 5, acceleration 1
    // and dt 0.1 the bird moves 0.5, then has speed 5.1.
    const float x = flyForward(object(), velocity, dt);
    velocity += acceleration * dt;
    return x;
}

void ForwardMotion::raiseStoppedMenu() {
    if (auto* menu = sibling<StoppedBirdMenu>(&object(), mode_.menus)) menu->raiseStoppedBirdMenu();
}

void ForwardMotion::report(bool victory) {
    if (auto* am = records())
        am->updateHorizontalMovement(velocity > 0, object().position().x, velocity, tubesInRun, victory);
}

void ForwardMotion::onContact(SceneObject& other) {
    SceneObject& bird = object();
    if (other.name() == "PowerUp(Clone)") {
        other.destroy();
        if (auto* am = records()) am->updateEnergyPowerUpPicked();
        return;
    }
    if (auto* cheep = sibling<PlayCheep>(sideCamera)) cheep->shutUpBird();
    if (engine().settings().getInt(keys::SoundsOn, 1) != 0 && sounds)
        if (auto* s = sounds->getComponent<AudioSource>()) s->play();
    // By now the chirps are silenced and the crash sound started, so god mode spares only the
    // flight itself.
    if (godMode && bird.position().x <= 100) return;
    nudgeAndStop(bird);
    // nudgeAndStop stops only the rigid body; this zero ends the forward flight and makes
    // birdFlies false.
    velocity = 0;
    if (blood) blood->setActive(true);
}

void ForwardMotion::restartCore() {
    SceneObject& bird = object();
    placeForRestart(bird);
    if (blood) blood->setActive(false);
    tubesInRun = 0;
    if (!levelBuild) {
        // Must precede begin, which appends to the same list; afterwards it would destroy the new
        // start segment too.
        clear();
        for (SceneObject* s : activePowerUps)
            if (s) s->destroy();
        activePowerUps.clear();
        begin(world(), startLevel);
    }
    velocity = velocityAtStart;
    if (auto* vertical = sibling<FlapControl>(&bird, mode_.vertical)) vertical->setStartConfig();
    if (auto* am = records()) am->restart();
    absorvingObstacle = nullptr;
    pauseFlag = false;
}

void ForwardMotion::pause() {
    // The speed is left alone, so birdFlies stays true while paused and resume continues at the
    // same pace. advance does not look at the mark; its caller has to.
    if (velocity > 0) pauseFlag = true;
    freezeBird(object(), velocityOnPause);
}

void ForwardMotion::resume() {
    pauseFlag = false;
    thawBird(object(), velocityOnPause);
}

}  // namespace vollary
