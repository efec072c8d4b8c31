#include "game/scenes/adventure_scene.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/overlay/overlay.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "engine/text/image.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/adventure/f1_player_vertical_movement.h"
#include "game/adventure/level_progress_bar.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/flight/play_cheep.h"
#include "game/ingame_gui/f1_in_game_gui_manager.h"
#include "game/levels/level_description.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/records/achievement_manager.h"
#include "game/scenes/adventure_layout.h"
#include "game/scenes/adventure_segments.h"
#include "game/scenes/skins.h"
#include "game/shell/in_game_status.h"
#include "game/shell/pause_resume_particles.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {
using namespace adventure;

Material mat(std::string name, Colour c, Colour emission = Colour(0.f)) {
    Material m(std::move(name), c);
    m.emission = emission;
    return m;
}

SceneObject& part(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m, glm::vec3 local,
                  glm::vec3 scale = glm::vec3(1.f)) {
    SceneObject& o = w.create(std::move(name), &parent);
    o.setLocalPosition(local);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

AudioSource& sound(World& w, SceneObject* parent, std::string name, const char* clip, float volume) {
    SceneObject& o = w.create(std::move(name), parent);
    auto& s = o.addComponent<AudioSource>();
    s.clip = clip;
    s.volume = volume;
    return s;
}

// The hand-built course: a fixed row of obstacles with one upside-down stretch, and no house.
void buildCourse(World& w) {
    const char* row[] = {"open-mid", "wide-high", "wide-low", "flip-gate", "wide-mid", "stone-pillar", "flip-gate",
                         "thorn-gate", "twin-gates", "narrow-mid"};
    SceneObject& start = w.instantiate(startTemplate(w));
    (void)start;
    bool inverted = false;
    float x = kStartRootX + kSegmentWidth;
    for (const char* name : row) {
        SceneObject& root = w.create(std::string("Course ") + name);
        root.setPosition({x, kCorridorCentre, 0.f});
        buildObstacle(w, root, name);
        if (inverted) root.setEulerAngles({180.f, 0.f, 0.f});
        if (std::string_view(name) == "flip-gate") inverted = !inverted;
        x += kSegmentWidth;
    }
}

}  // namespace

bool isAdventureScene(const std::string& sceneName) {
    if (sceneName == "Aventura") return true;
    return sceneName.size() == 3 && sceneName[0] == '1' && sceneName[1] == '-' && sceneName[2] >= '1' && sceneName[2] <= '9';
}

