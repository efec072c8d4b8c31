// A screen that changes size between frames asks every started component to size itself again,
// once, before the frame's per-frame hooks; a steady screen never does.
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/scene/scene_object.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

// The hooks write through calls without a check, so a test must set it before the first frame. The
// size is read from the platform at the moment of the call, which shows what a hook would see.
struct Sized : Component {
    std::vector<std::string>* calls = nullptr;
    void onStart() override { calls->push_back("start " + size()); }
    void onFrame() override { calls->push_back("frame"); }
    void onScreenResized() override { calls->push_back("resized " + size()); }
    std::string size() const {
        return std::to_string(engine().platform().screenWidth()) + "x" +
               std::to_string(engine().platform().screenHeight());
    }
    VOLLARY_COMPONENT(Sized)
};

// A fixed starting size, so that the expected texts can be spelled out.
Engine::Options quiet() {
    Engine::Options o = test::quietOptions();
    o.screenWidth = 1280;
    o.screenHeight = 720;
    return o;
}

}  // namespace

TEST(ScreenResize, StartedComponentsHearOfEveryNewSizeOnceBeforeTheirFrame) {
    Engine e(quiet());
    std::vector<std::string> calls;
    auto& sized = e.world().create("A").addComponent<Sized>();
    sized.calls = &calls;
    SceneObject& hidden = e.world().create("Hidden");
    hidden.addComponent<Sized>().calls = &calls;
    e.frame(1 / 60.0);
    e.frame(1 / 60.0);
    hidden.setActive(false);  // an inactive object hears of it too: it may be shown later
    e.platform().setScreenSize(720, 1280);
    e.frame(1 / 60.0);
    e.frame(1 / 60.0);
    e.platform().setScreenSize(960, 540);
    // Set twice to the same size before one frame: a single round of resized entries must follow.
    e.platform().setScreenSize(960, 540);
    e.frame(1 / 60.0);
    // Frames one and two give two starts and four frame entries. Afterwards the hidden object adds
    // only its resized entries, so frame three gives two resized and one frame, frame four one
    // frame, and frame five again two resized and one frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"start 1280x720", "start 1280x720", "frame", "frame", "frame", "frame",
                                               "resized 720x1280", "resized 720x1280", "frame", "frame",
                                               "resized 960x540", "resized 960x540", "frame"}));
}

TEST(ScreenResize, AComponentStartingOnTheNewSizeStartsWithIt) {
    Engine e(quiet());
    std::vector<std::string> calls;
    e.frame(1 / 60.0);
    e.platform().setScreenSize(405, 720);
    // Added after the size changed and before any frame has seen it, so its start hook must
    // already read the new size.
    e.world().create("Late").addComponent<Sized>().calls = &calls;
    e.frame(1 / 60.0);
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "start 405x720");
}
