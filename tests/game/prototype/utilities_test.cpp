// The scene utilities and the input record.
#include <gtest/gtest.h>

#include <functional>

#include "engine/overlay/overlay.h"
#include "engine/runtime/engine.h"
#include "game/prototype/input_data.h"
#include "game/prototype/utilities.h"
#include "tests/game/flight/arcade_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {
// Starts from the quiet test options and changes only the screen size, so a row can test a
// component that reads the screen's width and height.
Engine::Options screen(int w, int h) {
    Engine::Options o = quietOptions();
    o.screenWidth = w;
    o.screenHeight = h;
    return o;
}

TextOverlay& textOn(World& w, const std::string& name) { return w.create(name).addComponent<TextOverlay>(); }
}  // namespace

// Each row builds its own engine inside its function, so no world, input or log carries over and
// the rows can be reordered or removed freely.
TEST(Utilities, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"FTouchDemo counts held fingers, not the one lifted this frame",
         [] {
             Engine e(quietOptions());
             TextOverlay& t = textOn(e.world(), "Fingers");
             t.object().addComponent<FTouchDemo>().fingersText = &t;
             // All three touches begin before the frame runs, so one frame sees them together, at
             // x = 100, 200 and 300.
             for (int id = 1; id <= 3; ++id) e.input().touch(id, TouchPhase::Began, {100.f * id, 500.f});
             e.frame(1.f / 60.f);
             EXPECT_EQ(t.text, "Fingers 3");
             // The frame that handles the end of touch 2 must already show 2. The frame after it
             // checks that the lifted finger is not subtracted a second time.
             e.input().touch(2, TouchPhase::Ended, {200.f, 500.f});
             e.frame(1.f / 60.f);
             EXPECT_EQ(t.text, "Fingers 2");
             e.frame(1.f / 60.f);
             EXPECT_EQ(t.text, "Fingers 2");
         }},
        {"AdventureTextureSizeAdjuster keeps a landscape image to the middle half",
         [] {
             Engine e(screen(1920, 1080));
             SceneObject& o = e.world().create("Card");
             auto& img = o.addComponent<ImageOverlay>();
             img.screenSize = {1.f, 1.f};
             o.addComponent<AdventureTextureSizeAdjuster>();
             e.frame(1.f / 60.f);
             // The offset is 1920 / 4 = 480 and the width change is -(1920 / 2) = -960. An image
             // stretched over the full width then covers x = 480 to 1440.
             EXPECT_EQ(img.pixelInset, glm::vec4(480.f, 0.f, -960.f, 0.f));
         }},
        {"AdventureTextureSizeAdjuster leaves a portrait or square screen alone",
         [] {
             for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1000, 1000}}) {
                 Engine e(screen(w, h));
                 SceneObject& o = e.world().create("Card");
                 auto& img = o.addComponent<ImageOverlay>();
                 // Four different values that are not defaults, so a write to any component of the
                 // inset shows. The 1000 x 1000 screen tests the boundary: equal sides do not
                 // count as landscape.
                 img.pixelInset = {1.f, 2.f, 3.f, 4.f};
                 o.addComponent<AdventureTextureSizeAdjuster>();
                 e.frame(1.f / 60.f);
                 EXPECT_EQ(img.pixelInset, glm::vec4(1.f, 2.f, 3.f, 4.f)) << w << "x" << h;
             }
         }},
        {"AdventureTextureSizeAdjuster divides odd widths on integers",
         [] {
             Engine e(screen(1001, 600));
             SceneObject& o = e.world().create("Card");
             auto& img = o.addComponent<ImageOverlay>();
             o.addComponent<AdventureTextureSizeAdjuster>();
             e.frame(1.f / 60.f);
             // 1001 / 4 is 250 and 1001 / 2 is 500 on integers. Float division would give 250.25
             // and -500.5.
             EXPECT_EQ(img.pixelInset, glm::vec4(250.f, 0.f, -500.f, 0.f));
         }},
        {"LoadedTextScript says False until the scene with index 1 is loaded, then True",
         [] {
             Engine e(quietOptions());
             auto build = [](Engine& en) {
                 SceneObject& o = en.world().create("LoadedText");
                 o.addComponent<TextOverlay>();
                 o.addComponent<LoadedTextScript>();
                 // The other two scenes build nothing, so the text survives their loading only
                 // because of this call. The pointer taken below is used after three more loads
                 // and relies on it.
                 o.keepAcrossScenes();
             };
             e.addScene({"First", build});
             e.addScene({"Second", [](Engine&) {}});
             e.addScene({"Third", [](Engine&) {}});
             ASSERT_TRUE(e.openScene("First"));
             TextOverlay* t = e.world().find("LoadedText")->getComponent<TextOverlay>();
             e.frame(1.f / 60.f);
             EXPECT_EQ(t->text, "Loaded: False");
             // Scenes are numbered in the order they were added: First is 0, Second 1 and Third 2.
             // The log gets one such index for each scene that is loaded.
             EXPECT_EQ(e.log().pending(), std::vector<std::string>{"0"});
             e.loadScene("Third");
             e.frame(1.f / 60.f);
             EXPECT_EQ(t->text, "Loaded: False");
             e.loadScene("Second");
             e.frame(1.f / 60.f);
             EXPECT_EQ(t->text, "Loaded: True");
             e.loadScene("Third");
             e.frame(1.f / 60.f);
             EXPECT_EQ(t->text, "Loaded: True") << "stays true";
             EXPECT_EQ(e.log().pending(), (std::vector<std::string>{"0", "2", "1", "2"}));
         }},
        {"InputData adds field by field with OR and leaves the operands alone",
         [] {
             const InputData a(true, false, false), b(false, false, true);
             EXPECT_EQ(a + b, InputData(true, false, true));
             EXPECT_EQ(a, InputData(true, false, false));
             EXPECT_EQ(b, InputData(false, false, true));
             EXPECT_EQ(InputData() + InputData(), InputData(false, false, false));
             // The second field is true in both operands and must stay true, which tells OR apart
             // from exclusive or.
             EXPECT_EQ(InputData(false, true, false) + InputData(false, true, true), InputData(false, true, true));
         }},
        {"AxesGuiController starts at 0  -  0 and shows raw and smoothed Vertical",
         [] {
             Engine e(quietOptions());
             SceneObject& o = e.world().create("Axes");
             auto& t = o.addComponent<TextOverlay>();
             auto& axes = o.addComponent<AxesGuiController>();
             // Runs the start hooks without a whole frame, so the starting text can be read before
             // an update replaces it.
             e.world().runStarts();
             EXPECT_EQ(t.text, "0  -  0");
             (void)axes;
             e.input().pressKey(Key::Up);
             e.frame(1.f / 60.f);
             // The smoothed value moves 0.05 in 1/60 s, a rate of 3 per second, while the raw
             // value jumps straight to 1.
             EXPECT_EQ(t.text, "1  -  0.05");
             e.input().releaseKey(Key::Up);
             e.input().pressKey(Key::Down);
             e.frame(1.f / 60.f);
             // Without the snap, the step of 0.05 down from 0.05 would show 0 here instead of
             // -0.05.
             EXPECT_EQ(t.text, "-1  -  -0.05")
                 << "the smoothed value snaps to 0 when the direction reverses, then moves";
         }},
        {"DeactivateAtStart switches its object off when the scene starts",
         [] {
             Engine e(quietOptions());
             SceneObject& o = e.world().create("Guides");
             o.addComponent<DeactivateAtStart>();
             EXPECT_TRUE(o.activeSelf());
             e.frame(1.f / 60.f);
             EXPECT_FALSE(o.activeSelf());
         }},
        {"HiResScreenShots and ControlAidManager only hold their fields",
         [] {
             // Neither component is attached to an object: dumping the fields needs no world or
             // engine.
             HiResScreenShots shots;
             EXPECT_EQ(shots.fieldsToJson(), (Json{{"superSize", 1}, {"screenshotCount", 0}}));
             ControlAidManager aid;
             EXPECT_EQ(aid.fieldsToJson(), (Json{{"aid", nullptr}}));
         }},
    };
    for (const Case& c : cases) {
        // Puts the row's name into its failure messages. A failed ASSERT leaves only that row's
        // function, so the later rows still run.
        SCOPED_TRACE(c.name);
        c.check();
    }
}
