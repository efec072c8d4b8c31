/*
 * Drives a World directly, without an engine, and checks the life of its objects and components.
 * Small components record or count their hooks in storage that belongs to the test, and the tests
 * call the world's passes by hand to see which hook runs when. Further tests cover templates,
 * lookup, scene unloading, transforms and the reading and writing of component fields. The last
 * ones check that the world skips hooks a class does not override, and still runs those it
 * inherits or declares private.
 */
#include <gtest/gtest.h>

#include "engine/scene/world.h"

using namespace vollary;

namespace {

// The hooks write through calls unchecked, so it must be set straight after addComponent, before
// the world runs any pass.
struct Recorder : Component {
    std::vector<std::string>* calls = nullptr;
    std::string id;
    int frames = 0;
    void onCreate() override { calls->push_back(id + ":create"); }
    void onStart() override { calls->push_back(id + ":start"); }
    void onFrame() override {
        ++frames;
        calls->push_back(id + ":frame");
    }
    void onDestroy() override { calls->push_back(id + ":destroy"); }
    VOLLARY_COMPONENT(Recorder, id, frames)
};

// Overrides no hook at all, which makes it the case where every hook counts as unused.
struct Quiet : Component {
    VOLLARY_COMPONENT(Quiet)
};

// Holds one field of each kind that the dump and setField have to tell apart. The order of names
// in the macro is the order in which they are dumped.
struct Fields : Component {
    float velocity = 1.5f;
    int count = 3;
    bool flag = false;
    std::string text = "hi";
    glm::vec3 v{1, 2, 3};
    std::vector<int> list{1, 2};
    SceneObject* ref = nullptr;
    ObjectTemplate* tpl = nullptr;
    VOLLARY_COMPONENT(Fields, velocity, count, flag, text, v, list, ref, tpl)
};

// Starts come first so that a component is started before its first frame hook. Destroyed objects
// are removed last, once no pass can still be visiting them.
void frame(World& w) {
    w.runStarts();
    w.runFrame();
    w.runAfterFrame();
    w.flushDestroyed();
}

}  // namespace

TEST(Scene, HooksRunInOrderAndStartOnceBeforeFirstFrame) {
    World w;
    std::vector<std::string> calls;
    auto& a = w.create("A").addComponent<Recorder>();
    a.calls = &calls;
    a.id = "a";
    w.runCreates();
    frame(w);
    frame(w);
    // Two frames ran, but create and start appear once.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:create", "a:start", "a:frame", "a:frame"}));
}

TEST(Scene, ComponentsCreatedDuringFrameStartNextFrame) {
    World w;
    std::vector<std::string> calls;
    struct Spawner : Component {
        std::vector<std::string>* calls = nullptr;
        bool done = false;
        void onFrame() override {
            // Without this guard the second frame would create another B and its entries would
            // join the list.
            if (done) return;
            done = true;
            auto& r = world().create("B").addComponent<Recorder>();
            r.calls = calls;
            r.id = "b";
        }
        VOLLARY_COMPONENT(Spawner, done)
    };
    w.create("S").addComponent<Spawner>().calls = &calls;
    frame(w);
    // B was created in the middle of the frame pass and must not be picked up by the pass already
    // running.
    EXPECT_TRUE(calls.empty());
    w.runCreates();
    frame(w);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:create", "b:start", "b:frame"}));
}

TEST(Scene, InactiveObjectsWaitAndHierarchyActivation) {
    World w;
    std::vector<std::string> calls;
    auto& parent = w.create("P");
    auto& child = w.create("C", &parent);
    auto& r = child.addComponent<Recorder>();
    r.calls = &calls;
    r.id = "c";
    parent.setActive(false);
    // Switching off the parent leaves the child's own flag alone; only the state derived from the
    // whole chain changes.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    frame(w);
    EXPECT_TRUE(calls.empty());
    parent.setActive(true);
    frame(w);
    // Even the create hook waited for the object to become active. No separate runCreates call was
    // needed here, as frame() delivered it.
    EXPECT_EQ(calls, (std::vector<std::string>{"c:create", "c:start", "c:frame"}));
}

TEST(Scene, DestructionHappensAtEndOfFrameWithChildren) {
    World w;
    std::vector<std::string> calls;
    auto& p = w.create("P");
    auto& c = w.create("C", &p);
    c.addComponent<Recorder>().calls = &calls;
    c.getComponent<Recorder>()->id = "c";
    w.runCreates();
    p.destroy();
    // The mark reaches the children at once, while both objects still count until flushDestroyed.
    // Code later in the same frame can so still hold references to them.
    EXPECT_TRUE(c.destroyed());
    EXPECT_EQ(w.objectCount(), 2u);
    w.flushDestroyed();
    EXPECT_EQ(w.objectCount(), 0u);
    // Only the last entry is compared, because the create entry is in the list as well.
    EXPECT_EQ(calls.back(), "c:destroy");
    EXPECT_EQ(w.find("P"), nullptr);
}

