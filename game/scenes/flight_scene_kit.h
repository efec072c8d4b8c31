#pragma once
// The pieces every flight scene is built from, arcade and adventure alike. A scene calls them in
// the order its objects should stand (the runner's dump lists objects in creation order), adds its
// mode's components to the bird, and sets their tuning:
//
//   addSceneServices(engine);                                  // ranking client, update pump
//   SceneObject& bird = createBird(w, {0, 3, 0}, radius);       // "Bird": body, rigid body, trigger
//   ... bird.addComponent<F1PlayerHorizontalMovement>() and the other twins ...
//   SceneObject& trail = createTrail(w, bird);                  // "Particles", pausable
//   SceneObject& blood = createCrashEffect(w, bird);            // "Blood", pausable, inactive
//   FlightSounds fx = createFlightSounds(w);                    // "Sounds" (crash), "Cheeps" (PlayCheep)
//   FlightCamera cam = createFlightCamera(engine, bird, fov);   // "MainCamera": follower and music
//   TextOverlay& counter = createTubeCounter(engine);           // "DistanceText"
//   SceneObject& popup = createAchievementPopup(engine);        // "AchievementGUI" and its two texts
//   InGameStatus& status = createPauseBroadcaster(w, {&bird, &trail, &blood});   // "InGameStatus"
//   wireInGameMenus(engine, menu, {&popup, cam.camera, &status.object()});
//
// The bird's object is always "Bird" and the pause broadcaster's "InGameStatus".
#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "engine/overlay/overlay.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/world.h"

namespace vollary {

class AudioSource;
class Camera;
class Engine;
class FMainCameraFollower;
class GUIEnergyManager;
class InGameMenus;
class InGameStatus;

// ---- Small builders ----------------------------------------------------------------------

Material material(std::string name, Colour colour, Colour emission = Colour(0.f));
// A child of `parent` with a mesh, at a local place, turn and scale.
SceneObject& meshPart(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m, glm::vec3 local,
                      glm::vec3 euler = glm::vec3(0.f), glm::vec3 scale = glm::vec3(1.f));
// A solid box with a collider of the same size.
SceneObject& solidBlock(World& w, SceneObject& parent, std::string name, glm::vec3 size, glm::vec3 centre, Material m);
// An object with one audio source of a synthesised clip.
AudioSource& soundObject(World& w, SceneObject* parent, std::string name, const char* clip, float volume);
// A root object with a screen text, anchored and aligned alike.
TextOverlay& screenText(World& w, std::string name, glm::vec3 at, int size, Alignment anchor, std::string value);

// ---- Flight scene pieces -----------------------------------------------------------------

// The ranking client kept across scenes and this scene's update pump.
void addSceneServices(Engine& engine);

// "Bird": a rigid body under gravity, a trigger sphere of `radius` and the round low-poly body.
SceneObject& createBird(World& w, glm::vec3 at, float radius);
// The sparks behind the bird ("Particles"), frozen by the pause.
SceneObject& createTrail(World& w, SceneObject& bird);
// The crash effect ("Blood"), frozen by the pause, inactive until a crash.
SceneObject& createCrashEffect(World& w, SceneObject& bird);

struct FlightSounds {
    SceneObject* crash = nullptr;   // "Sounds": the crash sound
    SceneObject* cheeps = nullptr;  // "Cheeps": the PlayCheep with its three chirps
};
FlightSounds createFlightSounds(World& w);

struct FlightCamera {
    SceneObject* object = nullptr;
    Camera* camera = nullptr;
    FMainCameraFollower* follower = nullptr;
};
// "MainCamera": the camera with its field of view, following `bird` (the scene tunes the follower),
// and the flight music (playing when sounds are on).
FlightCamera createFlightCamera(Engine& engine, SceneObject& bird, float fieldOfView);

// No text of the flight's display is drawn smaller than this, on any screen.
inline constexpr int kMinHudFontSize = 16;
// The font size of the tube counter: a ninth of the shorter screen side.
int tubeCounterFontSize(Engine& engine);
// "DistanceText": the tube counter at the top centre, showing "0".
TextOverlay& createTubeCounter(Engine& engine);
// The font size of the energy text: a 28th of the shorter screen side, kMinHudFontSize at least.
int energyTextFontSize(Engine& engine);
// "EnergyText": the light energy in words at the top left.
TextOverlay& createEnergyText(Engine& engine);
// "Battery": the battery body at the top right with its five cells inside a frame that shows on
// any sky; unlit cells stay as dim slots.
GUIEnergyManager& createBattery(Engine& engine);

// "HintText": how to flap and light up, over the first seconds of the first few runs.
class ForwardMotion;
TextOverlay& createFirstRunsHint(Engine& engine, ForwardMotion& bird);

// What of the HUD and menus is sized from the screen; any of it may be left out.
struct HudParts {
    TextOverlay* counter = nullptr;
    TextOverlay* energyText = nullptr;
    GUIEnergyManager* battery = nullptr;
    InGameMenus* menus = nullptr;
    TextOverlay* hint = nullptr;
};
// "HudLayout": sizes these again whenever the screen is resized (a window, a phone turned).
void followScreenSize(Engine& engine, const HudParts& hud);

// "AchievementGUI": the pop-up panel under the tube counter with "AchievementTitleText" and
// "AchievementDescriptionText". It is placed in view and leaves on its third frame.
SceneObject& createAchievementPopup(Engine& engine);

// "ReplayLabel": "Replay" at the bottom left, on every scene of a replay being watched.
TextOverlay& createReplayLabel(Engine& engine);

// "InGameStatus": the pause broadcaster over `objetos`, with its play image.
InGameStatus& createPauseBroadcaster(World& w, std::vector<SceneObject*> objetos);

struct MenuWiring {
    SceneObject* popup = nullptr;
    Camera* camera = nullptr;
    SceneObject* pauseBroadcaster = nullptr;
    float timeToShowAchievement = 3.f;
};
// The in-game menus' skins (sized here when the flight scene comes first), window proportions,
// star, pop-up, camera and pause broadcaster.
void wireInGameMenus(Engine& engine, InGameMenus& menu, const MenuWiring& wiring);

}  // namespace vollary
