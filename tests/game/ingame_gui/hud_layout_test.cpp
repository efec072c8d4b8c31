// Both flight scenes size their HUD (counter, hint, progress bar) and in-game windows again when the screen is resized, as they
// would have at start on a screen of that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/overlay/overlay.h"
#include "engine/runtime/engine.h"
#include "game/adventure/level_progress_bar.h"
#include "game/ingame_gui/in_game_menus.h"
#include "game/scenes/game_definition.h"
#include "game/scenes/skins.h"
#include "game/shell/game_config.h"
#include "tests/support/quiet_engine.h"

namespace vollary::test {
namespace {

// Opens each flight scene once on a 1280 x 720 screen, then resizes that same running engine
// through a list of sizes and checks the layout after one frame at each. The expected values are
// worked out afresh from the current size, so anything left over from an earlier size shows up as
// a mismatch. Objects that a scene may lack are looked up by name and checked only when found.
struct Size {
    int w, h;
};

// What a scene opened at this size would show.
void expectSizedFor(Engine& e, const std::string& scene, Size s) {
    SCOPED_TRACE(scene + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
    // Whole-number division of the shorter side: 1920 x 1080 gives a counter size of 120, and 405
    // x 720 gives 45.
    const int shortSide = std::min(s.w, s.h);
    const TextOverlay* counter = e.world().find("DistanceText")->getComponent<TextOverlay>();
    EXPECT_EQ(counter->fontSize, shortSide / 9);
    const InGameMenus* menus = e.world().find("Bird")->getComponent<InGameMenus>();
    // A failed ASSERT leaves only this helper, so the calling test goes on to its next size.
    ASSERT_NE(menus, nullptr);
    const WindowProportions p = inGameWindowProportions(s.w, s.h);
    EXPECT_EQ(menus->menuBoxWidthProportion, p.width);
    EXPECT_EQ(menus->menuBoxHeightProportion, p.height);
    if (SceneObject* hint = e.world().find("HintText")) {
        // The desktop's longer wording across a narrow window too.
        const TextOverlay& t = *hint->getComponent<TextOverlay>();
        ASSERT_FALSE(t.text.empty());
        const GuiRect r = resolveOverlay(t, s.w, s.h).rect;
        EXPECT_GE(r.x, 0.f);
        EXPECT_LE(r.right(), static_cast<float>(s.w));
    }
    if (SceneObject* progress = e.world().find("LevelProgress")) {
        const GuiRect frame = resolveOverlay(*progress->getComponent<ImageOverlay>(), s.w, s.h).rect;
        // The frame width is compared with a whole number, 405 / 4 = 101 for the narrowest screen,
        // and half a pixel is allowed for the resolved rectangle.
        EXPECT_NEAR(frame.w, shortSide / 4, 0.5f);
        EXPECT_GE(frame.x, 0.f);
        EXPECT_LE(frame.right(), static_cast<float>(s.w));
        const LevelProgressBar* bar = progress->getComponent<LevelProgressBar>();
        EXPECT_FLOAT_EQ(bar->fullWidth, static_cast<float>(shortSide / 4));
        // After a shrink, a fill still sized for the old screen would be wider than the new full
        // width.
        EXPECT_LE(bar->fill->pixelInset.z, bar->fullWidth);
    }
}

TEST(FlightHudLayout, FollowsEveryResizeInBothModes) {
    // The override is static, not part of an engine, so it is set before the first scene opens and
    // holds for both engines.
    GameConfig::setBaseURLOverride("http://127.0.0.1:9");
    // The sizes alternate between portrait and landscape and both grow and shrink, so a layout
    // that only adapts in one direction fails.
    const Size sizes[] = {{720, 1280}, {1920, 1080}, {405, 720}, {960, 540}, {540, 960}};
    for (const std::string scene : {"Zintaro", "1-1"}) {
        Engine::Options o = quietOptions();
        o.screenWidth = 1280;
        o.screenHeight = 720;
        Engine e(std::move(o));
        registerVollaryScenes(e);
        ASSERT_TRUE(e.openScene(scene));
        e.frame(1.0 / 60.0);
        expectSizedFor(e, scene, {1280, 720});
        for (Size s : sizes) {
            e.platform().setScreenSize(s.w, s.h);
            e.frame(1.0 / 60.0);
            expectSizedFor(e, scene, s);
        }
    }
    GameConfig::clearBaseURLOverride();
}

// The flight's own display stays readable on the smallest screens: no text under 16 pixels. The
// achievement pop-up keeps its own sizes (a 28th and a 30th of the width).
TEST(FlightHudLayout, NoDisplayTextUnderSixteenPixelsAtAnySize) {
    GameConfig::setBaseURLOverride("http://127.0.0.1:9");
    const Size sizes[] = {{640, 360}, {360, 640}, {320, 480}, {480, 320}, {1280, 720}, {1080, 1920}};
    for (const std::string scene : {"Zintaro", "1-1"})
        for (Size s : sizes) {
            SCOPED_TRACE(scene + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
            Engine::Options o = quietOptions();
            o.screenWidth = s.w;
            o.screenHeight = s.h;
            Engine e(std::move(o));
            registerVollaryScenes(e);
            ASSERT_TRUE(e.openScene(scene));
            e.frame(1.0 / 60.0);
            int seen = 0;
            for (SceneObject* obj : e.world().objects()) {
                const TextOverlay* t = obj->getComponent<TextOverlay>();
                if (!t || obj->name().rfind("Achievement", 0) == 0) continue;
                ++seen;
                EXPECT_GE(t->fontSize, 16) << obj->name();
            }
            EXPECT_GT(seen, 0);
        }
    GameConfig::clearBaseURLOverride();
}

}  // namespace
}  // namespace vollary::test
