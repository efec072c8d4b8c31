#include "game/scenes/start_menu_scene.h"

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/gui/gui.h"
#include "engine/overlay/overlay.h"
#include "engine/platform/exact_math.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/flight/first_runs_hint.h"
#include "game/ranking/ranking_connector_object.h"
#include "game/scenes/about_links.h"
#include "game/scenes/skins.h"
#include "game/shell/game_config.h"
#include "game/shell/update_pump.h"
#include "game/start_menu/star_menu_ambience.h"
#include "game/start_menu/start_menu_gui_manager.h"

namespace vollary {
namespace {

const glm::vec4 kText{0.97f, 0.97f, 1.f, 1.f};
const glm::vec4 kTitle{1.f, 0.85f, 0.25f, 1.f};
const glm::vec4 kLink{0.55f, 0.82f, 1.f, 1.f};

// ---- Skins ----------------------------------------------------------------------------------

// The look of a start-menu skin is given once per process, when the skin is first made; the sizes
// come from the style pass every time the start menu starts.
GuiSkin& skin(Gui& gui, const char* name, void (*look)(GuiSkin&)) {
    const bool fresh = !gui.hasSkin(name);
    GuiSkin& s = gui.skin(name);
    if (fresh) look(s);
    return s;
}

// The launcher's and help screen's pictures stay visible: menu skins draw no window panel.
void menuLook(GuiSkin& s) { menuSkinLook(s); }

void titleLook(GuiSkin& s) {
    s.label.font = FontFace::Bold;
    s.label.alignment = Alignment::MiddleCenter;
    s.label.setTextColor(kTitle);
}

// Orange dark enough for the light caption to stand at 3:1 or better, hovered or not.
void backLook(GuiSkin& s) {
    menuLook(s);
    static const ImageHandle back =
        Image::roundedRect("BackButton", 48, 48, 14, {0.72f, 0.34f, 0.06f, 0.95f}, 3, {1.f, 0.93f, 0.8f, 1.f});
    static const ImageHandle backHover =
        Image::roundedRect("BackButtonHover", 48, 48, 14, {0.80f, 0.40f, 0.10f, 0.95f}, 3, {1.f, 1.f, 1.f, 1.f});
    s.button.normal.background = s.button.onNormal.background = back;
    s.button.hover.background = s.button.onHover.background = backHover;
    s.label.alignment = Alignment::MiddleCenter;
}

void aboutLook(GuiSkin& s) {
    s.label.alignment = Alignment::MiddleCenter;
    s.label.setTextColor(kText);
    // Links read as links: no button panel, a light blue caption.
    s.button.normal.background = s.button.hover.background = s.button.active.background = nullptr;
    s.button.onNormal.background = s.button.onHover.background = s.button.onActive.background = nullptr;
    s.button.alignment = Alignment::MiddleCenter;
    s.button.setTextColor(kLink);
    s.button.hover.textColor = kText;
    s.scrollView.normal.background = nullptr;
}

void aboutBoldLook(GuiSkin& s) {
    aboutLook(s);
    s.label.font = FontFace::Bold;
    s.label.setTextColor(kTitle);
}

void rankingScrollLook(GuiSkin& s) {
    s.label.alignment = Alignment::MiddleLeft;
    s.label.wordWrap = false;
    s.label.setTextColor(kText);
}

void rankingButtonsLook(GuiSkin& s) { menuLook(s); }

void achievementLook(GuiSkin& s) {
    s.label.alignment = Alignment::UpperLeft;
    s.label.setTextColor(kText);
    s.box.normal.background = nullptr;
}

void selectLevelLook(GuiSkin& s) {
    menuLook(s);
    static const ImageHandle cell =
        Image::roundedRect("LevelCell", 48, 48, 14, {0.2f, 0.6f, 0.3f, 0.95f}, 3, {0.9f, 1.f, 0.9f, 1.f});
    s.button.normal.background = cell;
}

void selectLevelTitleLook(GuiSkin& s) { s.label.setTextColor(kText); }

// ---- Pictures ---------------------------------------------------------------------------------

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}
    void put(int x, int y, glm::vec4 c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(std::clamp(c[k], 0.f, 1.f) * 255.f + 0.5f);
    }
    void rect(int x0, int y0, int x1, int y1, glm::vec4 c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c);
    }
    void disc(float cx, float cy, float r, glm::vec4 c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
    }
    ImageHandle image(std::string name) {
        auto img = std::make_shared<Image>();
        img->name = std::move(name);
        img->width = w;
        img->height = h;
        img->pixels = std::move(px);
        return img;
    }
};

