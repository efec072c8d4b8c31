#pragma once
// A click in an in-process engine, as a player makes it: the pointer goes down over the control
// with this caption in one frame and up in the next, whose GUI pass acts on it.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/engine.h"

namespace vollary::test {

inline void clickControl(Engine& engine, const std::string& caption, double dt = 1.0 / 60.0) {
    auto at = engine.gui().findControl(caption, "", 0);
    ASSERT_TRUE(at.has_value()) << "no control '" << caption << "'";
    engine.input().mouseDown(*at);
    engine.frame(dt);
    engine.input().mouseUp(*at);
    engine.frame(dt);
}

}  // namespace vollary::test