void buildAdventureScene(Engine& engine, const std::string& levelName) {
    const LevelDescription level = loadLevel(levelName, obstacleTemplateNames());
    World& w = engine.world();
    const bool sounds = engine.settings().getInt(keys::SoundsOn, 1) != 0;
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    const int shortSide = std::min(sw, sh);

    ensureRankingConnector(engine);
    w.create("MainThreadEventManager").addComponent<MainThreadEventManager>();

    // A bright day: the adventure is flown in daylight.
    SceneObject& env = w.create("Environment");
    auto& e = env.addComponent<Environment>();
    e.sky = false;
    e.ambientSky = {0.55f, 0.62f, 0.75f, 1.f};
    e.ambientGround = {0.25f, 0.22f, 0.18f, 1.f};
    e.ambientIntensity = 1.f;
    e.fogColour = {0.55f, 0.72f, 0.92f, 1.f};
    e.fogStart = 40.f;
    e.fogEnd = 120.f;
    SceneObject& sun = w.create("Sun");
    sun.setEulerAngles({40.f, -30.f, 0.f});
    sun.addComponent<Light>(LightType::Directional, Colour(1.f, 0.97f, 0.9f, 1.f), 1.1f);

    SceneObject& bird = w.create("Bird");
    bird.setPosition({0.f, kBirdStartY, 0.f});
    auto& rb = bird.addComponent<RigidBody>();
    rb.useGravity = true;
    auto& trigger = bird.addComponent<SphereCollider>();
    trigger.radius = kBirdRadius;
    trigger.isTrigger = true;
    SceneObject& look = w.create("BirdLook", &bird);
    part(w, look, "Body", Mesh::sphere(0.42f, 8, 6), mat("BirdBody", {0.98f, 0.78f, 0.16f, 1.f}, {0.08f, 0.06f, 0.01f, 0.f}),
         {0, 0, 0}, {1.15f, 0.95f, 0.9f});
    part(w, look, "Beak", Mesh::box({0.26f, 0.12f, 0.18f}), mat("BirdBeak", {0.95f, 0.35f, 0.1f, 1.f}), {0.5f, -0.02f, 0});
    part(w, look, "Eye", Mesh::sphere(0.07f, 6, 4), mat("BirdEye", {0.05f, 0.05f, 0.08f, 1.f}), {0.33f, 0.17f, -0.36f});
    auto& h = bird.addComponent<F1PlayerHorizontalMovement>();
    auto& v = bird.addComponent<F1PlayerVerticalMovement>();
    bird.addComponent<F1AchievementManager>();
    auto& menu = bird.addComponent<F1InGameGUIManager>();

    SceneObject& particles = w.create("Particles", &bird);
    particles.setLocalPosition({-0.5f, 0.f, 0.f});
    auto& trail = particles.addComponent<ParticleSystem>();
    trail.emissionRate = 20.f;
    trail.lifetime = 0.6f;
    trail.startSpeed = 1.f;
    trail.startColour = {1.f, 1.f, 1.f, 0.8f};
    trail.endColour = {1.f, 1.f, 1.f, 0.f};
    particles.addComponent<PauseResumeParticles>();
    SceneObject& blood = w.create("Blood", &bird);
    auto& feathers = blood.addComponent<ParticleSystem>();
    feathers.emissionRate = 120.f;
    feathers.lifetime = 1.f;
    feathers.startSpeed = 3.f;
    feathers.spreadAngle = 80.f;
    feathers.gravity = 6.f;
    feathers.startColour = {0.9f, 0.1f, 0.08f, 1.f};
    feathers.endColour = {0.5f, 0.05f, 0.05f, 0.f};
    blood.addComponent<PauseResumeParticles>();
    blood.setActive(false);

    AudioSource& crash = sound(w, nullptr, "Sounds", kClipCrash, 0.9f);
    SceneObject& cheeps = w.create("Cheeps");
    auto& cheep = cheeps.addComponent<PlayCheep>();
    cheep.pio1 = &sound(w, &cheeps, "Cheep1", kClipChirp1, 0.7f);
    cheep.pio2 = &sound(w, &cheeps, "Cheep2", kClipChirp2, 0.7f);
    cheep.pio3 = &sound(w, &cheeps, "Cheep3", kClipChirp3, 0.7f);

    SceneObject& camObj = w.create("MainCamera");
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = kFieldOfView;
    cam.backgroundColour = {0.55f, 0.75f, 0.95f, 1.f};
    cam.farClip = 300.f;
    auto& follow = camObj.addComponent<FMainCameraFollower>();
    follow.player = &bird;
    follow.zPosition = kCameraDepth;
    follow.noZoomOffset = kCameraAhead;
    follow.lightOffset = kCameraAhead;
    auto& music = camObj.addComponent<AudioSource>();
    music.clip = kClipFlightMusic;
    music.loop = true;
    music.volume = 0.5f;
    music.playOnAwake = sounds;

    SceneObject& distanceObj = w.create("DistanceText");
    distanceObj.setPosition({0.5f, 0.96f, 0.f});
    auto& distance = distanceObj.addComponent<TextOverlay>();
    distance.text = "0";
    distance.fontSize = shortSide / 9;
    distance.anchor = Alignment::UpperCenter;
    distance.alignment = Alignment::UpperCenter;

    // The level's progress, top left.
    SceneObject& progress = w.create("LevelProgress");
    progress.setPosition({0.03f, 0.975f, 0.f});
    const int pw = shortSide / 4, ph = std::max(6, shortSide / 40);
    auto& frame = progress.addComponent<ImageOverlay>();
    frame.image = Image::roundedRect("ProgressFrame", pw, ph, ph / 2.f, {0.1f, 0.1f, 0.1f, 0.45f}, 2.f, {1, 1, 1, 0.9f});
    frame.pivot = {0.f, 1.f};
    SceneObject& fillObj = w.create("LevelProgressFill", &progress);
    fillObj.setLocalPosition({0.f, 0.f, 1.f});
    auto& fill = fillObj.addComponent<ImageOverlay>();
    fill.image = Image::roundedRect("ProgressFill", pw, ph, ph / 2.f, {1.f, 0.8f, 0.2f, 1.f}, 0.f, {0, 0, 0, 0});
    fill.pivot = {0.f, 1.f};
    fill.pixelInset = {0.f, 0.f, 1.f, static_cast<float>(ph)};
    auto& bar = progress.addComponent<LevelProgressBar>();
    bar.bird = &bird;
    bar.fill = &fill;
    bar.fullWidth = static_cast<float>(pw);

    SceneObject& status = w.create("InGameStatus");
    auto& st = status.addComponent<InGameStatus>();
    st.objetos = {&bird, &particles, &blood};
    SceneObject& play = w.create("PlayTexture", &status);
    auto& playImg = play.addComponent<ImageOverlay>();
    playImg.image = Image::disc("Play", 64, {1, 1, 1, 0.8f});
    play.setActive(false);
    st.playTexture = &playImg;

    h.velocity = level.velocity;
    h.acceleration = level.acceleration;
    h.sounds = &crash.object();
    h.blood = &blood;
    h.levelBuild = level.levelBuild;
    h.levelCreationDistance = level.levelCreationDistance;
    h.distanceText = &distance;
    h.sideCamera = &cheeps;
    h.victoryLerp = level.victoryLerp;
    h.numObstacles = level.numObstacles;
    h.numObstaclesIntro = level.numObstaclesIntro;
    h.specialObstaclesDescription = level.specialObstaclesDescription;
    h.invertedLevels = level.invertedLevels;
    for (const std::string& t : level.templates) h.templateList.push_back(&obstacleTemplate(w, t));
    for (const std::string& t : level.specialTemplates) h.specialTemplateList.push_back(&obstacleTemplate(w, t));
    h.startLevel = &startTemplate(w);
    h.birdHouse = &birdHouseTemplate(w);
    if (level.levelBuild) buildCourse(w);

    v.jumpVelocity = level.jumpVelocity;
    v.gravity = level.gravity;
    v.sideCamera = &cheeps;
    v.rotationMultiplier = 5.f;
    v.angleSmooth = 8.f;

    const WindowProportions proportions = inGameWindowProportions(sw, sh);
    menu.menuBoxWidthProportion = proportions.width;
    menu.menuBoxHeightProportion = proportions.height;
    const InGameSkins menuSkins = prepareInGameSkins(engine.gui(), sw, sh);
    menu.InGameMenuSkin = menuSkins.menu;
    menu.InGameMenuTitleSkin = menuSkins.title;
    menu.InGameMenuTryAgainSkin = menuSkins.tryAgain;
    menu.timeToShowAchievement = 3.f;
    menu.mainCamera = &cam;
    menu.inGameStatusObject = &status;
}

}  // namespace vollary