glm::vec4 mix(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * t; }

void drawBird(Canvas& c, float x, float y, float r) {
    c.disc(x, y, r, {0.98f, 0.78f, 0.16f, 1});
    c.disc(x + r * 0.45f, y - r * 0.3f, r * 0.28f, {1, 1, 1, 1});
    c.disc(x + r * 0.55f, y - r * 0.3f, r * 0.13f, {0.05f, 0.05f, 0.08f, 1});
    c.rect(static_cast<int>(x + r * 0.8f), static_cast<int>(y - r * 0.1f), static_cast<int>(x + r * 1.35f),
           static_cast<int>(y + r * 0.2f), {0.95f, 0.35f, 0.1f, 1});
}

// One picture per level: its own sky, and as many tube pairs as its number. Upside-down stretches
// of the later levels show as a darker sky.
ImageHandle levelPicture(int level) {
    Canvas c(240, 160);
    const float hue = static_cast<float>(level) / 9.f;
    const glm::vec4 top = mix({0.25f, 0.55f, 0.95f, 1}, {0.12f, 0.10f, 0.35f, 1}, hue);
    const glm::vec4 bottom = mix({0.75f, 0.90f, 1.00f, 1}, {0.85f, 0.45f, 0.35f, 1}, hue);
    for (int y = 0; y < c.h; ++y)
        c.rect(0, y, c.w, y + 1, mix(top, bottom, static_cast<float>(y) / static_cast<float>(c.h)));
    c.rect(0, 136, c.w, 160, {0.36f, 0.24f, 0.14f, 1});
    c.rect(0, 132, c.w, 136, {0.30f, 0.62f, 0.22f, 1});
    const int pairs = level + 1;
    for (int k = 0; k < pairs; ++k) {
        const int x = 60 + k * 170 / pairs;
        const int gapTop = 30 + ((k * 37 + level * 13) % 50);
        c.rect(x, 0, x + 12, gapTop, {0.2f, 0.7f, 0.25f, 1});
        c.rect(x, gapTop + 55, x + 12, 132, {0.2f, 0.7f, 0.25f, 1});
    }
    drawBird(c, 28, 80, 12);
    for (int k = 0; k <= level; ++k) c.disc(12.f + static_cast<float>(k) * 14.f, 12.f, 4.f, {1, 1, 1, 0.9f});
    return c.image("Level" + std::to_string(level + 1));
}

ImageHandle helpPicture(int w, int h) {
    Canvas c(std::max(w / 4, 16), std::max(h / 4, 16));
    c.rect(0, 0, c.w, c.h, {0.02f, 0.03f, 0.08f, 0.85f});
    const float r = static_cast<float>(std::min(c.w, c.h)) / 10.f;
    drawBird(c, static_cast<float>(c.w) * 0.3f, static_cast<float>(c.h) * 0.5f, r);
    // Arrows up: a tap kicks the bird upward.
    for (int k = 0; k < 3; ++k) {
        const float x = static_cast<float>(c.w) * (0.45f + 0.12f * static_cast<float>(k));
        const float y = static_cast<float>(c.h) * 0.5f;
        c.rect(static_cast<int>(x - r * 0.15f), static_cast<int>(y - r * 1.2f), static_cast<int>(x + r * 0.15f),
               static_cast<int>(y + r * 0.8f), {1, 1, 1, 0.9f});
        for (int d = 0; d < static_cast<int>(r * 0.6f); ++d)
            c.rect(static_cast<int>(x - static_cast<float>(d)), static_cast<int>(y - r * 1.2f + static_cast<float>(d)),
                   static_cast<int>(x + static_cast<float>(d) + 1),
                   static_cast<int>(y - r * 1.2f + static_cast<float>(d) + 1), {1, 1, 1, 0.9f});
    }
    return c.image("Help");
}

