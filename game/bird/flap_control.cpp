/*
 * Turns input and vertical speed into flap decisions and a smoothed tilt. The free functions hold
 * the rules, and FlapControl feeds them its own tunables, the frame time and the forward motion's
 * speed, which decides whether the bird counts as flying.
 */
#include "game/bird/flap_control.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/bird/forward_motion.h"
#include "game/bird/play_cheep.h"
#include "game/shell/settings_keys.h"

namespace vollary {

bool flapInput(const Input& in) {
    if (in.buttonDown("Flap")) return true;
    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::Began) return true;
    return in.mouseButtonDown(0);
}

float pitchTarget(float vy, float rotationMultiplier, float verticalAngle, float limitAngle) {
    if (rotationMultiplier == 0) return 0.f;
    // T is the speed where the line reaches verticalAngle, and both branches agree there. With
    // multiplier 10, angles 90 and 160, T is 9: speed 9 gives 90 either way, and 18 gives 18 * 160
    // / 25 = 115.2.
    const float T = verticalAngle / rotationMultiplier;
    if (vy <= T) return vy * rotationMultiplier;
    return vy * limitAngle / (vy + (limitAngle - verticalAngle) / rotationMultiplier);
}

void tiltToward(SceneObject& bird, float target, float dt, float angleSmooth) {
    glm::vec3 a = bird.localEulerAngles();
    // Makes the turn take the short way: 350 becomes -10, so a target of 20 is 30 degrees up
    // instead of 330 down.
    if (a.z > 185.f) a.z -= 360.f;
    const float t = std::clamp(dt * angleSmooth, 0.f, 1.f);
    const glm::vec3 goal{0.f, 0.f, target};
    bird.setLocalEulerAngles(a + (goal - a) * t);
}

float FlapControl::pitchTarget(float vy) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return vollary::pitchTarget(vy, rotationMultiplier, verticalAngle, limitAngle);
}

bool FlapControl::flies() const { return birdFlies(object(), mode_); }

void FlapControl::pause() {
    if (flies()) pauseFlag = true;
}

void FlapControl::readPitchOption() { IsPithOn = engine().settings().getInt(keys::PitchOn, 1) != 0; }

void FlapControl::chirp() {
    if (auto* cheep = sibling<PlayCheep>(sideCamera)) cheep->PlayRandom();
}

void FlapControl::tiltWithSpeed(float vy) {
    tiltToward(object(), pitchTarget(vy), engine().time().deltaTime, angleSmooth);
}

}  // namespace vollary
