#include "game/scenes/prototype_scene.h"

#include <algorithm>
#include <string>
#include <vector>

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
#include "game/bird/level_end_position.h"
#include "game/prototype/light_changer.h"
#include "game/prototype/main_camera_follower.h"
#include "game/prototype/player_horizontal_movement.h"
#include "game/prototype/player_vertical_movement.h"
#include "game/prototype/utilities.h"
#include "game/scenes/flight_scene_kit.h"
#include "game/shell/settings_keys.h"

namespace vollary {
namespace {

// Levels 0 to 4: the bird's height is its level.
constexpr int kLowestLevel = 0;
constexpr int kHighestLevel = 4;
constexpr float kGroundTop = -0.8f;
constexpr float kCeiling = 5.f;
// Segments follow each other every kSegmentWidth. A segment ends (for the stream) where its first
// piece, a short lane tile at its start, ends; the template's x carries it on to the next one. So
// the stream, which looks 10 ahead of that end, always has the next ground in place before the
// camera sees this one's edge.
constexpr float kSegmentWidth = 16.f;
constexpr float kLaneWidth = 4.f;
constexpr float kTemplateX = kSegmentWidth - kLaneWidth;
constexpr float kGateLocalX = 6.f;
constexpr float kGateWidth = 1.2f;
constexpr float kSpeed = 3.2f;
// One background tile is 20 units wide: a plane 10 wide scaled by 2.
constexpr float kTileScale = 2.f;

Material moss() { return material("Moss", {0.22f, 0.42f, 0.30f, 1.f}, {0.02f, 0.05f, 0.03f, 0.f}); }

// The colour of a level as the dark light shows it.
Colour levelColour(int level) {
    const float share = static_cast<float>(level) / static_cast<float>(kHighestLevel - kLowestLevel);
    return Colour(hsvToRgb({share * 264.f / 360.f, 0.85f, 1.f}), 1.f);
}

// A segment: the lane tile first (its box decides where the segment ends), the ground, then a gate
// whose opening spans the two levels from `gapLevel` up.
void buildSegment(World& w, SceneObject& root, int gapLevel) {
    root.addComponent<LevelEndPosition>();
    meshPart(w, root, "Lane", Mesh::box({kLaneWidth, 0.04f, 1.2f}),
             material("Lane", {0.62f, 0.80f, 0.48f, 1.f}, {0.05f, 0.08f, 0.04f, 0.f}),
             {kLaneWidth * 0.5f - kSegmentWidth * 0.5f, kGroundTop + 0.02f, 0.f});
    const float depth = 1.5f;
    solidBlock(w, root, "Ground", {kSegmentWidth, depth, 6.f}, {0.f, kGroundTop - depth * 0.5f, 0.f}, moss());
    const Material stone = material("GateStone", {0.55f, 0.42f, 0.72f, 1.f}, {0.10f, 0.06f, 0.16f, 0.f});
    const float low = static_cast<float>(gapLevel) - 0.5f, high = static_cast<float>(gapLevel) + 1.5f;
    if (low > kGroundTop)
        solidBlock(w, root, "GateLow", {kGateWidth, low - kGroundTop, 2.f},
                   {kGateLocalX, (kGroundTop + low) * 0.5f, 0.f}, stone);
    if (high < kCeiling)
        solidBlock(w, root, "GateHigh", {kGateWidth, kCeiling - high, 2.f},
                   {kGateLocalX, (high + kCeiling) * 0.5f, 0.f}, stone);
    // Glowing rims mark the opening, so it can be found in the dark too.
    const Material rim = material("GateRim", {1.f, 0.9f, 0.6f, 1.f}, {0.9f, 0.75f, 0.4f, 0.f});
    meshPart(w, root, "RimLow", Mesh::box({kGateWidth + 0.2f, 0.12f, 2.1f}), rim, {kGateLocalX, low, 0.f});
    meshPart(w, root, "RimHigh", Mesh::box({kGateWidth + 0.2f, 0.12f, 2.1f}), rim, {kGateLocalX, high, 0.f});
    SceneObject& ceiling = w.create("Ceiling", &root);
    ceiling.setLocalPosition({0.f, kCeiling + 0.5f, 0.f});
    ceiling.addComponent<BoxCollider>().size = {kSegmentWidth, 1.f, 6.f};
}

// One tile of the background: dusk sky over a row of hills, repeating seamlessly along x.
TextureHandle backgroundTile() {
    auto t = std::make_shared<Texture>();
    t->name = "PrototypeBackgroundTile";
    t->width = 256;
    t->height = 256;
    t->rgba.resize(static_cast<size_t>(t->width * t->height * 4));
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(t->width);
            // The box's faces map the texture's first row to their bottom edge: v is 0 at the top of the face.
            const float v = 1.f - static_cast<float>(y) / static_cast<float>(t->height);
            const float hill = 0.56f - 0.08f * std::sin(u * 6.2831853f) - 0.05f * std::sin(u * 18.849556f);
            glm::vec3 c = glm::mix(glm::vec3(0.30f, 0.52f, 0.86f), glm::vec3(0.98f, 0.76f, 0.52f), v);
            if (v > hill)
                c = glm::mix(glm::vec3(0.28f, 0.50f, 0.32f), glm::vec3(0.16f, 0.32f, 0.22f), (v - hill) / (1.f - hill));
            // A sun at the tile's middle, one a tile: the eye counts the tiles by it.
            const float du = u - 0.5f, dv = v - 0.3f;
            if (du * du + dv * dv * 2.25f < 0.0025f) c = glm::vec3(1.f, 0.95f, 0.7f);
            uint8_t* px = &t->rgba[static_cast<size_t>((y * t->width + x) * 4)];
            px[0] = static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f);
            px[1] = static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f);
            px[2] = static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f);
            px[3] = 255;
        }
    return t;
}

