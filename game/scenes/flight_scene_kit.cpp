/*
 * Builds the objects a flight scene is made of (bird, particle effects, sounds, camera, screen
 * texts, battery, pop-up, pause broadcaster) and hands back references or pointers for the scene
 * to wire and tune. Later pieces take earlier ones: the trail, crash effect and camera need the
 * bird, and the menus are wired last with the pop-up, camera and broadcaster. Display sizes derive
 * from the current screen, through helpers shared by creation and resizing so that both give the
 * same result. Two small layout components rerun that sizing when the screen changes, one for the
 * display and menus, one for the pop-up.
 */
#include "game/scenes/flight_scene_kit.h"

#include <algorithm>
#include <string_view>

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
#include "game/bird/play_cheep.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/flight/first_runs_hint.h"
#include "game/flight/gui_energy_manager.h"
#include "game/ingame_gui/in_game_gui_helpers.h"
#include "game/ingame_gui/in_game_menus.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/shell/player_preferences.h"
#include "game/scenes/skins.h"
#include "game/shell/in_game_status.h"
#include "game/shell/pause_resume_particles.h"
#include "game/shell/settings_keys.h"
#include "game/shell/update_pump.h"

namespace vollary {
namespace {

// Sizing by the shorter side gives the same result in both orientations: 1080 by 1920 and 1920 by
// 1080 both yield 1080.
int shortSide(Engine& engine) { return std::min(engine.platform().screenWidth(), engine.platform().screenHeight()); }

// A round little bird from a few low-poly pieces, facing +x.
void buildBirdBody(World& w, SceneObject& bird) {
    // The pieces are meshes without colliders, so changing their shape or size leaves the bird's
    // collision untouched. An emission colour gives the body, wings and eye white a faint glow of
    // their own.
    const Material body = material("BirdBody", {0.98f, 0.78f, 0.16f, 1.f}, {0.08f, 0.06f, 0.01f, 0.f});
    const Material wing = material("BirdWing", {0.95f, 0.55f, 0.12f, 1.f}, {0.06f, 0.03f, 0.f, 0.f});
    const Material beak = material("BirdBeak", {0.95f, 0.35f, 0.1f, 1.f});
    const Material eye = material("BirdEye", {0.05f, 0.05f, 0.08f, 1.f});
    const Material white = material("BirdEyeWhite", {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.1f, 0.1f, 0.f});
    meshPart(w, bird, "Body", Mesh::sphere(0.42f, 8, 6), body, {0, 0, 0}, {0, 0, 0}, {1.15f, 0.95f, 0.9f});
    meshPart(w, bird, "Belly", Mesh::sphere(0.3f, 8, 6), material("BirdBelly", {1.f, 0.93f, 0.7f, 1.f}),
             {0.12f, -0.12f, -0.12f});
    meshPart(w, bird, "Beak", Mesh::box({0.26f, 0.12f, 0.18f}), beak, {0.5f, -0.02f, 0}, {0, 0, -12.f});
    // Only the -z side gets an eye, so the bird is meant to be seen from there. The pupil must
    // reach further out than the white or it would vanish inside it: its centre at -0.36 less
    // radius 0.06 gives -0.42, against -0.27 less 0.12, which is -0.39.
    meshPart(w, bird, "EyeWhite", Mesh::sphere(0.12f, 6, 5), white, {0.28f, 0.16f, -0.27f});
    meshPart(w, bird, "Eye", Mesh::sphere(0.06f, 6, 4), eye, {0.33f, 0.17f, -0.36f});
    meshPart(w, bird, "WingNear", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, -0.42f}, {-25.f, 0, 10.f});
    meshPart(w, bird, "WingFar", Mesh::box({0.5f, 0.07f, 0.38f}), wing, {-0.05f, 0.08f, 0.42f}, {25.f, 0, 10.f});
    meshPart(w, bird, "Tail", Mesh::box({0.3f, 0.06f, 0.28f}), wing, {-0.5f, 0.1f, 0}, {0, 0, 25.f});
}

// Callers fill this by position, so the order of the three floats matters: {30, 0.8, 1.5} means 30
// particles a second, living 0.8 seconds, starting at speed 1.5. About 30 * 0.8 = 24 are then
// alive at once.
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
    // Sits on the same object as the particle system, so every effect made through this helper
    // gets its pause handling without the caller adding it.
    o.addComponent<PauseResumeParticles>();
    return p;
}

}  // namespace

