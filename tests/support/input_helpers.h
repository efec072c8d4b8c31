#pragma once
// Input as a test feeds it to an engine.
#include "engine/runtime/engine.h"

namespace vollary::test {

// A key that goes down in one frame and up in the next; both frames run.
inline void pressKeyOnce(Engine& engine, Key key, double dt = 1.0 / 60.0) {
    engine.input().pressKey(key);
    engine.frame(dt);
    engine.input().releaseKey(key);
    engine.frame(dt);
}

}  // namespace vollary::test
