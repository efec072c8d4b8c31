// The prototype flight: streaming, the light toggle, the growing background, contacts, the
// game-over box and the restart, the camera and the x follower.
#include <gtest/gtest.h>

#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "game/bird/level_end_position.h"
#include "game/prototype/main_camera_follower.h"
#include "tests/game/prototype/prototype_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {
struct LightsShown {
    bool player, scenery, background, particles;
    bool operator==(const LightsShown&) const = default;
};
LightsShown lightsShown(const PrototypeWorld& p) {
    return {p.playerLights->activeSelf(), p.sceneryLights->activeSelf(), p.background->activeSelf(),
            p.particles->activeSelf()};
}
const GuiControlRecord* control(Engine& e, const std::string& text) {
    for (const auto& c : e.gui().controls())
        if (c.text == text) return &c;
    return nullptr;
}
}  // namespace

TEST(PrototypeFlight, FliesAtAConstantSpeedAndStreamsSegmentsTenAhead) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 6.f});
    p.frame();
    ASSERT_GE(p.h->segments().size(), 1u);
    SceneObject* first = p.h->segments()[0];  // a random first segment where its template stands; no start segment
    EXPECT_FLOAT_EQ(first->position().x, 0.f);
    const float E = first->getComponent<LevelEndPosition>()->X();
    EXPECT_FLOAT_EQ(E, 10.f);  // its first child's x plus that child's width
    // Within 10 of the end at once: the next segment is instanced at the end and becomes current.
    EXPECT_EQ(p.h->segments().size(), 2u);
    EXPECT_FLOAT_EQ(p.h->segments()[1]->position().x, 10.f);
    EXPECT_EQ(p.h->currentSegment(), p.h->segments()[1]);
    EXPECT_EQ(p.h->pendingSegment(), nullptr);
    EXPECT_EQ(p.h->segments()[1]->name().rfind("Segment", 0), 0u);
    for (int i = 0; i < 120; ++i) p.frame();
    EXPECT_NEAR(p.bird->position().x, 6.f * 121.f / 60.f, 1e-3);
    EXPECT_FLOAT_EQ(p.h->velocity, 6.f);
    // 12.1 flown: the ends at 10 and 20 were each within 10 of the bird in turn.
    EXPECT_EQ(p.h->segments().size(), 3u);
    EXPECT_FLOAT_EQ(p.h->segments()[2]->position().x, 20.f);
}

TEST(PrototypeFlight, ABirdAlreadyPastTheEndKeepsTheNextSegmentPending) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 0.5f});
    p.frame();
    const size_t n = p.h->segments().size();
    p.bird->setPosition({40.f, 2.f, 0.f});  // beyond the current end
    p.frame();
    p.frame();
    p.frame();
    EXPECT_EQ(p.h->segments().size(), n + 1) << "one segment instanced, then streaming stops";
    EXPECT_EQ(p.h->currentSegment(), p.h->segments()[n - 1]);
    EXPECT_EQ(p.h->pendingSegment(), p.h->segments()[n]);
}

TEST(PrototypeFlight, SpaceTogglesTheFourLightObjectsAndTwoPressesRestoreThem) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 0.f});
    p.frame();
    const LightsShown lit = lightsShown(p);
    EXPECT_TRUE(p.lights->isLightsOn());
    p.press(Key::Space);
    EXPECT_EQ(lightsShown(p), (LightsShown{!lit.player, !lit.scenery, !lit.background, !lit.particles}));
    EXPECT_FALSE(p.lights->isLightsOn());
    EXPECT_FALSE(p.topSphere->activeSelf()) << "going dark hides the spheres";
    EXPECT_FALSE(p.bottomSphere->activeSelf());
    EXPECT_EQ(p.switchSound->plays, 1);
    p.press(Key::Space);
    EXPECT_EQ(lightsShown(p), lit);
    EXPECT_TRUE(p.lights->isLightsOn());
    EXPECT_EQ(p.switchSound->plays, 2);
    // setLights switches only when the state differs.
    p.lights->setLights(true);
    EXPECT_EQ(p.switchSound->plays, 2);
    p.lights->setLights(false);
    EXPECT_FALSE(p.lights->isLightsOn());
    EXPECT_EQ(p.switchSound->plays, 3);
}

