// vollary: the game, in a window or --headless.
#include <iostream>
#include <string>
#include <vector>

#include "engine/render/window_app.h"
#include "engine/render/window_app_runner.h"
#include "engine/runtime/runner.h"
#include "game/scenes/game_definition.h"

namespace {
bool gWindowed = false;
}

// The X and GL libraries keep a few allocations until exit; leak checks of sanitizer builds
// only make sense for headless runs.
extern "C" int __lsan_is_turned_off() { return gWindowed ? 1 : 0; }

int main(int argc, char** argv) {
    vollary::markProcessStart();
    std::vector<std::string> args(argv + 1, argv + argc);
    vollary::RunnerOptions options;
    std::string error;
    if (!vollary::parseRunnerOptions(args, options, error)) {
        std::cerr << "vollary: " << error << " (see --help)\n";
        return 2;
    }
    if (options.help) {
        std::cout << vollary::runnerUsage();
        return 0;
    }
    const vollary::GameDefinition game = vollary::vollaryGame();
    if (options.headless) return vollary::runHeadless(options, game);
    gWindowed = true;
    return vollary::runWindowedGame(options, game);
}
