// Text sizing of the pop-up and the help text, and the pop-up's move on the third frame.
#include <gtest/gtest.h>

#include <memory>

#include "engine/overlay/overlay.h"
#include "engine/runtime/engine.h"
#include "game/ingame_gui/in_game_gui_helpers.h"
#include "tests/support/quiet_engine.h"

namespace vollary::test {
namespace {

// Each test builds a quiet engine with a chosen screen size, puts the component under test on a
// scene object made by hand, and steps frames before reading font sizes or positions. After
// components are added, runCreates comes first and a frame follows, because the results are read
// only once that frame has run. Engines are not shared between tests or size cases, so a screen
// size set in one cannot leak into another.
std::unique_ptr<Engine> engineFor(int w, int h) {
    Engine::Options o = quietOptions();
    o.screenWidth = w;
    o.screenHeight = h;
    return std::make_unique<Engine>(std::move(o));
}

TextOverlay& sizedText(Engine& e, const char* name) {
    SceneObject& o = e.world().create(name);
    auto& t = o.addComponent<TextOverlay>();
    // None of the expected sizes is 17, so a text still at 17 shows that nothing sized it.
    t.fontSize = 17;
    o.addComponent<InGameGUIStyleAdjuster>();
    e.world().runCreates();
    e.frame(1.0 / 60.0);
    return t;
}

struct SizeCase {
    int width;
    int title, description;
};

TEST(InGameGUIStyleAdjuster, SizesThePopUpTextsFromTheScreenWidth) {
    // The sizes match whole-number division of the width by 28 for the title and 30 for the
    // description: 1080 gives 38 and 36, 720 gives 25 and 24. A width of 27 is below both divisors
    // and gives 0. At 2048 the width is the longer side and still counts, since the height stays
    // at 1000.
    for (const SizeCase& c : {SizeCase{1080, 38, 36}, SizeCase{720, 25, 24}, SizeCase{320, 11, 10},
                              SizeCase{2048, 73, 68}, SizeCase{27, 0, 0}}) {
        auto e = engineFor(c.width, 1000);
        EXPECT_EQ(sizedText(*e, "AchievementTitleText").fontSize, c.title) << c.width;
        EXPECT_EQ(sizedText(*e, "AchievementDescriptionText").fontSize, c.description) << c.width;
        EXPECT_EQ(achievementTitleFontSize(c.width), c.title);
        EXPECT_EQ(achievementDescriptionFontSize(c.width), c.description);
    }
}

TEST(InGameGUIStyleAdjuster, OtherNamesAreLeftAlone) {
    auto e = engineFor(1080, 1920);
    // The name has to match exactly: a lower-case first letter, a trailing space or an empty name
    // leaves the text alone.
    for (const char* name : {"DistanceText", "achievementTitleText", "AchievementTitleText ", ""})
        EXPECT_EQ(sizedText(*e, name).fontSize, 17) << "'" << name << "'";
}

TEST(InGameGUIStyleAdjuster, SizedAtStartAndAgainWhenTheScreenIsResized) {
    auto e = engineFor(1080, 1920);
    TextOverlay& t = sizedText(*e, "AchievementTitleText");
    e->frame(1.0 / 60.0);
    EXPECT_EQ(t.fontSize, 38);
    // Turning the screen changes the width from 1080 to 1920, so the title grows from 38 to 68 in
    // the next frame.
    e->platform().setScreenSize(1920, 1080);
    e->frame(1.0 / 60.0);
    EXPECT_EQ(t.fontSize, 1920 / 28);
}

TEST(HelpGUIManager, FindsItsTextAndSizesIt) {
    auto e = engineFor(720, 1280);
    SceneObject& o = e->world().create("HelpText");
    auto& t = o.addComponent<TextOverlay>();
    auto& help = o.addComponent<HelpGUIManager>();
    e->world().runCreates();
    e->frame(1.0 / 60.0);
    EXPECT_EQ(help.guitext, &t);
    EXPECT_EQ(t.fontSize, 24);
    EXPECT_EQ(helpFontSize(1080), 36);
}

TEST(HelpGUIManager, WithoutATextDoesNothing) {
    auto e = engineFor(720, 1280);
    auto& help = e->world().create("Empty").addComponent<HelpGUIManager>();
    e->world().runCreates();
    e->frame(1.0 / 60.0);
    EXPECT_EQ(help.guitext, nullptr);
}

TEST(HideAchievementOn3Frame, MovesOnceInTheThirdFrameWhateverTheFrameTimes) {
    auto e = engineFor(1080, 1920);
    SceneObject& popup = e->world().create("AchievementGUI");
    popup.setPosition({0.5f, 0.9f, 2.f});
    auto& hide = popup.addComponent<HideAchievementOn3Frame>();
    e->world().runCreates();
    const double times[] = {0.5, 0.001, 3.0, 0.016, 0.016, 1.0};
    // The third frame adds one screen height to y, 0.9 to 1.9, and later frames add nothing. The
    // uneven frame times show that frames are counted and not seconds, and the counter still runs
    // on to 6 after the move.
    const float expected[] = {0.9f, 0.9f, 1.9f, 1.9f, 1.9f, 1.9f};
    for (int k = 0; k < 6; ++k) {
        e->frame(times[k]);
        EXPECT_FLOAT_EQ(popup.position().y, expected[k]) << "frame " << k + 1;
        EXPECT_FLOAT_EQ(popup.position().x, 0.5f);
        EXPECT_FLOAT_EQ(popup.position().z, 2.f);
    }
    EXPECT_EQ(hide.frames(), 6);
}

}  // namespace
}  // namespace vollary::test
