#include "game/scenes/flight_scene_kit.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "engine/text/font.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/flight/gui_energy_manager.h"
#include "game/flight/play_cheep.h"
#include "game/ingame_gui/in_game_gui_helpers.h"
#include "game/ingame_gui/in_game_menus.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/scenes/skins.h"
#include "game/shell/in_game_status.h"
#include "game/shell/pause_resume_particles.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {

int shortSide(Engine& engine) {
    return std::min(engine.platform().screenWidth(), engine.platform().screenHeight());
}

// A round little bird from a few low-poly pieces, facing +x.
void buildBirdBody(World& w, SceneObject& bird) {
    const Material body = material("BirdBody", {0.98f, 0.78f, 0.16f, 1.f}, {0.08f, 0.06f, 0.01f, 0.f});
    const Material wing = material("BirdWing", {0.95f, 0.55f, 0.12f, 1.f}, {0.06f, 0.03f, 0.f, 0.f});
    const Material beak = material("BirdBeak", {0.95f, 0.35f, 0.1f, 1.f});
    const Material eye = material("BirdEye", {0.05f, 0.05f, 0.08f, 1.f});
    const Material white = material("BirdEyeWhite", {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.1f, 0.1f, 0.f});
    meshPart(w, bird, "Body", Mesh::sphere(0.42f, 8, 6), body, {0, 0, 0}, {0, 0, 0}, {1.15f, 0.95f, 0.9f});
    meshPart(w, bird, "Belly", Mesh::sphere(0.3f, 8, 6), material("BirdBelly", {1.f, 0.93f, 0.7f, 1.f}),
             {0.12f, -0.12f, -0.12f});
    meshPart(w, bird, "Beak", Mesh::box({0.26f, 0.12f, 0.18f}), beak, {0.5f, -0.02f, 0}, {0, 0, -12.f});
    meshPart(w, bird, "EyeWhite", Mesh::sphere(0.12f, 6, 5), white, {0.28f, 0.16f, -0.27f});
    meshPart(w, bird, "Eye", Mesh::sphere(0.06f, 6, 4), eye, {0.33f, 0.17f, -0.36f});
    meshPart(w, bird, "WingNear", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, -0.42f}, {-25.f, 0, 10.f});
    meshPart(w, bird, "WingFar", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, 0.42f}, {25.f, 0, 10.f});
    meshPart(w, bird, "Tail", Mesh::box({0.3f, 0.06f, 0.28f}), wing, {-0.5f, 0.1f, 0}, {0, 0, 25.f});
}

struct ParticleLook {
    float emissionRate, lifetime, startSpeed;
    Colour startColour, endColour;
};

// A particle system that the pause freezes.
ParticleSystem& addParticles(SceneObject& o, const ParticleLook& look) {
    auto& p = o.addComponent<ParticleSystem>();
    p.emissionRate = look.emissionRate;
    p.lifetime = look.lifetime;
    p.startSpeed = look.startSpeed;
    p.startColour = look.startColour;
    p.endColour = look.endColour;
    o.addComponent<PauseResumeParticles>();
    return p;
}

}  // namespace

Material material(std::string name, Colour c, Colour emission) {
    Material m(std::move(name), c);
    m.emission = emission;
    return m;
}