TEST(Scene, TemplatesInstanceAtStoredPositionWithCloneNameAndHavePrototype) {
    World w;
    auto& tpl = w.addTemplate({"Segment", {2, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, [](SceneObject& root) {
                                   auto& floor = root.world().create("Floor", &root);
                                   floor.setLocalPosition({5, 0, 0});
                               }});
    SceneObject& a = w.instantiate(tpl);
    EXPECT_EQ(a.name(), "Segment(Clone)");
    EXPECT_FLOAT_EQ(a.position().x, 2.f);
    // The floor's local 5 is added to the template's stored 2, giving 7 in the world.
    EXPECT_FLOAT_EQ(a.child(0)->position().x, 7.f);
    SceneObject& proto = w.prototype(tpl);
    EXPECT_TRUE(proto.isPrototype());
    EXPECT_EQ(proto.name(), "Segment");
    EXPECT_FLOAT_EQ(proto.child(0)->position().x, 7.f);
    // The two are the clone and its own Floor.
    EXPECT_EQ(w.objectCount(), 2u);  // the prototype is not part of the scene
    // Lookup needs the exact name, so "Segment(Clone)" does not match, and the prototype that does
    // bear the name is not searched.
    EXPECT_EQ(w.find("Segment"), nullptr);
}

TEST(Scene, LookupByTypeClassNameTagAndPath) {
    World w;
    auto& a = w.create("A");
    auto& b = w.create("B", &a);
    b.setTag("Connector");
    a.addComponent<Quiet>();
    a.addComponent<Fields>();
    EXPECT_NE(a.getComponent<Fields>(), nullptr);
    // Lookup by class name must give the very same component as lookup by type.
    EXPECT_EQ(a.getComponent("Fields"), a.getComponent<Fields>());
    EXPECT_EQ(a.getComponent("Nope"), nullptr);
    EXPECT_EQ(w.findWithTag("Connector"), &b);
    EXPECT_EQ(w.find("A/B"), &b);
    EXPECT_EQ(b.path(), "A/B");
    // An empty tag takes the object out of the tag lookup.
    b.setTag("");
    EXPECT_EQ(w.findWithTag("Connector"), nullptr);
}

TEST(Scene, KeptObjectsSurviveSceneUnload) {
    World w;
    auto& kept = w.create("Kept");
    w.create("KeptChild", &kept);
    // Keeping the parent is enough: its child survives with it and is still found by its path.
    kept.keepAcrossScenes();
    w.create("Gone");
    w.addTemplate({"T", {}, {1, 0, 0, 0}, {1, 1, 1}, nullptr});
    w.unloadScene();
    EXPECT_NE(w.find("Kept"), nullptr);
    EXPECT_NE(w.find("Kept/KeptChild"), nullptr);
    EXPECT_EQ(w.find("Gone"), nullptr);
    // Templates belong to the scene and go with it, even while a kept object lives on.
    EXPECT_EQ(w.findTemplate("T"), nullptr);
}

TEST(Scene, EulerAnglesWrapIntoRangeAndRoundTrip) {
    World w;
    auto& o = w.create("O");
    struct Case {
        glm::vec3 in, out;
    };
    // Angles come back in the range from 0 up to but not including 360: -10 becomes 350, 370
    // becomes 10 and 360 becomes 0.
    for (const Case& c : {Case{{0, 0, -10}, {0, 0, 350}}, Case{{370, 0, 0}, {10, 0, 0}},
                          Case{{30, 45, 60}, {30, 45, 60}}, Case{{0, 0, 360}, {0, 0, 0}}}) {
        o.setLocalEulerAngles(c.in);
        EXPECT_NEAR(o.localEulerAngles().x, c.out.x, 1e-3);
        EXPECT_NEAR(o.localEulerAngles().z, c.out.z, 1e-3);
        const glm::vec3 derived = eulerFromQuat(o.localRotation());
        const glm::quat back = quatFromEuler(derived);
        // A quaternion and its negative describe the same rotation, so the dot product may be 1 or
        // -1. The absolute value accepts both.
        EXPECT_NEAR(std::abs(glm::dot(back, o.localRotation())), 1.f, 1e-4);
    }
}

TEST(Scene, WorldTransformsFollowParents) {
    World w;
    auto& p = w.create("P");
    auto& c = w.create("C", &p);
    c.setLocalPosition({1, 0, 0});
    p.setPosition({10, 0, 0});
    p.setLocalEulerAngles({0, 0, 90});
    // A quarter turn about z carries the child's offset (1, 0, 0) to (0, 1, 0). Added to the
    // parent at (10, 0, 0), this gives (10, 1, 0).
    EXPECT_NEAR(c.position().x, 10.f, 1e-4);
    EXPECT_NEAR(c.position().y, 1.f, 1e-4);
    // A world position has to be converted back through the parent's move and turn before it is
    // stored as a local one.
    c.setPosition({0, 0, 0});
    EXPECT_NEAR(c.position().x, 0.f, 1e-4);
    EXPECT_NEAR(c.position().y, 0.f, 1e-4);
}

TEST(Fields, DumpInDeclarationOrderAndSetWithTypeChecks) {
    World w;
    auto& o = w.create("O");
    auto& f = o.addComponent<Fields>();
    f.ref = &o;
    Json j = f.fieldsToJson();
    std::vector<std::string> names;
    for (auto& [k, v] : j.items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"velocity", "count", "flag", "text", "v", "list", "ref", "tpl"}));
    // A reference is dumped as the text that identifies its object, not as the object's contents.
    EXPECT_EQ(j["ref"], "O");
    std::string err;
    EXPECT_TRUE(f.setField("velocity", 6.25, err));
    EXPECT_FLOAT_EQ(f.velocity, 6.25f);
    EXPECT_TRUE(f.setField("flag", true, err));
    EXPECT_TRUE(f.flag);
    EXPECT_TRUE(f.setField("text", "Wren", err));
    EXPECT_EQ(f.text, "Wren");
    struct Bad {
        const char* field;
        Json value;
    };
    // Values are refused rather than converted: 1.5 is not cut to 1 for an int, and 3 does not
    // become a text. A reference cannot be set from a name, although it is dumped as one.
    for (const Bad& b : {Bad{"count", 1.5}, Bad{"flag", "yes"}, Bad{"text", 3}, Bad{"velocity", "fast"},
                         Bad{"ref", "O"}, Bad{"missing", 1}}) {
        // Cleared each round, so that a message left by the previous case cannot pass for this
        // one's.
        err.clear();
        EXPECT_FALSE(f.setField(b.field, b.value, err)) << b.field;
        EXPECT_FALSE(err.empty());
    }
}