TextOverlay& text(World& w, std::string name, glm::vec3 at, int size, Alignment anchor, std::string value, Colour c) {
    TextOverlay& t = screenText(w, std::move(name), at, size, anchor, std::move(value));
    t.color = c;
    return t;
}

}  // namespace

void buildPrototypeScene(Engine& engine) {
    World& w = engine.world();
    const bool soundsOn = engine.settings().getInt(keys::SoundsOn, 1) != 0;
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    const int shortSide = std::min(sw, sh);

    addSceneServices(engine);

    // Night by default; the scenery light brings the day while the lights are on.
    auto& env = w.create("Environment").addComponent<Environment>();
    env.sky = false;
    env.ambientSky = {0.16f, 0.18f, 0.28f, 1.f};
    env.ambientGround = {0.06f, 0.05f, 0.07f, 1.f};
    env.ambientIntensity = 0.7f;
    env.fogColour = {0.03f, 0.03f, 0.08f, 1.f};
    env.fogStart = 25.f;
    env.fogEnd = 70.f;

    SceneObject& scenery = w.create("SceneryLights");
    scenery.setEulerAngles({35.f, -25.f, 0.f});
    scenery.addComponent<Light>(LightType::Directional, Colour(1.f, 0.96f, 0.88f, 1.f), 1.15f);

    std::vector<ObjectTemplate*> segments;
    for (int gap = kLowestLevel; gap < kHighestLevel; ++gap)
        segments.push_back(&w.addTemplate({"Gate" + std::to_string(gap),
                                           {kTemplateX, 0.f, 0.f},
                                           {1, 0, 0, 0},
                                           glm::vec3(1.f),
                                           [&w, gap](SceneObject& root) { buildSegment(w, root, gap); }}));

    // The ground under the start and behind it; the first streamed segment stands just ahead.
    SceneObject& startGround = w.create("StartGround");
    solidBlock(w, startGround, "Ground", {40.f, 1.5f, 6.f},
               {kTemplateX - kSegmentWidth * 0.5f - 20.f, kGroundTop - 0.75f, 0.f}, moss());

    // The bird.
    SceneObject& bird = createBird(w, {0.f, 2.f, 0.f}, 0.35f);
    // The body serves the contacts only: the levels, not gravity, decide the height.
    auto& body = *bird.getComponent<RigidBody>();
    body.useGravity = false;
    body.isKinematic = true;
    auto& h = bird.addComponent<PlayerHorizontalMovement>();
    auto& v = bird.addComponent<PlayerVerticalMovement>();
    auto& lights = bird.addComponent<LightChanger>();

    // The bird's own light, the dark light: its colour shows the level. Off while lit.
    SceneObject& playerLights = w.create("PlayerLights", &bird);
    playerLights.setLocalPosition({0.4f, 0.6f, -1.2f});
    playerLights.addComponent<Light>(LightType::Point, levelColour(2), 3.2f, 9.f);
    playerLights.setActive(false);

    SceneObject& particles = w.create("Particles", &bird);
    particles.setLocalPosition({-0.3f, 0.f, 0.f});
    particles.setLocalEulerAngles({0.f, 0.f, 100.f});
    auto& fireflies = particles.addComponent<ParticleSystem>();
    fireflies.emissionRate = 18.f;
    fireflies.lifetime = 1.4f;
    fireflies.startSpeed = 1.2f;
    fireflies.spreadAngle = 50.f;
    fireflies.startColour = {0.8f, 1.f, 0.6f, 1.f};
    fireflies.endColour = {0.4f, 0.9f, 0.5f, 0.f};
    fireflies.startSize = 0.12f;
    particles.setActive(false);

    // The parallax background: one tile to start with, growing by a tile ahead of the bird while lit.
    SceneObject& background = w.create("Background");
    // Just behind the ground, so the stretch it covers ahead of the bird fills the view.
    background.setPosition({-2.f, 3.f, 3.5f});
    background.setLocalScale({kTileScale, 3.f, 1.f});
    Material tiles = material("BackgroundTiles", {1.f, 1.f, 1.f, 1.f});
    tiles.texture = backgroundTile();
    tiles.unlit = true;
    background.addComponent<MeshRenderer>(Mesh::box({10.f, 10.f, 0.1f}), tiles);
    background.addComponent<BoxCollider>().size = {10.f, 10.f, 0.1f};
    w.create("RightEnd", &background).setLocalPosition({5.f, 0.f, 0.f});

    // Markers of the highest and lowest level beside the bird; they go when the lights first go out.
    SceneObject& markers = w.create("LevelMarkers");
    markers.setPosition({2.f, 0.f, 0.f});
    markers.addComponent<PlayerXFollower>().player = &bird;
    const Material glow = material("MarkerGlow", {0.7f, 0.9f, 1.f, 1.f}, {0.5f, 0.7f, 0.9f, 0.f});
    SceneObject& top = meshPart(w, markers, "TopSphere", Mesh::sphere(0.14f, 8, 6), glow,
                                {0.f, static_cast<float>(kHighestLevel), 0.f});
    SceneObject& bottom = meshPart(w, markers, "BottomSphere", Mesh::sphere(0.14f, 8, 6), glow,
                                   {0.f, static_cast<float>(kLowestLevel), 0.f});

    // Guides at every level for whoever lays out the gates; switched off when the scene starts.
    SceneObject& guides = w.create("LevelGuides");
    guides.addComponent<DeactivateAtStart>();
    for (int level = kLowestLevel; level <= kHighestLevel; ++level)
        meshPart(w, guides, "Level" + std::to_string(level), Mesh::box({60.f, 0.02f, 0.02f}),
                 material("Guide", {1.f, 1.f, 1.f, 0.4f}), {20.f, static_cast<float>(level), 0.f});

    AudioSource& crash = soundObject(w, nullptr, "Sounds", kClipCrash, 0.9f);
    AudioSource& click = soundObject(w, nullptr, "SwitchSound", kClipChirp2, 0.6f);

    // The camera, in the zoom mode: it closes in on the bird in the dark.
    SceneObject& camObj = w.create("MainCamera");
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 60.f;
    cam.backgroundColour = {0.02f, 0.02f, 0.06f, 1.f};
    cam.farClip = 200.f;
    auto& follow = camObj.addComponent<MainCameraFollower>();
    follow.player = &bird;
    follow.noZoomOffset = 2.5f;
    follow.lightOffset = 2.5f;
    follow.darkOffset = 1.5f;
    follow.lightField = 60.f;
    follow.darkField = 42.f;
    follow.lerpSmooth = 2.5f;
    follow.zoomMode = true;
    camObj.addComponent<HiResScreenShots>().superSize = 2;
    auto& music = camObj.addComponent<AudioSource>();
    music.clip = kClipFlightMusic;
    music.loop = true;
    music.music = true;
    music.volume = 0.45f;
    music.playOnAwake = soundsOn;

    // The title card across the top, kept to the middle half of a landscape screen.
    SceneObject& card = w.create("TitleCard");
    card.setPosition({0.f, 0.9f, 1.f});
    auto& cardImage = card.addComponent<ImageOverlay>();
    cardImage.image = Image::roundedRect("TitleCard", 256, 48, 16.f, {0.05f, 0.05f, 0.12f, 0.7f});
    cardImage.screenSize = {1.f, 0.08f};
    card.addComponent<AdventureTextureSizeAdjuster>();
    TextOverlay& title = text(w, "TitleText", {0.5f, 0.94f, 2.f}, shortSide / 22, Alignment::MiddleCenter,
                              "Vollary - the early flight", {1.f, 0.92f, 0.7f, 1.f});
    title.font = FontFace::Bold;

    // How to play, and the input readouts in the lower left corner.
    const Colour readout{0.85f, 0.9f, 1.f, 0.9f};
    const int small = std::max(12, shortSide / 40);
    TextOverlay& aid = text(w, "ControlAid", {0.5f, 0.03f, 1.f}, std::max(14, shortSide / 30), Alignment::LowerCenter,
                            "Up / Down: change level     Space: lights on / off", {1.f, 1.f, 1.f, 0.95f});
    w.create("ControlAidManager").addComponent<ControlAidManager>().aid = &aid.object();
    TextOverlay& fingers =
        text(w, "FingersText", {0.01f, 0.22f, 1.f}, small, Alignment::LowerLeft, "Fingers 0", readout);
    fingers.object().addComponent<FTouchDemo>().fingersText = &fingers;
    text(w, "AxesText", {0.01f, 0.18f, 1.f}, small, Alignment::LowerLeft, "", readout)
        .object()
        .addComponent<AxesGuiController>();
    text(w, "LoadedText", {0.01f, 0.14f, 1.f}, small, Alignment::LowerLeft, "", readout)
        .object()
        .addComponent<LoadedTextScript>();

    // Tuning.
    h.godMode = false;
    h.velocity = kSpeed;
    h.sounds = &crash.object();
    h.backGround = &background;
    h.bgVelocityFactor = 0.5f;
    h.templateList = segments;
    h.levelBuild = false;

    v.energy = 2;
    v.energyMax = kHighestLevel;
    v.energyMin = kLowestLevel;
    v.randomHighLimit = 0.85f;
    v.randomLowLimit = 0.15f;
    v.darkLight = &playerLights;
    v.topSphere = &top;
    v.bottonSphere = &bottom;

    lights.playerLights = &playerLights;
    lights.sceneryLights = &scenery;
    lights.sounds = &click.object();
    lights.background = &background;
    lights.particles = &particles;
}

}  // namespace vollary
