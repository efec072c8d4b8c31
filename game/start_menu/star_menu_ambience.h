#pragma once
// What moves and sounds behind the start menu window: the drifting camera, the menu music, the
// spinning bird and a music source that only starts when sounds are on.
#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/scene/world.h"

namespace vollary {

// Eases the camera toward a new random tilt of at most 10 degrees about each axis every
// `secondsToRotate` seconds.
class StarMenuCameraChill : public Component {
public:
    float secondsToRotate = 0;
    float angleSmooth = 0;
    glm::vec3 nextAngle{0.f};
    float nextActionTime = 0;

    void onStart() override {}
    void onFrame() override;

    VOLLARY_COMPONENT(StarMenuCameraChill, secondsToRotate, angleSmooth, nextAngle, nextActionTime)
};

// Plays the menu music from the start; with sounds off it plays muted, so switching sounds on in
// the options makes it heard at once from where it is.
class StarMenuMusicManager : public Component {
public:
    AudioSource* loop = nullptr;

    void onStart() override;
    void onFrame() override {}
    void setMute(bool mute);

    VOLLARY_COMPONENT(StarMenuMusicManager, loop)
};

// Spins its object about its own axes, in degrees per second.
class MainMenuZintaroRotation : public Component {
public:
    float rotateX = 0, rotateY = 0, rotateZ = 0;

    void onFrame() override;

    VOLLARY_COMPONENT(MainMenuZintaroRotation, rotateX, rotateY, rotateZ)
};

// Starts `music` once, only when sounds are on; otherwise it stays silent for the scene.
class MusicStarter : public Component {
public:
    AudioSource* music = nullptr;

    void onStart() override;

    VOLLARY_COMPONENT(MusicStarter, music)
};

}  // namespace vollary
