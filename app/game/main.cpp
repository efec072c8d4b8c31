// vollary: the game, in a window or --headless.
#include <iostream>
#include <string>
#include <vector>

#include "engine/runtime/runner.h"
#include "game/scenes/game_definition.h"

int main(int argc, char** argv) {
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
    std::cerr << "vollary: the window is not available in this build; run with --headless\n";
    return 3;
}