// Emission defaults to zero in the declaration, so a material glows only where the caller passes a
// second colour.
Material material(std::string name, Colour c, Colour emission) {
    Material m(std::move(name), c);
    m.emission = emission;
    return m;
}

// Place, turn and scale are local to `parent`, so the part moves with it. No collider is added; a
// part that must be solid goes through solidBlock.
SceneObject& meshPart(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m, glm::vec3 local,
                      glm::vec3 euler, glm::vec3 scale) {
    SceneObject& o = w.create(std::move(name), &parent);
    o.setLocalPosition(local);
    o.setLocalEulerAngles(euler);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

// The mesh and the collider take their extent from the same `size`, and meshPart's default scale
// of 1 is kept, so what is seen and what is hit agree. Changing one of them alone would break
// that.
SceneObject& solidBlock(World& w, SceneObject& parent, std::string name, glm::vec3 size, glm::vec3 centre, Material m) {
    SceneObject& o = meshPart(w, parent, std::move(name), Mesh::box(size), std::move(m), centre);
    o.addComponent<BoxCollider>().size = size;
    return o;
}

// A null `parent` makes a root object. Looping and playOnAwake keep their defaults here, so a
// caller that wants either sets it on the returned source.
AudioSource& soundObject(World& w, SceneObject* parent, std::string name, const char* clip, float volume) {
    SceneObject& o = w.create(std::move(name), parent);
    auto& s = o.addComponent<AudioSource>();
    s.clip = clip;
    s.volume = volume;
    return s;
}

// `at` holds fractions of the screen measured from the bottom left, with z as the drawing depth: y
// 0.025 lies just above the bottom edge and 0.975 just below the top. Using the anchor as the
// alignment too makes the text grow away from the edge it is pinned to.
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

// The ranking connector is only ensured, since it outlives a scene, while the event manager is
// created anew at every call. Call this once per scene, or the scene gets a second manager.
void addSceneServices(Engine& engine) {
    ensureRankingConnector(engine);
    engine.world().create("MainThreadEventManager").addComponent<MainThreadEventManager>();
}

// The trigger sphere is the only collider added here, so `radius` sets the size of the hit area
// independently of how large the bird looks. Movement components are left to the scene.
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

// The object is a child of the bird, half a unit behind its centre, and so follows it. With
// reduced motion it still exists and is returned, merely emitting nothing, so callers can put it
// in the pause list without a special case. The end colour's alpha of 0 fades the sparks out.
SceneObject& createTrail(World& w, SceneObject& bird) {
    SceneObject& particles = w.create("Particles", &bird);
    particles.setLocalPosition({-0.5f, 0.f, 0.f});
    particles.setLocalEulerAngles({0.f, 0.f, 90.f});
    ParticleSystem& trail = addParticles(particles, {30.f, 0.8f, 1.5f, {1.f, 0.9f, 0.5f, 1.f}, {1.f, 0.5f, 0.2f, 0.f}});
    // With reduced motion the bird leaves no trail.
    if (reducedMotion(w.engine().settings())) trail.emissionRate = 0.f;
    return particles;
}

// Everything is set up before the object is switched off, so a crash only has to activate it. As a
// child of the bird it appears wherever the bird is at that moment. At 120 a second with a
// lifetime of 1, about 120 particles are alive at once.
SceneObject& createCrashEffect(World& w, SceneObject& bird) {
    SceneObject& blood = w.create("Blood", &bird);
    ParticleSystem& feathers =
        addParticles(blood, {120.f, 1.f, 3.f, {0.9f, 0.1f, 0.08f, 1.f}, {0.5f, 0.05f, 0.05f, 0.f}});
    feathers.spreadAngle = 80.f;
    feathers.gravity = 6.f;
    blood.setActive(false);
    return blood;
}

// The crash sound is handed back as its object, not its audio source. Each chirp has a source of
// its own below "Cheeps", and PlayCheep holds pointers to the three, so they must live as long as
// it does.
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

// Only the follower's target is set here; its other values keep their defaults until the scene
// tunes them. The music source shares the camera's object.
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
    music.music = true;
    music.volume = 0.5f;
    // A missing setting counts as on, so music plays on a first start. The setting is read once,
    // when the camera is built; a later change has to reach the source by another way.
    music.playOnAwake = engine.settings().getInt(keys::SoundsOn, 1) != 0;
    return c;
}

