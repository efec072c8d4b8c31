// The arcade as a player sees it at common refresh rates: the autopilot flies the real scene, and
// the bird's height as drawn (its state plus the picture's blend between physics steps) changes in
// every flying frame, while the state itself still moves in steps of 0.02 s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/pilot/autopilot.h"
#include "game/scenes/game_definition.h"
#include "game/shell/game_config.h"
#include "game/shell/siblings.h"
#include "tests/support/quiet_engine.h"

namespace vollary {
namespace {

struct Share {
    double state = 0, drawn = 0;  // frames whose height did not change, of the flying frames
    int flying = 0;
};

// Flies `seconds` of the arcade at `hz` frames a second; god mode keeps the run going past tubes.
Share stillFrames(int hz, double seconds) {
    GameConfig::setBaseURLOverride("http://127.0.0.1:1");
    auto engine = test::quietEngine(7);
    engine->log().setKeep(false);
    registerVollaryScenes(*engine);
    engine->sceneOpened = enableAutopilot;
    EXPECT_TRUE(engine->openScene("Zintaro"));
    enableAutopilot(*engine);
    SceneObject* bird = engine->world().find("Bird");
    auto* h = sibling<FPlayerHorizontalMovement>(bird);
    EXPECT_TRUE(bird && h);
    if (!bird || !h) return {};
    h->godMode = true;
    const double dt = 1.0 / hz;
    auto drawnY = [&] { return bird->position().y + engine->physics().drawOffset(*bird).y; };
    double lastState = bird->position().y, lastDrawn = drawnY();
    int stillState = 0, stillDrawn = 0, flying = 0;
    const int frames = static_cast<int>(seconds * hz);
    for (int f = 0; f < frames; ++f) {
        engine->frame(dt);
        const double s = bird->position().y, d = drawnY();
        if (h->velocity > 0 && f > hz / 10) {  // past the first step, while it flies
            ++flying;
            stillState += s == lastState;
            stillDrawn += std::fabs(d - lastDrawn) < 1e-6;
        }
        lastState = s;
        lastDrawn = d;
    }
    return {static_cast<double>(stillState) / std::max(flying, 1), static_cast<double>(stillDrawn) / std::max(flying, 1),
            flying};
}

TEST(SmoothMotion, TheDrawnBirdMovesInEveryFlyingFrameAtCommonRefreshRates) {
    for (int hz : {60, 75, 120, 144}) {
        SCOPED_TRACE(hz);
        const Share s = stillFrames(hz, 12.0);
        std::printf("%d Hz: the state stands still in %.1f%% of %d flying frames, the picture in %.1f%%\n", hz,
                    s.state * 100, s.flying, s.drawn * 100);
        ASSERT_GT(s.flying, hz * 10);
        EXPECT_LT(s.drawn, 0.01);
        // Without the blend the picture would stand still as often as the state: most frames above 100 Hz.
        EXPECT_NEAR(s.state, 1.0 - 50.0 / hz, 0.03);
    }
}

}  // namespace
}  // namespace vollary