SceneObject& meshPart(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m, glm::vec3 local,
                      glm::vec3 euler, glm::vec3 scale) {
    SceneObject& o = w.create(std::move(name), &parent);
    o.setLocalPosition(local);
    o.setLocalEulerAngles(euler);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

SceneObject& solidBlock(World& w, SceneObject& parent, std::string name, glm::vec3 size, glm::vec3 centre, Material m) {
    SceneObject& o = meshPart(w, parent, std::move(name), Mesh::box(size), std::move(m), centre);
    o.addComponent<BoxCollider>().size = size;
    return o;
}

AudioSource& soundObject(World& w, SceneObject* parent, std::string name, const char* clip, float volume) {
    SceneObject& o = w.create(std::move(name), parent);
    auto& s = o.addComponent<AudioSource>();
    s.clip = clip;
    s.volume = volume;
    return s;
}

TextOverlay& screenText(World& w, std::string name, glm::vec3 at, int size, Alignment anchor, std::string value) {
    SceneObject& o = w.create(std::move(name));
    o.setPosition(at);
    auto& t = o.addComponent<TextOverlay>();
    t.text = std::move(value);
    t.fontSize = size;
    t.anchor = anchor;
    t.alignment = anchor;
    return t;
}

void addSceneServices(Engine& engine) {
    ensureRankingConnector(engine);
    engine.world().create("MainThreadEventManager").addComponent<MainThreadEventManager>();
}

SceneObject& createBird(World& w, glm::vec3 at, float radius) {
    SceneObject& bird = w.create("Bird");
    bird.setPosition(at);
    auto& rb = bird.addComponent<RigidBody>();
    rb.useGravity = true;
    auto& trigger = bird.addComponent<SphereCollider>();
    trigger.radius = radius;
    trigger.isTrigger = true;
    buildBirdBody(w, bird);
    return bird;
}

SceneObject& createTrail(World& w, SceneObject& bird) {
    SceneObject& particles = w.create("Particles", &bird);
    particles.setLocalPosition({-0.5f, 0.f, 0.f});
    particles.setLocalEulerAngles({0.f, 0.f, 90.f});
    addParticles(particles, {30.f, 0.8f, 1.5f, {1.f, 0.9f, 0.5f, 1.f}, {1.f, 0.5f, 0.2f, 0.f}});
    return particles;
}

SceneObject& createCrashEffect(World& w, SceneObject& bird) {
    SceneObject& blood = w.create("Blood", &bird);
    ParticleSystem& feathers = addParticles(blood, {120.f, 1.f, 3.f, {0.9f, 0.1f, 0.08f, 1.f}, {0.5f, 0.05f, 0.05f, 0.f}});
    feathers.spreadAngle = 80.f;
    feathers.gravity = 6.f;
    blood.setActive(false);
    return blood;
}

FlightSounds createFlightSounds(World& w) {
    FlightSounds fx;
    fx.crash = &soundObject(w, nullptr, "Sounds", kClipCrash, 0.9f).object();
    SceneObject& cheeps = w.create("Cheeps");
    auto& cheep = cheeps.addComponent<PlayCheep>();
    cheep.pio1 = &soundObject(w, &cheeps, "Cheep1", kClipChirp1, 0.7f);
    cheep.pio2 = &soundObject(w, &cheeps, "Cheep2", kClipChirp2, 0.7f);
    cheep.pio3 = &soundObject(w, &cheeps, "Cheep3", kClipChirp3, 0.7f);
    fx.cheeps = &cheeps;
    return fx;
}

FlightCamera createFlightCamera(Engine& engine, SceneObject& bird, float fieldOfView) {
    FlightCamera c;
    c.object = &engine.world().create("MainCamera");
    c.camera = &c.object->addComponent<Camera>();
    c.camera->fieldOfView = fieldOfView;
    c.camera->backgroundColour = {0.03f, 0.04f, 0.09f, 1.f};
    c.camera->farClip = 300.f;
    c.follower = &c.object->addComponent<FMainCameraFollower>();
    c.follower->player = &bird;
    auto& music = c.object->addComponent<AudioSource>();
    music.clip = kClipFlightMusic;
    music.loop = true;
    music.volume = 0.5f;
    music.playOnAwake = engine.settings().getInt(keys::SoundsOn, 1) != 0;
    return c;
}

int tubeCounterFontSize(Engine& engine) { return shortSide(engine) / 9; }

TextOverlay& createTubeCounter(Engine& engine) {
    TextOverlay& t = screenText(engine.world(), "DistanceText", {0.5f, 0.96f, 0.f}, tubeCounterFontSize(engine),
                                Alignment::UpperCenter, "0");
    t.color = {1.f, 1.f, 1.f, 1.f};
    return t;
}

TextOverlay& createEnergyText(Engine& engine) {
    TextOverlay& t = screenText(engine.world(), "EnergyText", {0.03f, 0.975f, 0.f}, shortSide(engine) / 28,
                                Alignment::UpperLeft, "");
    t.color = {1.f, 0.95f, 0.7f, 1.f};
    return t;
}

GUIEnergyManager& createBattery(Engine& engine) {
    World& w = engine.world();
    SceneObject& battery = w.create("Battery");
    battery.setPosition({0.97f, 0.975f, 0.f});
    const int side = shortSide(engine);
    const int bw = side / 6, bh = side / 14;
    auto& body = battery.addComponent<ImageOverlay>();
    body.image = Image::roundedRect("BatteryBody", bw, bh, bh / 5.f, {1, 1, 1, 1}, 3.f, {0.1f, 0.1f, 0.1f, 1.f});
    body.pivot = {1.f, 1.f};
    auto& gauge = battery.addComponent<GUIEnergyManager>();
    ImageOverlay** bars[] = {&gauge.bb1, &gauge.bb2, &gauge.bb3, &gauge.bb4, &gauge.bb5};
    const float W = static_cast<float>(engine.platform().screenWidth());
    const float H = static_cast<float>(engine.platform().screenHeight());
    const float barW = static_cast<float>(bw) / 6.f;
    for (int k = 0; k < 5; ++k) {
        SceneObject& bar = w.create("BatteryBar" + std::to_string(k + 1), &battery);
        // Left to right inside the battery, in screen units.
        const float left = -static_cast<float>(bw) + barW * 0.5f + static_cast<float>(k) * barW * 1.1f;
        bar.setLocalPosition({left / W, -static_cast<float>(bh) * 0.2f / H, -1.f});
        auto& img = bar.addComponent<ImageOverlay>();
        img.image = Image::solid("BatteryBar", static_cast<int>(barW), bh * 6 / 10, {0.15f, 0.15f, 0.15f, 1.f});
        img.pivot = {0.f, 1.f};
        *bars[k] = &img;
    }
    return gauge;
}

SceneObject& createAchievementPopup(Engine& engine) {
    World& w = engine.world();
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    const float titleLine = Font::get(FontFace::Bold).lineHeight(static_cast<float>(achievementTitleFontSize(sw)));
    const float descLine = Font::get(FontFace::Regular).lineHeight(static_cast<float>(achievementDescriptionFontSize(sw)));
    const float pad = titleLine * 0.4f;
    const float counterLine = Font::get(FontFace::Regular).lineHeight(static_cast<float>(tubeCounterFontSize(engine)));
    SceneObject& popup = w.create("AchievementGUI");
    popup.setPosition({0.5f, 0.96f - (counterLine + pad * 2.f) / static_cast<float>(sh), 2.f});
    auto& panel = popup.addComponent<ImageOverlay>();
    const int panelW = sw * 9 / 10, panelH = static_cast<int>(titleLine + descLine + pad * 3.f);
    panel.image = achievementPanelImage(panelW, panelH);
    panel.pivot = {0.5f, 1.f};
    panel.pixelInset = {0.f, pad, static_cast<float>(panelW), static_cast<float>(panelH)};
    popup.addComponent<HideAchievementOn3Frame>();
    // The two texts, drawn over the panel.
    auto popupText = [&](const char* name, int size) -> TextOverlay& {
        TextOverlay& t = screenText(w, name, {0.f, 0.f, 0.f}, size, Alignment::UpperCenter, "");
        t.object().setParent(&popup);
        t.object().setLocalPosition({0.f, 0.f, 1.f});
        return t;
    };
    TextOverlay& title = popupText("AchievementTitleText", achievementTitleFontSize(sw));
    title.font = FontFace::Bold;
    title.color = {1.f, 0.85f, 0.25f, 1.f};
    title.object().addComponent<InGameGUIStyleAdjuster>();
    TextOverlay& desc = popupText("AchievementDescriptionText", achievementDescriptionFontSize(sw));
    desc.pixelInset = {0.f, -(titleLine + pad * 0.5f), 0.f, 0.f};
    desc.object().addComponent<InGameGUIStyleAdjuster>();
    return popup;
}

InGameStatus& createPauseBroadcaster(World& w, std::vector<SceneObject*> objetos) {
    SceneObject& status = w.create("InGameStatus");
    auto& st = status.addComponent<InGameStatus>();
    st.objetos = std::move(objetos);
    SceneObject& play = w.create("PlayTexture", &status);
    auto& playImg = play.addComponent<ImageOverlay>();
    playImg.image = Image::disc("Play", 64, {1, 1, 1, 0.8f});
    play.setActive(false);
    st.playTexture = &playImg;
    return st;
}

void wireInGameMenus(Engine& engine, InGameMenus& menu, const MenuWiring& wiring) {
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    // The menus draw with the skins the start menu sized (sized here when this scene comes first).
    const WindowProportions proportions = inGameWindowProportions(sw, sh);
    menu.menuBoxWidthProportion = proportions.width;
    menu.menuBoxHeightProportion = proportions.height;
    const InGameSkins skins = prepareInGameSkins(engine.gui(), sw, sh);
    menu.InGameMenuSkin = skins.menu;
    menu.InGameMenuTitleSkin = skins.title;
    menu.InGameMenuTryAgainSkin = skins.tryAgain;
    menu.timeToShowAchievement = wiring.timeToShowAchievement;
    menu.drawStar = Image::star("Star", 100, {1.f, 0.85f, 0.2f, 1.f});
    menu.achievementGUI = wiring.popup;
    menu.mainCamera = wiring.camera;
    menu.inGameStatusObject = wiring.pauseBroadcaster;
}

}  // namespace vollary
