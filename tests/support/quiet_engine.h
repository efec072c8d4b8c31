#pragma once
// An engine for in-process tests: a fixed seed and no log echo; everything else as the engine's
// defaults. Options the test needs besides (screen, platform, device) go on the returned options.
//
//   auto engine = vollary::test::quietEngine(7);
//   auto o = vollary::test::quietOptions();  o.screenWidth = 480;  Engine e(std::move(o));
#include <cstdint>
#include <memory>

#include "engine/runtime/engine.h"

namespace vollary::test {

inline Engine::Options quietOptions(uint64_t seed = 1) {
    Engine::Options o;
    o.seed = seed;
    o.echoLog = false;
    return o;
}

inline std::unique_ptr<Engine> quietEngine(uint64_t seed = 1) { return std::make_unique<Engine>(quietOptions(seed)); }

}  // namespace vollary::test
