// What the picture shows of a body between its physics steps: the state it reached in its last two
// steps, blended by the time the frames have carried over since the last one.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_harness.h"

namespace vollary::testing {
namespace {

struct Rig {
    World world;
    PhysicsWorld physics{world};
    bool watching = (world.addObserver(&physics), true);  // before the objects are made
    SceneObject& bird = world.create("Bird");
    SceneObject& wing = world.create("Wing");
    RigidBody& body = bird.addComponent<RigidBody>();
    Rig() {
        wing.setParent(&bird);
        body.useGravity = false;
        body.velocity = {0.f, 5.f, 0.f};  // 0.1 a step
    }
    ~Rig() { world.removeObserver(&physics); }
    float drawnY(const SceneObject& o) const { return o.position().y + physics.drawOffset(o).y; }
};

TEST(DrawOffset, ABodyIsDrawnBetweenItsLastTwoStepsAndItsStateStaysAsStepped) {
    Rig r;
    // 0.005 s frames: four frames to a step. The state moves only at each step; the picture moves
    // a quarter of the step's move every frame, one step behind: when a step has just ended it
    // shows the state before it. Before any step there is nothing to blend from.
    struct Frame {
        float stateY, drawnY;
    };
    const Frame frames[] = {{0.f, 0.f},     {0.f, 0.f},    {0.f, 0.f},     {0.1f, 0.f},   {0.1f, 0.025f},
                            {0.1f, 0.05f}, {0.1f, 0.075f}, {0.2f, 0.1f}, {0.2f, 0.125f}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        r.physics.advance(0.005f);
        EXPECT_NEAR(r.bird.position().y, frames[i].stateY, 1e-5f);
        EXPECT_NEAR(r.drawnY(r.bird), frames[i].drawnY, 1e-5f);
        EXPECT_NEAR(r.drawnY(r.wing), frames[i].drawnY, 1e-5f) << "a child is drawn with its body";
    }
    EXPECT_EQ(r.body.velocity, glm::vec3(0.f, 5.f, 0.f));
}

TEST(DrawOffset, GameCodeMovesAndStoppedBodiesAreNotBlended) {
    Rig r;
    r.physics.advance(0.02f);
    r.physics.advance(0.01f);
    EXPECT_NEAR(r.physics.drawOffset(r.bird).y, -0.05f, 1e-5f);
    EXPECT_EQ(r.physics.drawOffset(r.bird).x, 0.f);
    // A frame's forward move by game code is the frame's own: drawn as it stands.
    r.bird.setPosition(r.bird.position() + glm::vec3(0.3f, 0.f, 0.f));
    EXPECT_EQ(r.physics.drawOffset(r.bird).x, 0.f);
    // A stopped (or paused: frozen) body has nothing to blend after its next step.
    r.body.velocity = glm::vec3(0.f);
    r.physics.advance(0.01f);
    EXPECT_EQ(r.physics.drawOffset(r.bird), glm::vec3(0.f));
    EXPECT_EQ(r.physics.drawOffset(r.wing), glm::vec3(0.f));
}

// The share of frames in which a rising body's picture does not move, by refresh rate: without
// blending it moves only in frames that ran a step (at 144 Hz, about one in three).
TEST(DrawOffset, NoFrameStandsStillAtAnyRefreshRate) {
    for (int hz : {50, 60, 75, 120, 144, 240}) {
        SCOPED_TRACE(hz);
        Rig r;
        const float dt = 1.f / static_cast<float>(hz);
        r.physics.advance(0.02f);  // one step done: there is a move to blend from
        float lastState = r.bird.position().y, lastDrawn = r.drawnY(r.bird);
        int stillState = 0, stillDrawn = 0;
        const int frames = hz * 4;
        for (int f = 0; f < frames; ++f) {
            r.physics.advance(dt);
            const float s = r.bird.position().y, d = r.drawnY(r.bird);
            stillState += s == lastState;
            stillDrawn += std::fabs(d - lastDrawn) < 1e-6f;
            lastState = s;
            lastDrawn = d;
        }
        EXPECT_EQ(stillDrawn, 0);
        EXPECT_NEAR(static_cast<double>(stillState) / frames, std::max(0.0, 1.0 - 50.0 / hz), 0.02)
            << "the state itself still moves in steps";
    }
}

}  // namespace
}  // namespace vollary::testing