TEST(Scene, HookListsDropComponentsThatNeverUseThem) {
    World w;
    for (int i = 0; i < 100; ++i) w.create("Q" + std::to_string(i)).addComponent<Quiet>();
    frame(w);
    frame(w);
    EXPECT_TRUE(w.find("Q0")->getComponent<Quiet>()->hookUnused(Component::FrameHook));
}

namespace {

struct HookCounts {
    int frame = 0, after = 0, gui = 0, loaded = 0;
};

struct EveryHook : Component {
    HookCounts* n = nullptr;
    void onFrame() override { ++n->frame; }
    void onAfterFrame() override { ++n->after; }
    void onGui() override { ++n->gui; }
    void onSceneLoaded(int) override { ++n->loaded; }
    VOLLARY_COMPONENT(EveryHook)
};

// Its hooks come from its base: they are used all the same.
struct InheritedHooks : EveryHook {
    VOLLARY_COMPONENT(InheritedHooks)
};

// The overrides are private here, so code outside the class cannot name them. They still run when
// called through Component, because access is checked on the type used for the call.
class HiddenHooks : public Component {
public:
    HookCounts* n = nullptr;
    VOLLARY_COMPONENT(HiddenHooks)

private:
    void onFrame() override { ++n->frame; }
    void onAfterFrame() override { ++n->after; }
    void onGui() override { ++n->gui; }
    void onSceneLoaded(int) override { ++n->loaded; }
};

// Works for any component with a reachable n. Two rounds are needed: a hook dropped from its list
// after the first pass would give 1 instead of 2.
template <class T>
HookCounts runHooksTwice() {
    World w;
    HookCounts n;
    w.create("O").addComponent<T>().n = &n;
    for (int i = 0; i < 2; ++i) {
        w.runStarts();
        w.runSceneLoaded(0);
        w.runFrame();
        w.runAfterFrame();
        w.runGui();
    }
    return n;
}

}  // namespace

TEST(Scene, HooksAClassOverridesRunHowEverItGetsThem) {
    const struct {
        const char* name;
        HookCounts n;
    } cases[] = {{"own", runHooksTwice<EveryHook>()},
                 {"from a base", runHooksTwice<InheritedHooks>()},
                 {"private", runHooksTwice<HiddenHooks>()}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.n.frame, 2) << c.name;
        EXPECT_EQ(c.n.after, 2) << c.name;
        EXPECT_EQ(c.n.gui, 2) << c.name;
        EXPECT_EQ(c.n.loaded, 2) << c.name;
    }
}

TEST(Scene, HooksAClassLeavesAloneAreKnownWhenItIsAdded) {
    World w;
    // No pass is run in this test, so the answers must be known from the class alone when the
    // component is added.
    auto& quiet = w.create("Q").addComponent<Quiet>();
    for (auto hook : {Component::FrameHook, Component::AfterFrameHook, Component::GuiHook, Component::SceneLoadedHook})
        EXPECT_TRUE(quiet.hookUnused(hook)) << hook;
    auto& busy = w.create("B").addComponent<Recorder>();
    EXPECT_FALSE(busy.hookUnused(Component::FrameHook));
    // Each hook is judged by itself: Recorder overrides onFrame but not onGui.
    EXPECT_TRUE(busy.hookUnused(Component::GuiHook));
}