// Creation, resizing and the pop-up's layout all ask this function, which keeps them in step. A
// short side of 1080 gives 120.
int tubeCounterFontSize(Engine& engine) { return shortSide(engine) / 9; }

TextOverlay& createTubeCounter(Engine& engine) {
    // At the bottom centre: the game-over window leaves that strip free, so the count of the run
    // stays in view under its "Best Score".
    TextOverlay& t = screenText(engine.world(), "DistanceText", {0.5f, 0.025f, 0.f}, tubeCounterFontSize(engine),
                                Alignment::LowerCenter, "0");
    t.color = {1.f, 1.f, 1.f, 1.f};
    return t;
}

// One and a half times the energy text's size. Multiplying before dividing keeps the integer
// result close: a short side of 1080 gives 38, then 38 * 3 / 2 = 57.
TextOverlay& createReplayLabel(Engine& engine) {
    // At the bottom left, over the ground: the top row holds the energy text and the battery, the
    // bottom centre the tube counter.
    TextOverlay& t = screenText(engine.world(), "ReplayLabel", {0.03f, 0.025f, 0.f}, energyTextFontSize(engine) * 3 / 2,
                                Alignment::LowerLeft, "Replay");
    t.color = {1.f, 0.35f, 0.3f, 1.f};
    return t;
}

TextOverlay& createEnergyText(Engine& engine) {
    TextOverlay& t = screenText(engine.world(), "EnergyText", {0.03f, 0.975f, 0.f}, energyTextFontSize(engine),
                                Alignment::UpperLeft, "");
    t.color = {1.f, 0.95f, 0.7f, 1.f};
    return t;
}

