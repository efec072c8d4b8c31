// The scene-loaded hook: when it runs in the frame, and who hears it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {
// Shared by all components and tests of this file, so each test clears it first; otherwise calls
// from an earlier test would be compared too.
std::vector<std::string> calls;

// The id is filled in after addComponent returns, yet the create entries carry it. This works
// because onCreate runs only once the scene has been built.
struct Listener : Component {
    std::string id;
    void onCreate() override { calls.push_back(id + ":create"); }
    void onStart() override { calls.push_back(id + ":start"); }
    void onSceneLoaded(int index) override { calls.push_back(id + ":loaded " + std::to_string(index)); }
    void onFrame() override { calls.push_back(id + ":frame"); }
    VOLLARY_COMPONENT(Listener, id)
};

// Hears nothing of loads; it must not disturb the others' order.
struct Plain : Component {
    void onFrame() override { calls.push_back("plain:frame"); }
    VOLLARY_COMPONENT(Plain)
};

Listener& listener(Engine& e, const std::string& name, const std::string& id) {
    auto& l = e.world().create(name).addComponent<Listener>();
    l.id = id;
    return l;
}

// Scenes are numbered in the order they are added, so Menu is 0 and Level is 1. These are the
// numbers in the "loaded" entries.
struct Scenes {
    Engine engine{test::quietOptions()};
    Scenes() {
        engine.addScene({"Menu", [](Engine& e) {
                             listener(e, "Keeper", "keeper").object().keepAcrossScenes();
                             e.world().create("Plain").addComponent<Plain>();
                             listener(e, "MenuThing", "menu");
                         }});
        engine.addScene({"Level", [](Engine& e) {
                             listener(e, "LevelA", "a");
                             SceneObject& off = e.world().create("Off");
                             off.addComponent<Listener>().id = "off";
                             // Switched off while the scene is still being built, so not even its
                             // onCreate runs.
                             off.setActive(false);
                             listener(e, "LevelB", "b");
                         }});
    }
};
}  // namespace

TEST(SceneLoadedHook, RunsAfterTheStartHooksOfTheFrameAndBeforeItsUpdates) {
    calls.clear();
    Scenes s;
    // Opening builds the scene at once, so the create hooks have run before any frame.
    ASSERT_TRUE(s.engine.openScene("Menu"));
    // The first scene, opened before the first frame, is heard in frame 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"keeper:create", "menu:create"}));
    calls.clear();
    s.engine.frame(1.f / 60.f);
    // The hooks go in passes over all components: every start, then every load, then every frame.
    // Plain adds its frame entry between the other two because it was created between them.
    EXPECT_EQ(calls, (std::vector<std::string>{"keeper:start", "menu:start", "keeper:loaded 0", "menu:loaded 0",
                                               "keeper:frame", "plain:frame", "menu:frame"}));
    calls.clear();
    s.engine.frame(1.f / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"keeper:frame", "plain:frame", "menu:frame"})) << "once per load";
}

TEST(SceneLoadedHook, ALoadIsHeardByTheKeptAndTheNewComponentsInCreationOrderButNotTheInactive) {
    calls.clear();
    Scenes s;
    ASSERT_TRUE(s.engine.openScene("Menu"));
    s.engine.frame(1.f / 60.f);
    // This only asks for the load. The list is cleared after it and still receives the create
    // entries, so the scene is built inside the next frame.
    s.engine.loadScene("Level");
    calls.clear();
    s.engine.frame(1.f / 60.f);
    // The kept object is neither created nor started again, but hears the load first as the
    // oldest. The menu's other components are gone and add nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:create", "b:create", "a:start", "b:start", "keeper:loaded 1",
                                               "a:loaded 1", "b:loaded 1", "keeper:frame", "a:frame", "b:frame"}));
    // A load that is refused is not heard.
    calls.clear();
    // An unknown name leaves the current scene running, with no create, start or load entry.
    s.engine.loadScene("Nowhere");
    s.engine.frame(1.f / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"keeper:frame", "a:frame", "b:frame"}));
    // Loading the same scene again builds it again, and it is heard again.
    s.engine.loadScene("Level");
    calls.clear();
    s.engine.frame(1.f / 60.f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "keeper:loaded 1"), 1);
}
