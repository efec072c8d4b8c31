/*
 * Assembles the side-view flight scene in code: repeated pieces as templates, then the bird,
 * lights, camera, backdrop and on-screen texts, and last the wiring between them. The helpers
 * above the scene function run from template callbacks, each filling an empty root with meshes,
 * colliders and components. The bird's horizontal mover is the hub: it receives the start, segment
 * and power-up templates, and each tube segment's slot points back to it. Creation order matters,
 * because later steps take the addresses of objects and components made earlier. The run opens
 * dark, with the scenery light at zero and the backdrop hidden.
 */
#include "game/scenes/zintaro_scene.h"

#include <string>

#include "engine/physics/colliders.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/bird/level_end_position.h"
#include "game/flight/energy_power_up.h"
#include "game/flight/f_light_changer.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/flight/gui_energy_manager.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/records/achievement_manager.h"
#include "game/scenes/flight_scene_kit.h"
#include "game/scenes/zintaro_layout.h"
#include "game/shell/in_game_status.h"

namespace vollary {
namespace {
using namespace zintaro;

// Ground of one segment width centred on the segment's root: the first child, whose rendered box
// decides where the segment ends.
void ground(World& w, SceneObject& root, float localX, float width) {
    // Blocks are placed by their centre, so dropping it half the depth puts the top face exactly
    // on kGroundTop: centre -5.25, top -4.
    const float depth = 2.5f;
    solidBlock(w, root, "Ground", {width, depth, 8.f}, {localX, kGroundTop - depth * 0.5f, 0.f},
               material("Ground", {0.36f, 0.24f, 0.14f, 1.f}, {0.03f, 0.02f, 0.01f, 0.f}));
}

// Purely visual: no collider is added here, so the strip, which rises 0.3 above the ground, does
// not raise the height at which a run ends.
void grassAndDecor(World& w, SceneObject& root, float localX, float width) {
    meshPart(w, root, "Grass", Mesh::box({width, 0.3f, 8.f}),
             material("Grass", {0.30f, 0.62f, 0.22f, 1.f}, {0.02f, 0.05f, 0.02f, 0.f}),
             {localX, kGroundTop + 0.15f, 0.f});
}

// Out of sight above the tubes: a bird that climbs over them touches it and the run ends.
void ceiling(World& w, SceneObject& root) {
    SceneObject& c = w.create("Ceiling", &root);
    // Half of the 1-unit thickness is added so that the underside lies at kTubeTop, where the
    // upper tubes end, leaving no opening between them.
    c.setLocalPosition({0.f, kTubeTop + 0.5f, 0.f});
    c.addComponent<BoxCollider>().size = {kSegmentWidth, 1.f, 8.f};
}

// A green pipe from `bottom` to `top` with a lip at the gap end.
void tube(World& w, SceneObject& root, std::string name, float bottom, float top, bool lipAtTop) {
    const Material pipe = material("Pipe", {0.18f, 0.66f, 0.22f, 1.f}, {0.03f, 0.12f, 0.04f, 0.f});
    const Material lip = material("PipeLip", {0.22f, 0.76f, 0.26f, 1.f}, {0.04f, 0.14f, 0.05f, 0.f});
    const float h = top - bottom;
    SceneObject& t =
        meshPart(w, root, name, Mesh::cylinder(kTubeRadius, h, 12), pipe, {kTubeLocalX, bottom + h * 0.5f, 0.f});
    // The box is a square around the round pipe, 1.8 wide for a radius of 0.9, so its corners
    // reach slightly beyond the visible surface.
    t.addComponent<BoxCollider>().size = {kTubeRadius * 2.f, h, kTubeRadius * 2.f};
    const float lipH = 0.5f;
    // The lip lies within the pipe's own height, flush with the gap end, so it widens the pipe
    // without narrowing the gap.
    const float lipY = lipAtTop ? top - lipH * 0.5f : bottom + lipH * 0.5f;
    SceneObject& l =
        meshPart(w, root, name + "Lip", Mesh::cylinder(kTubeLipRadius, lipH, 12), lip, {kTubeLocalX, lipY, 0.f});
    l.addComponent<BoxCollider>().size = {kTubeLipRadius * 2.f, lipH, kTubeLipRadius * 2.f};
}

void buildSegment(World& w, SceneObject& root, float gapCentre, FPlayerHorizontalMovement* mover) {
    root.addComponent<LevelEndPosition>();
    ground(w, root, 0.f, kSegmentWidth);
    grassAndDecor(w, root, 0.f, kSegmentWidth);
    tube(w, root, "TubeBottom", kGroundTop - 0.5f, gapCentre - kGapHeight * 0.5f, true);
    tube(w, root, "TubeTop", gapCentre + kGapHeight * 0.5f, kTubeTop, false);
    ceiling(w, root);
    SceneObject& slot = w.create("PowerUpSlot", &root);
    slot.setLocalPosition({kTubeLocalX, gapCentre, 0.f});
    // A raw pointer to the bird's component: the bird must outlive the segments built with it.
    slot.addComponent<PowerUpSlot>().mover = mover;
}

// Has no tubes and no power-up slot. The ground behind is a second block instead of a wider first
// one, so the first child keeps the normal segment width; the two meet at local x -5.
void buildStartSegment(World& w, SceneObject& root) {
    root.addComponent<StartLevelEndPosition>();
    ground(w, root, 0.f, kSegmentWidth);
    // The ground behind the first piece, under the bird's start and restart place.
    solidBlock(w, root, "GroundBehind", {40.f, 2.5f, 8.f}, {-25.f, kGroundTop - 1.25f, 0.f},
               material("Ground", {0.36f, 0.24f, 0.14f, 1.f}, {0.03f, 0.02f, 0.01f, 0.f}));
    grassAndDecor(w, root, -15.f, 50.f);
    SceneObject& c = w.create("Ceiling", &root);
    c.setLocalPosition({-15.f, kTubeTop + 0.5f, 0.f});
    c.addComponent<BoxCollider>().size = {50.f, 1.f, 8.f};
}

void buildPowerUp(World& w, SceneObject& root) {
    meshPart(w, root, "Orb", Mesh::sphere(0.35f, 10, 8),
             material("Energy", {0.6f, 0.85f, 1.f, 1.f}, {0.4f, 0.6f, 0.9f, 0.f}), {0, 0, 0});
    root.addComponent<SphereCollider>().radius = 0.4f;
    // As a trigger the orb can report the bird's touch without acting as an obstacle to it.
    root.getComponent<SphereCollider>()->isTrigger = true;
    root.addComponent<Light>(LightType::Point, Colour(0.6f, 0.85f, 1.f, 1.f), 1.5f, 3.f);
    root.addComponent<EnergyPowerUp>();
}

}  // namespace

void buildZintaroScene(Engine& engine) {
    World& w = engine.world();
    addSceneServices(engine);

    // Look: a dark night by default; the scenery light and the lit background come with the light switch.
    SceneObject& env = w.create("Environment");
    auto& e = env.addComponent<Environment>();
    e.sky = false;
    e.ambientSky = {0.22f, 0.24f, 0.34f, 1.f};
    e.ambientGround = {0.10f, 0.09f, 0.10f, 1.f};
    e.ambientIntensity = 0.8f;
    e.fogColour = {0.04f, 0.05f, 0.10f, 1.f};
    e.fogStart = 30.f;
    e.fogEnd = 90.f;

    SceneObject& scenery = w.create("SceneryLights");
    scenery.setEulerAngles({40.f, -30.f, 0.f});
    // Starts at zero intensity; the light changer below gets this object together with the full
    // value, kLightIntensity.
    scenery.addComponent<Light>(LightType::Directional, Colour(1.f, 0.97f, 0.9f, 1.f), 0.f);

    // Templates: the start segment, the tube segments, the power-up.
    ObjectTemplate& startTpl =
        w.addTemplate({"StartLevel", {kStartRootX, 0.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& root) {
                           buildStartSegment(w, root);
                       }});
    ObjectTemplate& powerUpTpl = w.addTemplate(
        {"PowerUp", glm::vec3(0.f), {1, 0, 0, 0}, glm::vec3(1.f), [&w](SceneObject& root) { buildPowerUp(w, root); }});

    // The bird and the arcade twins on it.
    SceneObject& bird = createBird(w, {0.f, kBirdStartY, 0.f}, kBirdRadius);
    bird.addComponent<PowerUpCollector>();
    auto& h = bird.addComponent<FPlayerHorizontalMovement>();
    auto& v = bird.addComponent<FPlayerVerticalMovement>();
    bird.addComponent<AchievementManager>();
    auto& menu = bird.addComponent<InGameGUIManager>();
    auto& light = bird.addComponent<FLightChanger>();

    std::vector<ObjectTemplate*> segments;
    int n = 1;
    // Must follow the creation of the mover, whose address goes into every callback. The gap is
    // copied, since the loop variable is gone by the time a segment is built.
    for (float gap : kGapCentres) {
        ObjectTemplate& t =
            w.addTemplate({"Segment" + std::to_string(n++),
                           glm::vec3(0.f),
                           {1, 0, 0, 0},
                           glm::vec3(1.f),
                           [&w, gap, mover = &h](SceneObject& root) { buildSegment(w, root, gap, mover); }});
        segments.push_back(&t);
    }

    SceneObject& playerLights = w.create("PlayerLights", &bird);
    // The negative z puts the light on the camera's side of the bird, so it falls on the face the
    // player sees.
    playerLights.setLocalPosition({0.6f, 0.8f, -1.2f});
    playerLights.addComponent<Light>(LightType::Point, Colour(1.f, 0.85f, 0.6f, 1.f), 2.5f, 9.f);
    SceneObject& particles = createTrail(w, bird);
    SceneObject& blood = createCrashEffect(w, bird);
    const FlightSounds fx = createFlightSounds(w);

    // Camera, with the flight music and the lit background that travels with it.
    const FlightCamera cam = createFlightCamera(engine, bird, kFieldOfView);
    // As a child of the camera it needs no scrolling. At 65 degrees the view 70 units ahead is
    // about 89 high (2 * 70 * tan 32.5), so with the camera looking straight ahead the 120 by 260
    // box covers it, up to screens about 2.9 times as wide as high.
    SceneObject& background = w.create("Background", cam.object);
    background.setLocalPosition({0.f, 8.f, 70.f});
    background.addComponent<MeshRenderer>(Mesh::box({260.f, 120.f, 1.f}),
                                          material("Sky", {0.45f, 0.70f, 0.95f, 1.f}, {0.25f, 0.40f, 0.60f, 0.f}));
    meshPart(w, background, "Hills", Mesh::sphere(40.f, 10, 6),
             material("Hills", {0.35f, 0.6f, 0.3f, 1.f}, {0.05f, 0.1f, 0.05f, 0.f}), {-20.f, -60.f, -2.f}, {0, 0, 0},
             {2.f, 1.f, 0.1f});
    meshPart(w, background, "Sun", Mesh::sphere(6.f, 12, 8),
             material("Sun", {1.f, 0.95f, 0.6f, 1.f}, {0.9f, 0.8f, 0.4f, 0.f}), {50.f, 30.f, -2.f});
    // Hidden to match the unlit start; the hills and the sun are its children and go with it.
    background.setActive(false);

    // On-screen texts, the battery, the achievement pop-up and the pause broadcaster.
    TextOverlay& distance = createTubeCounter(engine);
    TextOverlay& energyText = createEnergyText(engine);
    GUIEnergyManager& battery = createBattery(engine);
    SceneObject& popup = createAchievementPopup(engine);
    InGameStatus& status = createPauseBroadcaster(w, {&bird, &particles, &blood});

    // Tuning of the run.
    h.godMode = false;
    h.velocity = kStartSpeed;
    h.acceleration = kAcceleration;
    h.sounds = fx.crash;
    h.blood = &blood;
    h.templateList = segments;
    h.levelBuild = false;
    h.startLevel = &startTpl;
    // 25 units is two and a half segment widths.
    h.levelCreationDistance = kLookAhead;
    h.distanceText = &distance;
    h.powerUp = &powerUpTpl;
    h.powerUpProbability = kPowerUpProbability;
    h.puEnergyIncrease = kPowerUpEnergy;
    // Takes the cheeps sound despite its name, the same one the vertical movement gets below.
    h.sideCamera = fx.cheeps;

    FMainCameraFollower& follow = *cam.follower;
    follow.zPosition = kCameraDepth;
    // The unzoomed and lit offsets are equal, so only the dark mode shifts the view. Its narrower
    // field also shows less: at the bird's distance of 15, about 15.6 units of height instead of
    // 19.1.
    follow.noZoomOffset = kCameraAhead;
    follow.lightOffset = kCameraAhead;
    follow.darkOffset = kCameraDarkOffset;
    follow.lightField = kFieldOfView;
    follow.darkField = kDarkFieldOfView;
    follow.lerpSmooth = kCameraLerpSmooth;

    v.jumpVelocity = kJumpVelocity;
    v.sideCamera = fx.cheeps;
    v.rotationMultiplier = kRotationMultiplier;
    v.angleSmooth = kAngleSmooth;

    light.playerLights = &playerLights;
    light.sceneryLights = &scenery;
    light.sounds = fx.crash;
    light.background = &background;
    light.particles = &particles;
    light.energyGUI = &energyText.object();
    light.bateryGUI = &battery.object();
    light.lightIntensity = kLightIntensity;
    light.lerpOn = kLightLerpOn;
    light.lerpOff = kLightLerpOff;
    // At a drain of 60 per second, 1000 lasts about 16.7 seconds, and one orb's 100 adds about
    // 1.7.
    light.lightEnergy = kLightEnergy;
    light.EnergyDecreaseFactor = kEnergyDecreaseFactor;

    // Needs the pop-up, the camera and the pause broadcaster, so it comes after all three.
    wireInGameMenus(engine, menu, {&popup, cam.camera, &status.object(), kTimeToShowAchievement});
    TextOverlay& hint = createFirstRunsHint(engine, h);
    followScreenSize(engine, {&distance, &energyText, &battery, &menu, &hint});
}

}  // namespace vollary