// ---- The showcase bird ------------------------------------------------------------------------

Material mat(std::string name, Colour c, Colour emission = Colour(0.f)) {
    Material m(std::move(name), c);
    m.emission = emission;
    return m;
}

void part(World& w, SceneObject& parent, std::string name, MeshHandle mesh, Material m, glm::vec3 local,
          glm::vec3 euler = glm::vec3(0.f), glm::vec3 scale = glm::vec3(1.f)) {
    SceneObject& o = w.create(std::move(name), &parent);
    o.setLocalPosition(local);
    o.setLocalEulerAngles(euler);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(m));
}

void buildShowcaseBird(World& w, SceneObject& bird) {
    const Material wing = mat("BirdWing", {0.95f, 0.55f, 0.12f, 1.f}, {0.06f, 0.03f, 0.f, 0.f});
    part(w, bird, "Body", Mesh::sphere(0.42f, 16, 12),
         mat("BirdBody", {0.98f, 0.78f, 0.16f, 1.f}, {0.08f, 0.06f, 0.01f, 0.f}), {0, 0, 0}, {0, 0, 0},
         {1.15f, 0.95f, 0.9f});
    part(w, bird, "Belly", Mesh::sphere(0.3f, 12, 8), mat("BirdBelly", {1.f, 0.93f, 0.7f, 1.f}),
         {0.12f, -0.12f, -0.12f});
    part(w, bird, "Beak", Mesh::box({0.26f, 0.12f, 0.18f}), mat("BirdBeak", {0.95f, 0.35f, 0.1f, 1.f}),
         {0.5f, -0.02f, 0}, {0, 0, -12.f});
    for (float side : {-1.f, 1.f}) {
        part(w, bird, side < 0 ? "EyeWhiteNear" : "EyeWhiteFar", Mesh::sphere(0.12f, 8, 6),
             mat("BirdEyeWhite", {1, 1, 1, 1}), {0.28f, 0.16f, 0.27f * side});
        part(w, bird, side < 0 ? "EyeNear" : "EyeFar", Mesh::sphere(0.06f, 6, 4),
             mat("BirdEye", {0.05f, 0.05f, 0.08f, 1}), {0.33f, 0.17f, 0.36f * side});
        part(w, bird, side < 0 ? "WingNear" : "WingFar", Mesh::box({0.5f, 0.07f, 0.38f}), wing,
             {-0.05f, 0.08f, 0.42f * side}, {25.f * side, 0, 10.f});
    }
    part(w, bird, "Tail", Mesh::box({0.3f, 0.06f, 0.28f}), wing, {-0.5f, 0.1f, 0}, {0, 0, 25.f});
}

// Everything of the start scene that is sized from the screen, done at start and again whenever the
// window is resized: the window proportions, the room around the captions, the launcher's picture,
// the help picture and the small texts. The style pass of the menu itself runs beside it.
class StartMenuLayout : public Component {
public:
    StartMenuGuiManager* menu = nullptr;
    SceneObject* levelIntro = nullptr;
    TextOverlay* helpLine = nullptr;
    TextOverlay* readout = nullptr;
    SceneObject* bird = nullptr;
    Camera* camera = nullptr;

    // The bird's distance in front of the camera, and the radius it turns in at scale 1.
    static constexpr float kBirdDepth = 7.f;
    static constexpr float kBirdRadius = 0.7f;