TEST(PrototypeFlight, ThreeGrowthsOfATwentyWideTileAndTheRestartTakesThemOff) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 20.f});
    const glm::vec3 start = p.backGround->position();
    p.frame();
    EXPECT_FLOAT_EQ(p.h->tileWidth(), 20.f);
    // Right end at 10 + 20 k after k growths; the bird grows it while within 15 of it.
    for (int i = 0; i < 600 && p.h->backgroundGrowths() < 3; ++i) p.frame();
    ASSERT_EQ(p.h->backgroundGrowths(), 3);
    EXPECT_FLOAT_EQ(p.backGround->localScale().x, 2.f + 6.f);
    EXPECT_FLOAT_EQ(p.tiles().tiling.x, 1.f + 3.f);
    EXPECT_FLOAT_EQ(p.backGround->position().x, start.x + 30.f);
    EXPECT_FLOAT_EQ(p.backGround->child(0)->position().x, 70.f);
    EXPECT_LT(p.bird->position().x + 15.f, 70.f + 1e-3f);

    // Dark: no growth however far the bird flies.
    p.press(Key::Space);
    for (int i = 0; i < 120; ++i) p.frame();
    EXPECT_EQ(p.h->backgroundGrowths(), 3);

    // A crash, then "Try again.": background, tiling, speed and lights as at the start.
    p.h->onContact(*p.topSphere);
    p.frame();
    p.click(control(*p.engine, "Try again.")->rect.center());
    EXPECT_EQ(p.h->backgroundGrowths(), 0);
    EXPECT_FLOAT_EQ(p.backGround->localScale().x, 2.f);
    EXPECT_FLOAT_EQ(p.tiles().tiling.x, 1.f);
    EXPECT_FLOAT_EQ(p.h->velocity, 20.f);
    EXPECT_TRUE(p.lights->isLightsOn()) << "a run restarts lit";
}

TEST(PrototypeFlight, RestartPutsTheBirdAtZeroWithAFreshSegmentAndTheBackgroundAtItsStart) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 8.f});
    const glm::vec3 start = p.backGround->position();
    p.h->bgVelocityFactor = 0.5f;
    p.v->smooth = 0.f;  // the height stays where the test puts it
    p.v->fluctuationPeriod = 1e6f;
    for (int i = 0; i < 120; ++i) p.frame();
    ASSERT_GE(p.h->segments().size(), 3u);
    p.bird->setPosition({p.bird->position().x, 3.f, 1.f});
    p.h->onContact(*p.topSphere);
    p.frame();
    p.click(control(*p.engine, "Try again.")->rect.center());
    // The restart ran in the GUI pass of the click's frame, after the frame's motion.
    EXPECT_FLOAT_EQ(p.bird->position().x, 0.f);
    EXPECT_FLOAT_EQ(p.bird->position().y, 3.f);
    EXPECT_FLOAT_EQ(p.bird->position().z, 1.f);
    EXPECT_EQ(p.backGround->position(), start);
    p.frame();
    // The old segments are gone: a fresh random one, and the one streamed after it.
    int clones = 0;
    for (SceneObject* o : p.engine->world().roots()) clones += o->name().ends_with("(Clone)") ? 1 : 0;
    EXPECT_EQ(clones, 2);
    EXPECT_EQ(p.h->segments().size(), 2u);
    EXPECT_FLOAT_EQ(p.h->segments()[0]->position().x, 0.f);
}

TEST(PrototypeFlight, GodModeKeepsFlyingButEveryContactPlaysTheSound) {
    for (bool god : {false, true}) {
        SCOPED_TRACE(god);
        PrototypeWorld p(PrototypeWorld::Config{.velocity = 5.f});
        p.h->godMode = god;
        p.frame();
        p.h->onContact(*p.topSphere);
        EXPECT_EQ(p.crash->plays, 1);
        EXPECT_FLOAT_EQ(p.h->velocity, god ? 5.f : 0.f);
        p.frame();
        EXPECT_EQ(control(*p.engine, "Game Over") != nullptr, !god);
    }
}

TEST(PrototypeFlight, TheGameOverBoxAndItsButtonsStandAtTheirPixelRects) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 5.f});
    p.engine->addScene({"StartMenu", [](Engine& e) { e.world().create("Menu"); }});
    p.frame();
    EXPECT_TRUE(p.engine->gui().controls().empty()) << "nothing while flying";
    p.h->onContact(*p.topSphere);
    p.frame();
    struct Expect {
        const char* kind;
        const char* text;
        GuiRect rect;
    } expected[] = {
        {"box", "Game Over", {30, 30, 100, 90}},
        {"button", "Try again.", {40, 60, 80, 20}},
        {"button", "Start Menu", {40, 90, 80, 20}},
    };
    ASSERT_EQ(p.engine->gui().controls().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const GuiControlRecord& c = p.engine->gui().controls()[i];
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(c.rect, expected[i].rect) << c.text;
    }
    // A click just inside the lower button's corner, outside the upper one, loads the start menu.
    p.click({41.f, 91.f});
    p.frame();
    EXPECT_EQ(p.engine->sceneName(), "StartMenu");
}