namespace {

// A twentieth of the short side, smaller where the hint's widest line would not fit across the screen
// (a desktop's longer wording in a narrow window).
int hintFontSize(Engine& engine, std::string_view text) {
    // Measured in the bold face, which createFirstRunsHint also sets on the text; with another
    // face the fit would no longer hold.
    const int size = std::max(kMinHudFontSize, shortSide(engine) / 20);
    const float width = Font::get(FontFace::Bold).measure(text, static_cast<float>(size)).width;
    const float room = 0.92f * static_cast<float>(engine.platform().screenWidth());
    if (width <= room) return size;
    return std::max(kMinHudFontSize, static_cast<int>(static_cast<float>(size) * room / width));
}

// Battery sizes for a short side, in pixels: the body, its inner margin, the gap between cells and
// one cell. The five cells fill the body's inside exactly.
struct BatteryGeometry {
    int bodyW, bodyH, inner, gap, cellW, cellH, frame;
};

// For a short side of 1080 the body is 180 by 77, the margin 11, the gap 4 and the frame 6; a cell
// is (180 - 22 - 16) / 5 = 28 wide and 77 - 22 = 55 high. Integer division can leave up to 4
// pixels over at the right end, here 2. The minimums keep a tiny screen drawable: a side of 100
// gives a 30 by 12 body with cells of 4 by 8.
BatteryGeometry batteryGeometry(int side) {
    BatteryGeometry g{};
    g.bodyW = std::max(30, side / 6);
    g.bodyH = std::max(12, side / 14);
    g.inner = std::max(2, g.bodyH / 7);
    g.gap = std::max(1, g.bodyW / 45);
    g.cellW = (g.bodyW - 2 * g.inner - 4 * g.gap) / 5;
    g.cellH = g.bodyH - 2 * g.inner;
    g.frame = std::max(2, g.bodyH / 12);
    return g;
}

// Places the battery's parts around its position (the body's top-right corner), back to front: a
// dark halo that shows on a bright sky, a light frame that shows on a dark one, with the terminal,
// the tinted body, the dim cell slots and the cells that light.
void layoutBattery(Engine& engine, GUIEnergyManager& gauge) {
    SceneObject& battery = gauge.object();
    const BatteryGeometry g = batteryGeometry(shortSide(engine));
    const float bw = static_cast<float>(g.bodyW), bh = static_cast<float>(g.bodyH);
    // In each pixelInset the first two values shift the image from the battery's position, right
    // and up being positive, and the last two are its size. The pivot names the image's own point
    // that lands there, so {1, 1} hangs the body left of and below its top-right corner.
    if (auto* body = battery.getComponent<ImageOverlay>()) {
        body->image = Image::roundedRect("BatteryBody", g.bodyW, g.bodyH, bh / 5.f, {1, 1, 1, 1});
        body->pixelInset = {0.f, 0.f, bw, bh};
        body->pivot = {1.f, 1.f};
    }
    // Parts are looked up by the names createBattery gave them, and a missing one yields null and
    // is skipped. Renaming a part in one place only would therefore leave it without image or
    // size, and without any error.
    auto part = [&](const char* name) -> ImageOverlay* {
        SceneObject* o = battery.find(name);
        return o ? o->getComponent<ImageOverlay>() : nullptr;
    };
    // The halo reaches two frame widths beyond the body on each side and the frame one, so a dark
    // rim one frame width wide stays visible around the light frame.
    const float halo = static_cast<float>(g.frame * 2);
    if (ImageOverlay* h = part("BatteryHalo")) {
        h->image =
            Image::roundedRect("BatteryHalo", g.bodyW + g.frame * 4, g.bodyH + g.frame * 4, bh / 4.f, {0, 0, 0, 0.55f});
        h->pixelInset = {halo, halo, bw + halo * 2.f, bh + halo * 2.f};
        h->pivot = {1.f, 1.f};
    }
    if (ImageOverlay* f = part("BatteryFrame")) {
        f->image = Image::roundedRect("BatteryFrame", g.bodyW + g.frame * 2, g.bodyH + g.frame * 2, bh / 4.f,
                                      {0.95f, 0.97f, 1.f, 1.f});
        f->pixelInset = {static_cast<float>(g.frame), static_cast<float>(g.frame), bw + static_cast<float>(g.frame * 2),
                         bh + static_cast<float>(g.frame * 2)};
        f->pivot = {1.f, 1.f};
    }
    if (ImageOverlay* t = part("BatteryTerminal")) {
        // The terminal is shifted right by the frame plus its own width, so its left edge touches
        // the frame's outer edge. The downward shift of half the height difference centres it on
        // the body.
        const int tw = std::max(3, g.bodyH / 6), th = std::max(4, g.bodyH * 2 / 5);
        t->image =
            Image::roundedRect("BatteryTerminal", tw, th, static_cast<float>(tw) / 3.f, {0.95f, 0.97f, 1.f, 1.f});
        t->pixelInset = {static_cast<float>(g.frame + tw), -(bh - static_cast<float>(th)) / 2.f, static_cast<float>(tw),
                         static_cast<float>(th)};
        t->pivot = {1.f, 1.f};
    }
    // Cells run left to right with their top-left corner as pivot. For the 180 wide body the first
    // starts at -180 + 11 = -169 and the fifth at -169 + 4 * 32 = -41, ending at -13, within the
    // margin at -11. Slot and cell share one inset, so a lit cell covers its slot exactly.
    for (int k = 0; k < 5; ++k) {
        // From the body's left edge, inside its margin.
        const float left = -bw + static_cast<float>(g.inner + k * (g.cellW + g.gap));
        const glm::vec4 inset{left, -static_cast<float>(g.inner), static_cast<float>(g.cellW),
                              static_cast<float>(g.cellH)};
        if (ImageOverlay* slot = part(("BatterySlot" + std::to_string(k + 1)).c_str())) {
            slot->image = Image::roundedRect("BatterySlot", g.cellW, g.cellH, static_cast<float>(g.cellW) / 6.f,
                                             {0.5f, 0.5f, 0.55f, 0.45f});
            slot->pixelInset = inset;
            slot->pivot = {0.f, 1.f};
        }
        if (ImageOverlay* cell = part(("BatteryBar" + std::to_string(k + 1)).c_str())) {
            cell->image = Image::roundedRect("BatteryBar", g.cellW, g.cellH, static_cast<float>(g.cellW) / 6.f,
                                             {1.f, 1.f, 0.96f, 1.f}, 1.f, {0.f, 0.f, 0.f, 0.45f});
            cell->pixelInset = inset;
            cell->pivot = {0.f, 1.f};
        }
    }
}

// The texts, the battery and the in-game windows follow a resized screen: sized again as at start.
class FlightHudLayout : public Component, public HudParts {
public:
    // Each part may be null and is then skipped. The pointers are not owned, so the objects behind
    // them must remain as long as this component can receive a resize.
    void onScreenResized() override {
        Engine& e = engine();
        if (counter) counter->fontSize = tubeCounterFontSize(e);
        // The hint is measured again with its current text, because its size depends on the
        // wording as well as on the screen.
        if (hint) hint->fontSize = hintFontSize(e, hint->text);
        if (energyText) energyText->fontSize = energyTextFontSize(e);
        if (battery) layoutBattery(e, *battery);
        if (menus) {
            const int sw = e.platform().screenWidth(), sh = e.platform().screenHeight();
            const WindowProportions proportions = inGameWindowProportions(sw, sh);
            menus->menuBoxWidthProportion = proportions.width;
            menus->menuBoxHeightProportion = proportions.height;
            // The skins already held by the menus are resized in place rather than prepared again,
            // so the menus' pointers stay valid. The proportions come from the same function as in
            // wireInGameMenus.
            const InGameSkins skins{menus->InGameMenuSkin, menus->InGameMenuTitleSkin, menus->InGameMenuTryAgainSkin};
            sizeInGameSkins(skins, std::min(sw, sh));
            if (skins.menu) fitMenuSpacing(*skins.menu, std::min(sw, sh));
            fitInGameSpacing(skins, std::min(sw, sh));
        }
    }

