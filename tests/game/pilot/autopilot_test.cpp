// The autopilot flies the real arcade scene. (The hundred-tube runs for seeds 1 to 5 are measured
// in bench_arcade; here a shorter flight keeps the sanitizer build quick.)
#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/pilot/autopilot.h"
#include "game/scenes/game_definition.h"
#include "game/scenes/zintaro_layout.h"
#include "game/shell/game_config.h"
#include "game/shell/siblings.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

namespace {

// Flies the seeded Zintaro scene frame by frame, without and with the autopilot, and judges the
// flight by the bird's horizontal movement: a velocity of zero marks its end and tubes() its
// progress. The base URL override is set before the engine exists and cleared by the destructor,
// so runs should not overlap. The bird and h pointers belong to the engine's world and must not
// outlive it.
struct PilotRun {
    std::unique_ptr<Engine> engine;
    SceneObject* bird = nullptr;
    FPlayerHorizontalMovement* h = nullptr;

    explicit PilotRun(uint64_t seed) {
        GameConfig::setBaseURLOverride("http://127.0.0.1:1");
        Engine::Options o = test::quietOptions(seed);
        engine = std::make_unique<Engine>(std::move(o));
        registerVollaryScenes(*engine);
        // A constructor cannot use the ASSERT macros, so a failure here is recorded and
        // construction goes on.
        EXPECT_TRUE(engine->openScene("Zintaro"));
        bird = engine->world().find("Bird");
        h = sibling<FPlayerHorizontalMovement>(bird);
    }
    ~PilotRun() { GameConfig::clearBaseURLOverride(); }
};

}  // namespace

TEST(Autopilot, AttachesOnceToTheArcadeBirdOnly) {
    PilotRun r(1);
    enableAutopilot(*r.engine);
    enableAutopilot(*r.engine);
    EXPECT_EQ(r.bird->getComponents<Autopilot>().size(), 1u);
    Engine::Options o = test::quietOptions();
    Engine empty(std::move(o));
    enableAutopilot(empty);  // no bird: nothing happens
    EXPECT_EQ(empty.world().objectCount(), 0u);
}

TEST(Autopilot, WithoutThePilotTheBirdFallsToTheGround) {
    PilotRun r(1);
    // At 60 frames a second, 600 frames allow ten seconds for the fall.
    for (int i = 0; i < 600 && r.h->velocity > 0; ++i) r.engine->frame(1.f / 60.f);
    EXPECT_EQ(r.h->velocity, 0.f);
    EXPECT_EQ(r.h->tubes(), 0);
}

TEST(Autopilot, FliesThroughTheGapsPressingSpace) {
    PilotRun r(3);
    enableAutopilot(*r.engine);
    int frames = 0;
    // The loop ends on a crash, at 25 tubes or after 4000 frames, about 67 seconds; the tube count
    // checked afterwards tells success from the other two.
    while (r.h->velocity > 0 && r.h->tubes() < 25 && frames < 4000) {
        r.engine->frame(1.f / 60.f);
        ++frames;
        // Between the ground and the ceiling all the way.
        const float y = r.bird->position().y;
        ASSERT_GT(y, zintaro::kGroundTop) << "frame " << frames;
        ASSERT_LT(y, zintaro::kTubeTop) << "frame " << frames;
    }
    EXPECT_GE(r.h->tubes(), 25) << "crashed after " << frames << " frames";
    auto* pilot = r.bird->getComponent<Autopilot>();
    ASSERT_NE(pilot, nullptr);
    EXPECT_GT(pilot->fieldsToJson()["flaps"].get<int>(), 25);
}
