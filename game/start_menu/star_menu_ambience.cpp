/*
 * Moves the start menu's background each frame and starts its music. Both motion components check
 * reduced motion every frame, so switching it freezes or frees them in their current pose. Both
 * music components read the sounds setting only in onStart.
 */
#include "game/start_menu/star_menu_ambience.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "game/shell/player_preferences.h"
#include "game/shell/settings_keys.h"

namespace vollary {

void StarMenuCameraChill::onFrame() {
    Engine& e = engine();
    if (reducedMotion(e.settings())) return;  // the player asked for a still menu
    const float now = static_cast<float>(e.time().time);
    if (now > nextActionTime) {
        nextAngle.x = e.random().rangeFloat(-10.f, 10.f);
        nextAngle.y = e.random().rangeFloat(-10.f, 10.f);
        nextAngle.z = e.random().rangeFloat(-10.f, 10.f);
        nextActionTime = now + secondsToRotate;
    }
    // Signed angles, so a tilt of 350 degrees eases from -10 and turns the short way.
    glm::vec3 angles = object().localEulerAngles();
    for (int k = 0; k < 3; ++k)
        if (angles[k] > 180.f) angles[k] -= 360.f;
    // The clamp stops a long frame from overshooting: with angleSmooth 2, a 0.016 s frame covers
    // 3.2% of the remaining angle, and a 0.6 s frame covers all of it instead of 120%.
    const float t = std::clamp(e.time().deltaTime * angleSmooth, 0.f, 1.f);
    object().setLocalEulerAngles(angles + (nextAngle - angles) * t);
}

void StarMenuMusicManager::onStart() {
    if (loop) loop->play();
    if (engine().settings().getInt(keys::SoundsOn, 1) == 0) setMute(true);
}

void StarMenuMusicManager::setMute(bool mute) {
    if (loop) loop->setMute(mute);
}

void MainMenuZintaroRotation::onFrame() {
    if (reducedMotion(engine().settings())) return;
    const float dt = engine().time().deltaTime;
    // Multiplied on the right, the step turns about the object's already rotated axes; on the left
    // it would use the parent's.
    object().setLocalRotation(object().localRotation() * quatFromEuler(glm::vec3(rotateX, rotateY, rotateZ) * dt));
}

void MusicStarter::onStart() {
    if (engine().settings().getInt(keys::SoundsOn, 1) != 0 && music) music->play();
}

}  // namespace vollary