    VOLLARY_COMPONENT(FlightHudLayout, counter, energyText, battery, menus, hint)
};

}  // namespace

// The division alone falls below the minimum of 16 once the short side is under 448 pixels; from
// there down the size stays fixed.
int energyTextFontSize(Engine& engine) { return std::max(kMinHudFontSize, shortSide(engine) / 28); }

// Creates the parts with their depths only; layoutBattery gives them images and sizes, both here
// and after a resize. Back to front the depths are halo -2, frame and terminal -1.5, unlit cells
// -1, body 0, slots 0.5 and lit cells 1.
GUIEnergyManager& createBattery(Engine& engine) {
    World& w = engine.world();
    SceneObject& battery = w.create("Battery");
    battery.setPosition({0.97f, 0.975f, 0.f});
    auto part = [&](const char* name, float depth) -> ImageOverlay& {
        SceneObject& o = w.create(name, &battery);
        o.setLocalPosition({0.f, 0.f, depth});
        return o.addComponent<ImageOverlay>();
    };
    part("BatteryHalo", -2.f);
    battery.addComponent<ImageOverlay>();
    auto& gauge = battery.addComponent<GUIEnergyManager>();
    // Unlit cells stay as dim slots over the body; a lit cell comes to depth 1 over its slot, an
    // unlit one goes to depth -1 behind the body.
    for (int k = 0; k < 5; ++k) part(("BatterySlot" + std::to_string(k + 1)).c_str(), 0.5f);
    // Addresses of the gauge's five pointers, so the loop can fill them in order: bb1 gets
    // "BatteryBar1", the leftmost cell, and bb5 the rightmost.
    ImageOverlay** bars[] = {&gauge.bb1, &gauge.bb2, &gauge.bb3, &gauge.bb4, &gauge.bb5};
    for (int k = 0; k < 5; ++k) *bars[k] = &part(("BatteryBar" + std::to_string(k + 1)).c_str(), -1.f);
    part("BatteryFrame", -1.5f);
    part("BatteryTerminal", -1.5f);
    // Has to come after the last part is created, since it finds them by name and passes over
    // those not there yet.
    layoutBattery(engine, gauge);
    return gauge;
}