    void apply() {
        Engine& e = engine();
        const int sw = e.platform().screenWidth(), sh = e.platform().screenHeight();
        const int shortSide = std::min(sw, sh);
        StartMenuGuiManager& m = *menu;
        // On a portrait screen of less than 16:10 the game mode screen's title and labels wrap to
        // two lines each in the narrow window and need nearly the whole height.
        m.wProportion = sw > sh ? landscapeWindowProportion(sw, sh) : 96;
        m.hProportion = sh * 10 >= sw * 16 ? 80 : 100;
        m.starW = shortSide / 8;
        m.starH = shortSide / 8;
        // The room around the captions follows the fonts, which follow the short side.
        for (GuiSkin* s : {m.InGameMenuSkin, m.StartMenuTitleSkin, m.BackButtonSkin, m.RankingButtonsSkin,
                           m.SocialButtonsSkin, m.StartMenuSelectLevelSkin})
            if (s) fitMenuSpacing(*s, shortSide);
        // The launcher's level picture sits in the room its spacer line keeps free at the top of
        // the window (this skin is not sized by the style pass).
        const float spacer = static_cast<float>(shortSide) * 0.45f;
        if (m.StartMenuSelectLevelTitleSkin) m.StartMenuSelectLevelTitleSkin->label.fixedHeight = spacer;
        const float windowTop = sw > sh ? 0.f : static_cast<float>((sh - sh * m.hProportion / 100) / 2);
        const float pictureCentre = windowTop + 16.f + spacer * 0.5f;
        if (levelIntro) {
            const float depth = levelIntro->position().z;
            levelIntro->setPosition({0.5f, 1.f - pictureCentre / static_cast<float>(sh), depth});
            if (auto* image = levelIntro->getComponent<ImageOverlay>())
                image->pixelInset = {0.f, 0.f, spacer * 0.9f * 1.5f, spacer * 0.9f};
        }
        if (m.helpTexture) m.helpTexture->image = helpPicture(sw, sh);
        if (helpLine) helpLine->fontSize = shortSide / 20;
        if (readout) readout->fontSize = std::max(shortSide / 40, 10);
        placeBird(sw, sh);
    }

    // A wide window leaves the room beside it to the bird; the captions, sized from the height,
    // need about this many heights of width before the game mode screen's labels wrap (the fit
    // test holds it to that).
    static int landscapeWindowProportion(int sw, int sh) {
        const float needed = static_cast<float>(sh) * 1.22f;
        return std::clamp(static_cast<int>(std::ceil(needed * 100.f / static_cast<float>(sw))), 60, 96);
    }

    // The showcase bird stands in the room the window leaves: in the middle of the strip right of
    // it on a wide screen, of the strip under it on a tall one (at the bottom when there is none).
    // It rides with the camera, so the camera's drift never carries it behind the menu.
    void placeBird(int sw, int sh) {
        if (!bird || !camera) return;
        const StartMenuGuiManager& m = *menu;
        const float w = static_cast<float>(sw), h = static_cast<float>(sh);
        float x = w * 0.5f, y = h, room = 0;
        if (sw > sh) {
            const float windowRight = (w + w * static_cast<float>(m.wProportion) / 100.f) * 0.5f;
            room = w - windowRight;
            x = windowRight + room * 0.5f;
            y = h * 0.5f;
        } else {
            room = (h - h * static_cast<float>(m.hProportion) / 100.f) * 0.5f;
            y = room > 0 ? h - room * 0.5f : h * 0.94f;
        }
        const float diameter = std::clamp(room * 0.8f, h * 0.06f, h * 0.3f);
        // Nearly square screens leave less room than that: the bird keeps to the screen's edge.
        x = std::min(x, w - diameter * 0.5f);
        // Pixels to the bird's depth in front of the camera (the field of view is vertical).
        const float halfHeight = kBirdDepth * exact::tan(glm::radians(camera->fieldOfView) * 0.5f);
        const float perPixel = 2.f * halfHeight / h;
        bird->setLocalPosition({(x - w * 0.5f) * perPixel, (h * 0.5f - y) * perPixel, kBirdDepth});
        bird->setLocalScale(glm::vec3(diameter * perPixel / (2.f * kBirdRadius)));
    }