TEST(PrototypeFlight, PressingOverTryAgainAndReleasingElsewhereRestartsNothing) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 5.f});
    p.frame();
    p.h->onContact(*p.topSphere);
    p.frame();
    p.engine->input().mouseDown({80.f, 70.f});
    p.frame();
    p.engine->input().mouseUp({300.f, 300.f});
    p.frame();
    EXPECT_FLOAT_EQ(p.h->velocity, 0.f);
}

namespace {
struct CameraRig : PrototypeWorld {
    SceneObject* cam = nullptr;
    Camera* camera = nullptr;
    MainCameraFollower* f = nullptr;
    CameraRig() : PrototypeWorld(Config{.velocity = 0.f, .levelBuild = true}) {
        World& w = engine->world();
        cam = &w.create("MainCamera");
        camera = &cam->addComponent<Camera>();
        camera->fieldOfView = 60.f;
        f = &cam->addComponent<MainCameraFollower>();
        f->player = bird;
        f->noZoomOffset = 4.f;
        f->lightOffset = 3.f;
        f->darkOffset = 1.f;
        f->lightField = 70.f;
        f->darkField = 50.f;
        f->lerpSmooth = 30.f;  // t = 0.5 per 1/60 s frame
        v->smooth = 0.f;       // the bird keeps the height the test gives it
        v->fluctuationPeriod = 1e6f;
        w.runCreates();
    }
    glm::vec3 at() const { return cam->position(); }
};
}  // namespace

TEST(PrototypeCamera, ModesLitAndDarkAtDepthMinusTen) {
    struct Case {
        bool zoom, centerDark, lit;
        glm::vec3 expected;  // after one frame from (3, 2.5, -10), bird at (10, 7)
        float field;
    } cases[] = {
        {false, false, true, {14.f, 2.5f, -10.f}, 60.f},  // plain follow jumps, whatever the light
        {false, false, false, {14.f, 2.5f, -10.f}, 60.f},
        {true, false, true, {8.f, 2.5f, -10.f}, 65.f},    // zoom lit: halfway to 13, field halfway to 70
        {true, false, false, {7.f, 7.f, -10.f}, 55.f},    // zoom dark: halfway to 11, the bird's height
        {true, true, false, {7.f, 7.f, -10.f}, 55.f},     // zoom wins over center-dark
        {false, true, true, {8.f, 2.5f, -10.f}, 60.f},    // center-dark lit: halfway to 13
        {false, true, false, {6.5f, 2.5f, -10.f}, 60.f},  // center-dark dark: halfway to the bird's 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " centerDark " << c.centerDark << " lit " << c.lit);
        CameraRig r;
        r.f->zoomMode = c.zoom;
        r.f->centerDarkMode = c.centerDark;
        r.lights->setLights(c.lit);
        r.bird->setPosition({10.f, 7.f, 0.f});
        r.engine->world().runStarts();
        EXPECT_EQ(r.at(), glm::vec3(3.f, 2.5f, -10.f));
        r.frame();
        EXPECT_NEAR(r.at().x, c.expected.x, 1e-4);
        EXPECT_NEAR(r.at().y, c.expected.y, 1e-4);
        EXPECT_FLOAT_EQ(r.at().z, -10.f);
        EXPECT_NEAR(r.camera->fieldOfView, c.field, 1e-4);
    }
}

TEST(PrototypeCamera, ZoomJumpsBackToItsHeightWhenTheLightsComeOn) {
    CameraRig r;
    r.f->zoomMode = true;
    r.lights->setLights(false);
    r.bird->setPosition({0.f, 4.f, 0.f});
    r.frame();
    EXPECT_FLOAT_EQ(r.at().y, 4.f);
    r.press(Key::Space);
    EXPECT_FLOAT_EQ(r.at().y, 2.5f);
}

TEST(PrototypeCamera, TheXFollowerKeepsItsStartOffsetFromTheBird) {
    PrototypeWorld p(PrototypeWorld::Config{.velocity = 6.f, .levelBuild = true});
    SceneObject& marker = p.engine->world().create("Markers");
    marker.setPosition({-2.f, 1.f, 3.f});
    marker.addComponent<PlayerXFollower>().player = p.bird;
    p.engine->world().runCreates();
    for (int i = 0; i < 30; ++i) p.frame();
    EXPECT_NEAR(marker.position().x, p.bird->position().x - 2.f, 1e-4);
    EXPECT_FLOAT_EQ(marker.position().y, 1.f);
    EXPECT_FLOAT_EQ(marker.position().z, 3.f);
}