TextOverlay& createFirstRunsHint(Engine& engine, ForwardMotion& bird) {
    // Between the bird and the counter, clear of the menus' windows.
    TextOverlay& t = screenText(engine.world(), "HintText", {0.5f, 0.3f, 1.f}, 12, Alignment::MiddleCenter, "");
    // The wording depends on the platform and the size on the wording, so the text is set first
    // and replaces the empty string and size 12 given above.
    t.text = FirstRunsHint::hintFor(engine.platform().kind());
    t.fontSize = hintFontSize(engine, t.text);
    t.alignment = Alignment::MiddleCenter;
    t.font = FontFace::Bold;
    // The hint starts both fully transparent and disabled; to be seen it must be enabled and its
    // alpha raised.
    t.color = {1.f, 1.f, 1.f, 0.f};
    t.setEnabled(false);
    auto& hint = t.object().addComponent<FirstRunsHint>();
    hint.bird = &bird;
    return t;
}

void followScreenSize(Engine& engine, const HudParts& hud) {
    auto& layout = engine.world().create("HudLayout").addComponent<FlightHudLayout>();
    // Copies just the HudParts base of the component, so a part added to that struct is carried
    // over without a change here. It still needs its own line in onScreenResized to be resized.
    static_cast<HudParts&>(layout) = hud;
}

namespace {

void layoutAchievementPopup(Engine& engine, SceneObject& popup) {
    const int sw = engine.platform().screenWidth(), sh = engine.platform().screenHeight();
    const float titleLine = Font::get(FontFace::Bold).lineHeight(static_cast<float>(achievementTitleFontSize(sw)));
    const float descLine =
        Font::get(FontFace::Regular).lineHeight(static_cast<float>(achievementDescriptionFontSize(sw)));
    // The padding follows the title's line height, so the spacing scales with the text.
    const float pad = titleLine * 0.4f;
    const float counterLine = Font::get(FontFace::Regular).lineHeight(static_cast<float>(tubeCounterFontSize(engine)));
    // Hidden, the pop-up waits one screen height above its place; it keeps that while resized.
    const float lift = popup.position().y > 1.f ? 1.f : 0.f;
    // In view, y stays below 1, so a value above 1 can only mean hidden. With a counter line of
    // 144, padding 16 and height 1000 the place is 0.96 - 0.176 = 0.784, or 1.784 while hidden.
    // Without the added 1, a resize would bring a hidden pop-up back into view.
    popup.setPosition({0.5f, 0.96f - (counterLine + pad * 2.f) / static_cast<float>(sh) + lift, popup.position().z});
    if (auto* panel = popup.getComponent<ImageOverlay>()) {
        // The three paddings are split as one above the title, half between the texts and one and
        // a half below. With lines of 40 and 30 and padding 16 the panel is 118 high: it starts 16
        // above the root, the description begins 48 below it and ends at 78, and 24 remain
        // underneath.
        const int panelW = sw * 9 / 10, panelH = static_cast<int>(titleLine + descLine + pad * 3.f);
        panel->image = achievementPanelImage(panelW, panelH);
        panel->pixelInset = {0.f, pad, static_cast<float>(panelW), static_cast<float>(panelH)};
    }
    if (SceneObject* d = popup.find("AchievementDescriptionText"))
        if (auto* desc = d->getComponent<TextOverlay>()) desc->pixelInset = {0.f, -(titleLine + pad * 0.5f), 0.f, 0.f};
}

// Sizes the pop-up's panel and places its texts again for a new screen size.
class AchievementPopupLayout : public Component {
public:
    void onScreenResized() override { layoutAchievementPopup(engine(), object()); }