    void onScreenResized() override { apply(); }

    VOLLARY_COMPONENT(StartMenuLayout, menu, levelIntro, helpLine, readout, bird, camera)
};

}  // namespace

void buildStartMenuScene(Engine& engine) {
    World& w = engine.world();
    Gui& gui = engine.gui();

    // One ranking client for the process, and the update pump that sets the device identity.
    ensureRankingConnector(engine);
    w.create("MainThreadEventManager").addComponent<MainThreadEventManager>();

    // Look: an evening sky behind the menu, dark enough for the light captions.
    auto& env = w.create("Environment").addComponent<Environment>();
    env.skyTop = {0.04f, 0.07f, 0.22f, 1.f};
    env.skyHorizon = {0.30f, 0.32f, 0.55f, 1.f};
    env.fog = false;
    SceneObject& sun = w.create("Sun");
    sun.setEulerAngles({35.f, -40.f, 0.f});
    sun.addComponent<Light>(LightType::Directional, Colour(1.f, 0.97f, 0.9f, 1.f), 1.1f);

    // The camera drifts slowly between small random tilts.
    SceneObject& camObj = w.create("MainCamera");
    camObj.setPosition({0.f, 0.6f, -5.f});
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 50.f;
    auto& chill = camObj.addComponent<StarMenuCameraChill>();
    chill.secondsToRotate = 4.f;
    chill.angleSmooth = 0.5f;

    // The bird of the arcade game turns beside the menu; the layout below places it.
    SceneObject& bird = w.create("Zintaro", &camObj);
    buildShowcaseBird(w, bird);
    auto& spin = bird.addComponent<MainMenuZintaroRotation>();
    spin.rotateY = 45.f;

    // The launcher's level picture; placed by the layout below.
    SceneObject& intro = w.create("LevelIntro");
    intro.setPosition({0.5f, 0.5f, 1.f});
    auto& introImage = intro.addComponent<ImageOverlay>();
    introImage.pivot = {0.5f, 0.5f};
    intro.setActive(false);

    // The help picture covers the screen while the help screen is shown.
    SceneObject& help = w.create("HelpTexture");
    help.setPosition({0.f, 0.f, 2.f});
    auto& helpImage = help.addComponent<ImageOverlay>();
    helpImage.screenSize = {1.f, 1.f};
    SceneObject& helpText = w.create("HelpText", &help);
    helpText.setLocalPosition({0.5f, 0.25f, 1.f});
    auto& helpLine = helpText.addComponent<TextOverlay>();
    // The same words as the hint of the first runs.
    helpLine.text = "Fly between the tubes.\n" + FirstRunsHint::hintFor(engine.platform().kind()) +
                    "\nTouch the screen to go back.";
    helpLine.anchor = helpLine.alignment = Alignment::MiddleCenter;
    help.setActive(false);

    // Touch count readout in the corner.
    SceneObject& readout = w.create("Chivatex");
    readout.setPosition({0.01f, 0.01f, 3.f});
    auto& chivatex = readout.addComponent<TextOverlay>();
    chivatex.anchor = chivatex.alignment = Alignment::LowerLeft;
    chivatex.color = {1.f, 1.f, 1.f, 0.6f};
    // A developer's readout: kept and filled, but drawn only when asked for.
    readout.setActive(engine.platform().debugReadouts());

    // The menu, its music, and every skin it sizes.
    SceneObject& menuObj = w.create("StartMenu");
    auto& music = menuObj.addComponent<AudioSource>();
    music.clip = kClipMenuMusic;
    music.loop = true;
    music.music = true;
    music.volume = 0.6f;
    auto& musicManager = menuObj.addComponent<StarMenuMusicManager>();
    musicManager.loop = &music;
    // Before the menu, so a resize has the sizes of the scene in place when the style pass runs.
    auto& layout = menuObj.addComponent<StartMenuLayout>();
    auto& m = menuObj.addComponent<StartMenuGuiManager>();

    // The three skins the in-game menus share take the game's common look.
    m.InGameMenuSkin = &vollarySkin(gui, skins::InGameMenu);
    m.AboutMenuSkin = &skin(gui, "AboutMenuSkin", aboutLook);
    m.AboutMenuSkinNegrita = &skin(gui, "AboutMenuSkinNegrita", aboutBoldLook);
    m.StartMenuTitleSkin = &skin(gui, "StartMenuTitleSkin", titleLook);
    m.BackButtonSkin = &skin(gui, "BackButtonSkin", backLook);
    m.InGameMenuTitleSkin = &vollarySkin(gui, skins::InGameMenuTitle);
    m.InGameMenuTryAgainSkin = &vollarySkin(gui, skins::InGameMenuTryAgain);
    m.RankingScrollSkin = &skin(gui, "RankingScrollSkin", rankingScrollLook);
    m.RankingButtonsSkin = &skin(gui, "RankingButtonsSkin", rankingButtonsLook);
    m.SocialButtonsSkin = &skin(gui, "SocialButtonsSkin", menuLook);
    m.AchievementMenuSkin = &skin(gui, "AchievementMenuSkin", achievementLook);
    m.StartMenuSelectLevelTitleSkin = &skin(gui, "StartMenuSelectLevelTitleSkin", selectLevelTitleLook);
    m.StartMenuSelectLevelSkin = &skin(gui, "StartMenuSelectLevelSkin", selectLevelLook);

    m.meRankingColor = {1.f, 0.85f, 0.25f, 1.f};
    const glm::vec4 boxFill{0.06f, 0.07f, 0.12f, 1.f}, boxBorder{0.85f, 0.9f, 1.f, 1.f}, tick{1.f, 0.85f, 0.25f, 1.f};
    m.toggleOn16x16 = Image::checkBox("toggleOn16x16", 16, true, boxFill, boxBorder, tick);
    m.toggleOff16x16 = Image::checkBox("toggleOff16x16", 16, false, boxFill, boxBorder, tick);
    m.toggleOn32x32 = Image::checkBox("toggleOn32x32", 32, true, boxFill, boxBorder, tick);
    m.toggleOff32x32 = Image::checkBox("toggleOff32x32", 32, false, boxFill, boxBorder, tick);
    m.toggleOn64x64 = Image::checkBox("toggleOn64x64", 64, true, boxFill, boxBorder, tick);
    m.toggleOff64x64 = Image::checkBox("toggleOff64x64", 64, false, boxFill, boxBorder, tick);
    m.toggleOn128x128 = Image::checkBox("toggleOn128x128", 128, true, boxFill, boxBorder, tick);
    m.toggleOff128x128 = Image::checkBox("toggleOff128x128", 128, false, boxFill, boxBorder, tick);
    m.star = Image::star("Star", 100, {1.f, 0.85f, 0.2f, 1.f}, {0.6f, 0.4f, 0.f, 1.f});
    m.starbw = Image::star("StarBW", 100, {0.45f, 0.45f, 0.48f, 1.f}, {0.25f, 0.25f, 0.28f, 1.f});

    // The adventure levels of the scene list, in play order, each with its picture.
    for (const std::string& name : ReadSceneNames::scenes) {
        if (name.size() == 3 && name.rfind("1-", 0) == 0) {
            m.LevelTextures.push_back(levelPicture(static_cast<int>(m.LevelNames.size())));
            m.LevelNames.push_back(name);
        }
    }
    m.LevelIntro = &intro;
    m.helpTexture = &helpImage;
    m.chivatex = &chivatex;
    m.aboutCredits = vollaryAboutCredits();
    layout.menu = &m;
    layout.levelIntro = &intro;
    layout.helpLine = &helpLine;
    layout.readout = &chivatex;
    layout.bird = &bird;
    layout.camera = &cam;
    layout.apply();
}

}  // namespace vollary
