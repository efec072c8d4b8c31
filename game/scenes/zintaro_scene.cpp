#include "game/scenes/zintaro_scene.h"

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
#include "engine/text/font.h"
#include "engine/settings/stored_settings.h"
#include "game/flight/energy_power_up.h"
#include "game/flight/f_light_changer.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/flight/f_player_vertical_movement.h"
#include "game/flight/gui_energy_manager.h"
#include "game/flight/level_end_position.h"
#include "game/flight/play_cheep.h"
#include "game/ingame_gui/in_game_gui_helpers.h"
#include "game/ingame_gui/in_game_gui_manager.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/records/achievement_manager.h"
#include "game/scenes/skins.h"
#include "game/scenes/zintaro_layout.h"
#include "game/shell/in_game_status.h"
#include "game/shell/pause_resume_particles.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {
using namespace zintaro;

Material mat(std::string name, Colour c, Colour emission = Colour(0.f)) {
    Material m(std::move(name), c);
    m.emission = emission;
    return m;
}

SceneObject& part(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m,
                  glm::vec3 local, glm::vec3 euler = glm::vec3(0.f), glm::vec3 scale = glm::vec3(1.f)) {
    SceneObject& o = w.create(std::move(name), &parent);
    o.setLocalPosition(local);
    o.setLocalEulerAngles(euler);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

// A solid block with a collider of the same size.
SceneObject& block(World& w, SceneObject& parent, std::string name, glm::vec3 size, glm::vec3 centre, Material m) {
    SceneObject& o = part(w, parent, std::move(name), Mesh::box(size), std::move(m), centre);
    o.addComponent<BoxCollider>().size = size;
    return o;
}

// Ground of one segment width centred on the segment's root: the first child, whose rendered box
// decides where the segment ends.
void ground(World& w, SceneObject& root, float localX, float width) {
    const float depth = 2.5f;
    block(w, root, "Ground", {width, depth, 8.f}, {localX, kGroundTop - depth * 0.5f, 0.f},
          mat("Ground", {0.36f, 0.24f, 0.14f, 1.f}, {0.03f, 0.02f, 0.01f, 0.f}));
}

void grassAndDecor(World& w, SceneObject& root, float localX, float width) {
    part(w, root, "Grass", Mesh::box({width, 0.3f, 8.f}), mat("Grass", {0.30f, 0.62f, 0.22f, 1.f}, {0.02f, 0.05f, 0.02f, 0.f}),
         {localX, kGroundTop + 0.15f, 0.f});
}

// Out of sight above the tubes: a bird that climbs over them touches it and the run ends.
void ceiling(World& w, SceneObject& root) {
    SceneObject& c = w.create("Ceiling", &root);
    c.setLocalPosition({0.f, kTubeTop + 0.5f, 0.f});
    c.addComponent<BoxCollider>().size = {kSegmentWidth, 1.f, 8.f};
}

// A green pipe from `bottom` to `top` with a lip at the gap end.
void tube(World& w, SceneObject& root, std::string name, float bottom, float top, bool lipAtTop) {
    const Material pipe = mat("Pipe", {0.18f, 0.66f, 0.22f, 1.f}, {0.03f, 0.12f, 0.04f, 0.f});
    const Material lip = mat("PipeLip", {0.22f, 0.76f, 0.26f, 1.f}, {0.04f, 0.14f, 0.05f, 0.f});
    const float h = top - bottom;
    SceneObject& t = part(w, root, name, Mesh::cylinder(kTubeRadius, h, 12), pipe, {kTubeLocalX, bottom + h * 0.5f, 0.f});
    t.addComponent<BoxCollider>().size = {kTubeRadius * 2.f, h, kTubeRadius * 2.f};
    const float lipH = 0.5f;
    const float lipY = lipAtTop ? top - lipH * 0.5f : bottom + lipH * 0.5f;
    SceneObject& l = part(w, root, name + "Lip", Mesh::cylinder(kTubeLipRadius, lipH, 12), lip, {kTubeLocalX, lipY, 0.f});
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
    slot.addComponent<PowerUpSlot>().mover = mover;
}

void buildStartSegment(World& w, SceneObject& root) {
    root.addComponent<StartLevelEndPosition>();
    ground(w, root, 0.f, kSegmentWidth);
    // The ground behind the first piece, under the bird's start and restart place.
    block(w, root, "GroundBehind", {40.f, 2.5f, 8.f}, {-25.f, kGroundTop - 1.25f, 0.f},
          mat("Ground", {0.36f, 0.24f, 0.14f, 1.f}, {0.03f, 0.02f, 0.01f, 0.f}));
    grassAndDecor(w, root, -15.f, 50.f);
    SceneObject& c = w.create("Ceiling", &root);
    c.setLocalPosition({-15.f, kTubeTop + 0.5f, 0.f});
    c.addComponent<BoxCollider>().size = {50.f, 1.f, 8.f};
}

void buildPowerUp(World& w, SceneObject& root) {
    part(w, root, "Orb", Mesh::sphere(0.35f, 10, 8), mat("Energy", {0.6f, 0.85f, 1.f, 1.f}, {0.4f, 0.6f, 0.9f, 0.f}), {0, 0, 0});
    root.addComponent<SphereCollider>().radius = 0.4f;
    root.getComponent<SphereCollider>()->isTrigger = true;
    root.addComponent<Light>(LightType::Point, Colour(0.6f, 0.85f, 1.f, 1.f), 1.5f, 3.f);
    root.addComponent<EnergyPowerUp>();
}

// A round little bird from a few low-poly pieces, facing +x.
void buildBirdBody(World& w, SceneObject& bird) {
    const Material body = mat("BirdBody", {0.98f, 0.78f, 0.16f, 1.f}, {0.08f, 0.06f, 0.01f, 0.f});
    const Material wing = mat("BirdWing", {0.95f, 0.55f, 0.12f, 1.f}, {0.06f, 0.03f, 0.f, 0.f});
    const Material beak = mat("BirdBeak", {0.95f, 0.35f, 0.1f, 1.f});
    const Material eye = mat("BirdEye", {0.05f, 0.05f, 0.08f, 1.f});
    const Material white = mat("BirdEyeWhite", {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.1f, 0.1f, 0.f});
    part(w, bird, "Body", Mesh::sphere(0.42f, 8, 6), body, {0, 0, 0}, {0, 0, 0}, {1.15f, 0.95f, 0.9f});
    part(w, bird, "Belly", Mesh::sphere(0.3f, 8, 6), mat("BirdBelly", {1.f, 0.93f, 0.7f, 1.f}), {0.12f, -0.12f, -0.12f});
    part(w, bird, "Beak", Mesh::box({0.26f, 0.12f, 0.18f}), beak, {0.5f, -0.02f, 0}, {0, 0, -12.f});
    part(w, bird, "EyeWhite", Mesh::sphere(0.12f, 6, 5), white, {0.28f, 0.16f, -0.27f});
    part(w, bird, "Eye", Mesh::sphere(0.06f, 6, 4), eye, {0.33f, 0.17f, -0.36f});
    part(w, bird, "WingNear", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, -0.42f}, {-25.f, 0, 10.f});
    part(w, bird, "WingFar", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, 0.42f}, {25.f, 0, 10.f});
    part(w, bird, "Tail", Mesh::box({0.3f, 0.06f, 0.28f}), wing, {-0.5f, 0.1f, 0}, {0, 0, 25.f});
}

