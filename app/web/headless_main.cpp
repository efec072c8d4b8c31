// vollary-headless.js: the browser build's game without a page, run by node. It plays a replay
// with the same code the page runs, so a test can prove that a run recorded in one build flies the
// same bird in the other. Files are the machine's own (node's file system); options and output are
// those of `vollary --headless`, for replays: --replay FILE [--trace FILE] [--dump FILE] [--script FILE]
// [--frames N] [--quiet].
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
        std::cerr << "vollary: " << error << "\n";
        return 2;
    }
    // The page's HTTP transport has nothing to talk to under node; a replay brings its replies.
    if (options.replayPath.empty()) {
        std::cerr << "vollary: this build plays replays only (--replay FILE)\n";
        return 2;
    }
    options.headless = true;
    return vollary::runHeadless(options, vollary::vollaryGame());
}
