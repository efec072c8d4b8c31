/*
 * Builds an adventure level: it loads the level's description, creates the surroundings, bird,
 * camera and overlays, then connects them through pointers and copies the level's numbers into the
 * movement components. The objects come first because the wiring takes their addresses. Levels
 * with levelBuild set also get a fixed row of obstacles. The progress bar has a small component of
 * its own that redoes its images when the screen changes size.
 */
#include "game/scenes/adventure_scene.h"

#include <algorithm>
#include <string>

#include "engine/overlay/overlay.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/runtime/engine.h"
#include "engine/text/image.h"
#include "game/adventure/f1_player_horizontal_movement.h"
#include "game/adventure/f1_player_vertical_movement.h"
#include "game/adventure/level_progress_bar.h"
#include "game/flight/f_main_camera_follower.h"
#include "game/ingame_gui/f1_in_game_gui_manager.h"
#include "game/levels/level_description.h"
#include "game/records/achievement_manager.h"
#include "game/scenes/adventure_layout.h"
#include "game/scenes/adventure_segments.h"
#include "game/scenes/flight_scene_kit.h"
#include "game/shell/in_game_status.h"

namespace vollary {
namespace {
using namespace adventure;

// The hand-built course: a fixed row of obstacles with one upside-down stretch, and no house.
void buildCourse(World& w) {
    const char* row[] = {"open-mid",     "wide-high", "wide-low",   "flip-gate",  "wide-mid",
                         "stone-pillar", "flip-gate", "thorn-gate", "twin-gates", "narrow-mid"};
    w.instantiate(startTemplate(w));
    // A flip-gate toggles the state only after it has been placed, so it still stands the way the
    // stretch before it does. The first one, at x 40, is upright; the pieces at x 50, 60 and 70
    // are turned over, including the second flip-gate, and from x 80 on they are upright again.
    bool inverted = false;
    // The start piece takes the slot at x 0, so the first obstacle has its root at x 10 and covers
    // 5 to 15.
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

// A small bar at the top left: how many of the level's obstacles are behind the bird.
// Its images are sized from the screen, at start and again after every resize.
void layoutProgressBar(Engine& engine, LevelProgressBar& bar) {
    const int shortSide = std::min(engine.platform().screenWidth(), engine.platform().screenHeight());
    // Sized from the shorter side, so turning the device keeps the bar's size. A short side of
    // 1080 gives 270 by 27 pixels; below 240 the height stays at 6.
    const int pw = shortSide / 4, ph = std::max(6, shortSide / 40);
    // The frame image is looked up on the bar's own object, so both components must sit together
    // there.
    if (auto* frame = bar.object().getComponent<ImageOverlay>())
        frame->image =
            Image::roundedRect("ProgressFrame", pw, ph, ph / 2.f, {0.1f, 0.1f, 0.1f, 0.45f}, 2.f, {1, 1, 1, 0.9f});
    if (bar.fill) {
        bar.fill->image =
            Image::roundedRect("ProgressFill", pw, ph, ph / 2.f, {1.f, 0.8f, 0.2f, 1.f}, 0.f, {0, 0, 0, 0});
        bar.fill->pixelInset.w = static_cast<float>(ph);  // its width is the bar's, every frame
    }
    // Has to change together with the images, or the fill would be measured against the width of
    // the previous screen size.
    bar.fullWidth = static_cast<float>(pw);
}

class LevelProgressLayout : public Component {
public:
    // Null until createProgressBar() sets it, and a resize before then does nothing.
    LevelProgressBar* bar = nullptr;
    void onScreenResized() override {
        if (bar) layoutProgressBar(engine(), *bar);
    }
    VOLLARY_COMPONENT(LevelProgressLayout, bar)
};

void createProgressBar(Engine& engine, SceneObject& bird) {
    World& w = engine.world();
    SceneObject& progress = w.create("LevelProgress");
    progress.setPosition({0.03f, 0.975f, 0.f});
    progress.addComponent<ImageOverlay>().pivot = {0.f, 1.f};
    SceneObject& fillObj = w.create("LevelProgressFill", &progress);
    fillObj.setLocalPosition({0.f, 0.f, 1.f});
    auto& fill = fillObj.addComponent<ImageOverlay>();
    fill.pivot = {0.f, 1.f};
    fill.pixelInset = {0.f, 0.f, 1.f, 0.f};
    auto& bar = progress.addComponent<LevelProgressBar>();
    bar.bird = &bird;
    bar.fill = &fill;
    // Comes after bar.fill is set; with a null fill only the frame would get an image and the fill
    // would stay without one until a resize.
    layoutProgressBar(engine, bar);
    progress.addComponent<LevelProgressLayout>().bar = &bar;
}

}  // namespace

// Accepts "Aventura" and "1-1" to "1-9". "1-0", "1-10" and "2-1" are refused; the length is tested
// first, which keeps the indexing within the string.
bool isAdventureScene(const std::string& sceneName) {
    if (sceneName == "Aventura") return true;
    return sceneName.size() == 3 && sceneName[0] == '1' && sceneName[1] == '-' && sceneName[2] >= '1' &&
           sceneName[2] <= '9';
}

void buildAdventureScene(Engine& engine, const std::string& levelName) {
    // A fault in the level file stops here, naming the level and the field.
    const LevelDescription level = loadLevel(levelName, obstacleTemplateNames());
    World& w = engine.world();
    addSceneServices(engine);

    // The adventure is flown by day.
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

    // The bird starts on the corridor's centre line at x 0, level with the roots of the obstacles.
    SceneObject& bird = createBird(w, {0.f, kBirdStartY, 0.f}, kBirdRadius);
    auto& h = bird.addComponent<F1PlayerHorizontalMovement>();
    auto& v = bird.addComponent<F1PlayerVerticalMovement>();
    bird.addComponent<F1AchievementManager>();
    // On the same object as the record keeper, which searches its own object for the menu that
    // announces achievements.
    auto& menu = bird.addComponent<F1InGameGUIManager>();
    SceneObject& trail = createTrail(w, bird);
    SceneObject& blood = createCrashEffect(w, bird);
    const FlightSounds fx = createFlightSounds(w);

    const FlightCamera cam = createFlightCamera(engine, bird, kFieldOfView);
    cam.camera->backgroundColour = {0.55f, 0.75f, 0.95f, 1.f};
    // The follower's two offsets get the same value, 3, so both of them place the view equally far
    // ahead.
    cam.follower->zPosition = kCameraDepth;
    cam.follower->noZoomOffset = kCameraAhead;
    cam.follower->lightOffset = kCameraAhead;

    TextOverlay& distance = createTubeCounter(engine);
    createProgressBar(engine, bird);
    SceneObject& popup = createAchievementPopup(engine);
    // Created after the bird, trail and crash effect because it takes their addresses.
    InGameStatus& status = createPauseBroadcaster(w, {&bird, &trail, &blood});

    h.velocity = level.velocity;
    h.acceleration = level.acceleration;
    h.sounds = fx.crash;
    h.blood = &blood;
    h.levelBuild = level.levelBuild;
    h.levelCreationDistance = level.levelCreationDistance;
    h.distanceText = &distance;
    h.sideCamera = fx.cheeps;
    h.victoryLerp = level.victoryLerp;
    h.numObstacles = level.numObstacles;
    h.numObstaclesIntro = level.numObstaclesIntro;
    h.specialObstaclesDescription = level.specialObstaclesDescription;
    h.invertedLevels = level.invertedLevels;
    // The description holds template names; the movement needs the objects. Order is kept, and a
    // name listed twice gives two entries.
    for (const std::string& t : level.templates) h.templateList.push_back(&obstacleTemplate(w, t));
    for (const std::string& t : level.specialTemplates) h.specialTemplateList.push_back(&obstacleTemplate(w, t));
    h.startLevel = &startTemplate(w);
    h.birdHouse = &birdHouseTemplate(w);
    // The flag acts in two places: the movement received it above, and here it adds the fixed
    // course.
    if (level.levelBuild) buildCourse(w);

    v.jumpVelocity = level.jumpVelocity;
    v.gravity = level.gravity;
    v.sideCamera = fx.cheeps;
    // These two are the same in every level, while jump velocity and gravity come from the level's
    // file.
    v.rotationMultiplier = 5.f;
    v.angleSmooth = 8.f;

    wireInGameMenus(engine, menu, {&popup, cam.camera, &status.object()});
    followScreenSize(engine, {.counter = &distance, .menus = &menu});
}

}  // namespace vollary