    VOLLARY_COMPONENT(AchievementPopupLayout)
};

}  // namespace

SceneObject& createAchievementPopup(Engine& engine) {
    World& w = engine.world();
    const int sw = engine.platform().screenWidth();
    SceneObject& popup = w.create("AchievementGUI");
    // The y of 0 counts as in view for the layout below, which then puts the pop-up at its visible
    // place. A start above 1 would be taken as hidden.
    popup.setPosition({0.5f, 0.f, 2.f});
    auto& panel = popup.addComponent<ImageOverlay>();
    panel.pivot = {0.5f, 1.f};
    popup.addComponent<HideAchievementOn3Frame>();
    // The two texts, drawn over the panel.
    auto popupText = [&](const char* name, int size) -> TextOverlay& {
        TextOverlay& t = screenText(w, name, {0.f, 0.f, 0.f}, size, Alignment::UpperCenter, "");
        // screenText makes a root object, so it is attached to the pop-up first and its local
        // position set afterwards; that way the zero offset is relative to the pop-up. Depth 1
        // puts the text in front of the panel.
        t.object().setParent(&popup);
        t.object().setLocalPosition({0.f, 0.f, 1.f});
        return t;
    };
    TextOverlay& title = popupText("AchievementTitleText", achievementTitleFontSize(sw));
    title.font = FontFace::Bold;
    title.color = {1.f, 0.85f, 0.25f, 1.f};
    title.object().addComponent<InGameGUIStyleAdjuster>();
    TextOverlay& desc = popupText("AchievementDescriptionText", achievementDescriptionFontSize(sw));
    desc.object().addComponent<InGameGUIStyleAdjuster>();
    // Runs after the panel and the description exist, because it looks both up and skips what it
    // does not find.
    layoutAchievementPopup(engine, popup);
    // Its own layout follows the screen, so the panel grows and shrinks with its texts.
    popup.addComponent<AchievementPopupLayout>();
    return popup;
}

// `objetos` are the objects the pause is to reach, the bird and its two particle objects in the
// usual scene. The pointers are kept but not owned, so the objects must outlive the broadcaster.
InGameStatus& createPauseBroadcaster(World& w, std::vector<SceneObject*> objetos) {
    SceneObject& status = w.create("InGameStatus");
    auto& st = status.addComponent<InGameStatus>();
    st.objetos = std::move(objetos);
    SceneObject& play = w.create("PlayTexture", &status);
    auto& playImg = play.addComponent<ImageOverlay>();
    playImg.image = Image::disc("Play", 64, {1, 1, 1, 0.8f});
    // The image starts hidden, but the broadcaster keeps a pointer to it, so it can be reached
    // without a search while inactive.
    play.setActive(false);
    st.playTexture = &playImg;
    return st;
}

// Copies the wiring's pointers as they are, null where the caller left one out, so the pop-up,
// camera and broadcaster should be created before this call. Later screen changes reach the menus
// only if they are also passed to followScreenSize.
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