AudioSource& sound(World& w, SceneObject* parent, std::string name, const char* clip, float volume) {
    SceneObject& o = w.create(std::move(name), parent);
    auto& s = o.addComponent<AudioSource>();
    s.clip = clip;
    s.volume = volume;
    return s;
}

TextOverlay& text(World& w, std::string name, glm::vec3 at, int size, Alignment anchor, std::string value) {
    SceneObject& o = w.create(std::move(name));
    o.setPosition(at);
    auto& t = o.addComponent<TextOverlay>();
    t.text = std::move(value);
    t.fontSize = size;
    t.anchor = anchor;
    t.alignment = anchor;
    return t;
}

}  // namespace

void buildZintaroScene(Engine& engine) {
    World& w = engine.world();
    const bool sounds = engine.settings().getInt(keys::SoundsOn, 1) != 0;
    const int shortSide = std::min(engine.platform().screenWidth(), engine.platform().screenHeight());

    ensureRankingConnector(engine);
    w.create("MainThreadEventManager").addComponent<MainThreadEventManager>();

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
    scenery.addComponent<Light>(LightType::Directional, Colour(1.f, 0.97f, 0.9f, 1.f), 0.f);

    // Templates: the start segment, the tube segments, the power-up.
    ObjectTemplate& startTpl = w.addTemplate({"StartLevel", {kStartRootX, 0.f, 0.f}, {1, 0, 0, 0}, glm::vec3(1.f),
                                              [&w](SceneObject& root) { buildStartSegment(w, root); }});
    ObjectTemplate& powerUpTpl = w.addTemplate({"PowerUp", glm::vec3(0.f), {1, 0, 0, 0}, glm::vec3(1.f),
                                                [&w](SceneObject& root) { buildPowerUp(w, root); }});

    // The bird.
    SceneObject& bird = w.create("Bird");
    bird.setPosition({0.f, 3.f, 0.f});
    auto& rb = bird.addComponent<RigidBody>();
    rb.useGravity = true;
    auto& trigger = bird.addComponent<SphereCollider>();
    trigger.radius = kBirdRadius;
    trigger.isTrigger = true;
    buildBirdBody(w, bird);
    bird.addComponent<PowerUpCollector>();
    auto& h = bird.addComponent<FPlayerHorizontalMovement>();
    auto& v = bird.addComponent<FPlayerVerticalMovement>();
    bird.addComponent<AchievementManager>();
    auto& menu = bird.addComponent<InGameGUIManager>();
    auto& light = bird.addComponent<FLightChanger>();

    std::vector<ObjectTemplate*> segments;
    int n = 1;
    for (float gap : kGapCentres) {
        ObjectTemplate& t = w.addTemplate({"Segment" + std::to_string(n++), glm::vec3(0.f), {1, 0, 0, 0}, glm::vec3(1.f),
                                           [&w, gap, mover = &h](SceneObject& root) { buildSegment(w, root, gap, mover); }});
        segments.push_back(&t);
    }

    SceneObject& playerLights = w.create("PlayerLights", &bird);
    playerLights.setLocalPosition({0.6f, 0.8f, -1.2f});
    playerLights.addComponent<Light>(LightType::Point, Colour(1.f, 0.85f, 0.6f, 1.f), 2.5f, 9.f);

    SceneObject& particles = w.create("Particles", &bird);
    particles.setLocalPosition({-0.5f, 0.f, 0.f});
    particles.setLocalEulerAngles({0.f, 0.f, 90.f});
    auto& sparks = particles.addComponent<ParticleSystem>();
    sparks.emissionRate = 30.f;
    sparks.lifetime = 0.8f;
    sparks.startSpeed = 1.5f;
    sparks.startColour = {1.f, 0.9f, 0.5f, 1.f};
    sparks.endColour = {1.f, 0.5f, 0.2f, 0.f};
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
    (void)crash;
    SceneObject& cheeps = w.create("Cheeps");
    auto& cheep = cheeps.addComponent<PlayCheep>();
    cheep.pio1 = &sound(w, &cheeps, "Cheep1", kClipChirp1, 0.7f);
    cheep.pio2 = &sound(w, &cheeps, "Cheep2", kClipChirp2, 0.7f);
    cheep.pio3 = &sound(w, &cheeps, "Cheep3", kClipChirp3, 0.7f);

    // Camera, with the flight music and the lit background that travels with it.
    SceneObject& camObj = w.create("MainCamera");
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = kFieldOfView;
    cam.backgroundColour = {0.03f, 0.04f, 0.09f, 1.f};
    cam.farClip = 300.f;
    auto& follow = camObj.addComponent<FMainCameraFollower>();
    follow.player = &bird;
    follow.zPosition = kCameraDepth;
    follow.noZoomOffset = kCameraAhead;
    follow.lightOffset = kCameraAhead;
    follow.darkOffset = 1.f;
    follow.lightField = kFieldOfView;
    follow.darkField = 55.f;
    follow.lerpSmooth = 3.f;
    auto& music = camObj.addComponent<AudioSource>();
    music.clip = kClipFlightMusic;
    music.loop = true;
    music.volume = 0.5f;
    music.playOnAwake = sounds;

    SceneObject& background = w.create("Background", &camObj);
    background.setLocalPosition({0.f, 8.f, 70.f});
    background.addComponent<MeshRenderer>(Mesh::box({260.f, 120.f, 1.f}),
                                          mat("Sky", {0.45f, 0.70f, 0.95f, 1.f}, {0.25f, 0.40f, 0.60f, 0.f}));
    part(w, background, "Hills", Mesh::sphere(40.f, 10, 6), mat("Hills", {0.35f, 0.6f, 0.3f, 1.f}, {0.05f, 0.1f, 0.05f, 0.f}),
         {-20.f, -60.f, -2.f}, {0, 0, 0}, {2.f, 1.f, 0.1f});
    part(w, background, "Sun", Mesh::sphere(6.f, 12, 8), mat("Sun", {1.f, 0.95f, 0.6f, 1.f}, {0.9f, 0.8f, 0.4f, 0.f}),
         {50.f, 30.f, -2.f});
    background.setActive(false);

    // On-screen texts and the battery.
    TextOverlay& distance = text(w, "DistanceText", {0.5f, 0.96f, 0.f}, shortSide / 9, Alignment::UpperCenter, "0");
    distance.color = {1.f, 1.f, 1.f, 1.f};
    TextOverlay& energyText = text(w, "EnergyText", {0.03f, 0.975f, 0.f}, shortSide / 28, Alignment::UpperLeft, "");
    energyText.color = {1.f, 0.95f, 0.7f, 1.f};

    SceneObject& battery = w.create("Battery");
    battery.setPosition({0.97f, 0.975f, 0.f});
    const int bw = shortSide / 6, bh = shortSide / 14;
    auto& body = battery.addComponent<ImageOverlay>();
    body.image = Image::roundedRect("BatteryBody", bw, bh, bh / 5.f, {1, 1, 1, 1}, 3.f, {0.1f, 0.1f, 0.1f, 1.f});
    body.pivot = {1.f, 1.f};
    auto& gauge = battery.addComponent<GUIEnergyManager>();
    ImageOverlay** bars[] = {&gauge.bb1, &gauge.bb2, &gauge.bb3, &gauge.bb4, &gauge.bb5};
    const float W = static_cast<float>(engine.platform().screenWidth());
    const float Hs = static_cast<float>(engine.platform().screenHeight());
    const float barW = static_cast<float>(bw) / 6.f;
    for (int k = 0; k < 5; ++k) {
        SceneObject& bar = w.create("BatteryBar" + std::to_string(k + 1), &battery);
        // Left to right inside the battery, in screen units.
        const float left = -static_cast<float>(bw) + barW * 0.5f + static_cast<float>(k) * barW * 1.1f;
        bar.setLocalPosition({left / W, -static_cast<float>(bh) * 0.2f / Hs, -1.f});
        auto& img = bar.addComponent<ImageOverlay>();
        img.image = Image::solid("BatteryBar", static_cast<int>(barW), bh * 6 / 10, {0.15f, 0.15f, 0.15f, 1.f});
        img.pivot = {0.f, 1.f};
        *bars[k] = &img;
    }

    // The achievement pop-up: a panel with a title and a description under the tube counter. It is
    // placed in view; it leaves the screen on its third frame and the in-game menu brings it down.
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    const float titleLine = Font::get(FontFace::Bold).lineHeight(static_cast<float>(achievementTitleFontSize(sw)));
    const float descLine = Font::get(FontFace::Regular).lineHeight(static_cast<float>(achievementDescriptionFontSize(sw)));
    const float pad = titleLine * 0.4f;
    const float counterLine = Font::get(FontFace::Regular).lineHeight(static_cast<float>(shortSide / 9));
    SceneObject& popup = w.create("AchievementGUI");
    popup.setPosition({0.5f, 0.96f - (counterLine + pad * 2.f) / static_cast<float>(sh), 2.f});
    auto& panel = popup.addComponent<ImageOverlay>();
    const int panelW = sw * 9 / 10, panelH = static_cast<int>(titleLine + descLine + pad * 3.f);
    panel.image = achievementPanelImage(panelW, panelH);
    panel.pivot = {0.5f, 1.f};
    panel.pixelInset = {0.f, pad, static_cast<float>(panelW), static_cast<float>(panelH)};
    popup.addComponent<HideAchievementOn3Frame>();
    TextOverlay& title = text(w, "AchievementTitleText", {0.f, 0.f, 0.f}, achievementTitleFontSize(sw), Alignment::UpperCenter, "");
    title.object().setParent(&popup);
    title.object().setLocalPosition({0.f, 0.f, 1.f});
    title.font = FontFace::Bold;
    title.color = {1.f, 0.85f, 0.25f, 1.f};
    title.object().addComponent<InGameGUIStyleAdjuster>();
    TextOverlay& desc = text(w, "AchievementDescriptionText", {0.f, 0.f, 0.f}, achievementDescriptionFontSize(sw), Alignment::UpperCenter, "");
    desc.object().setParent(&popup);
    desc.object().setLocalPosition({0.f, 0.f, 1.f});
    desc.pixelInset = {0.f, -(titleLine + pad * 0.5f), 0.f, 0.f};
    desc.object().addComponent<InGameGUIStyleAdjuster>();

    // The pause broadcaster, with what it pauses.
    SceneObject& status = w.create("InGameStatus");
    auto& st = status.addComponent<InGameStatus>();
    st.objetos = {&bird, &particles, &blood};
    SceneObject& play = w.create("PlayTexture", &status);
    auto& playImg = play.addComponent<ImageOverlay>();
    playImg.image = Image::disc("Play", 64, {1, 1, 1, 0.8f});
    play.setActive(false);
    st.playTexture = &playImg;

    // Tuning of the run.
    h.godMode = false;
    h.velocity = kStartSpeed;
    h.acceleration = kAcceleration;
    h.sounds = &crash.object();
    h.blood = &blood;
    h.templateList = segments;
    h.levelBuild = false;
    h.startLevel = &startTpl;
    h.levelCreationDistance = kLookAhead;
    h.distanceText = &distance;
    h.powerUp = &powerUpTpl;
    h.powerUpProbability = 0.25f;
    h.puEnergyIncrease = 100;
    h.sideCamera = &cheeps;

    v.jumpVelocity = kJumpVelocity;
    v.sideCamera = &cheeps;
    v.rotationMultiplier = 5.f;
    v.angleSmooth = 8.f;

    light.playerLights = &playerLights;
    light.sceneryLights = &scenery;
    light.sounds = &crash.object();
    light.background = &background;
    light.particles = &particles;
    light.energyGUI = &energyText.object();
    light.bateryGUI = &battery;
    light.lightIntensity = 1.1f;
    light.lerpOn = 4.f;
    light.lerpOff = 2.f;
    light.lightEnergy = 1000.f;
    light.EnergyDecreaseFactor = 60.f;

    // The menus draw with the skins the start menu sized (sized here when this scene comes first).
    const WindowProportions proportions = inGameWindowProportions(sw, sh);
    menu.menuBoxWidthProportion = proportions.width;
    menu.menuBoxHeightProportion = proportions.height;
    const InGameSkins menuSkins = prepareInGameSkins(engine.gui(), sw, sh);
    menu.InGameMenuSkin = menuSkins.menu;
    menu.InGameMenuTitleSkin = menuSkins.title;
    menu.InGameMenuTryAgainSkin = menuSkins.tryAgain;
    menu.timeToShowAchievement = 3.f;
    menu.drawStar = Image::star("Star", 100, {1.f, 0.85f, 0.2f, 1.f});
    menu.achievementGUI = &popup;
    menu.mainCamera = &cam;
    menu.inGameStatusObject = &status;
}

}  // namespace vollary
