// GUI cost per frame: both passes of a start-menu-like window, a long scrolled list, and text measuring.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/text/font.h"
#include "tests/support/gui_frame.h"

namespace {

using namespace vollary;

// Passing a lambda here builds a new std::function on each call, so that small cost is part of
// every timed frame. The fixed 1080 by 1920 screen leaves the windows below margins of 54 at the
// sides (54 + 972 + 54) and 192 above and below (192 + 1536 + 192).
void runFrame(Gui& gui, Input& input, const std::function<void()>& ui) {
    vollary::test::runGuiFrame(gui, input, 1080, 1920, ui);
}

void BM_MainMenuFrame(benchmark::State& state) {
    Gui gui;
    Input input;
    // A reference, so the sizes set here change the skin held by `gui`. They are set once, outside
    // the timed loop.
    GuiSkin& skin = gui.skin("InGameMenuSkin");
    skin.button.fontSize = 98;
    skin.label.fontSize = 108;
    const auto ui = [&] {
        gui.setSkin(skin);
        gui.window(0, {54, 192, 972, 1536}, [&](int) {
            gui.label("Vollary");
            gui.button("Start Game");
            gui.beginHorizontal();
            gui.button("Options");
            gui.button("About");
            gui.endHorizontal();
            gui.button("Achievements");
            gui.button("Try Zintaro");
            gui.button("Ranking (57)");
            gui.button("Exit");
        });
    };
    for (auto _ : state) {
        runFrame(gui, input, ui);
        benchmark::DoNotOptimize(gui.controls().data());
    }
}
BENCHMARK(BM_MainMenuFrame);

void BM_RankingListFrame(benchmark::State& state) {
    Gui gui;
    Input input;
    std::vector<std::string> rows;
    // Row 1 reads rank 1 and score 999, row 100 rank 100 and score 900.
    for (int i = 1; i <= state.range(0); ++i)
        rows.push_back(std::to_string(i) + "\tSomePlayerName\t" + std::to_string(1000 - i));
    // Declared outside the lambda because the offset must outlast a frame: each run passes in the
    // last one and keeps what comes back.
    glm::vec2 scroll{0, 0};
    const auto ui = [&] {
        gui.window(0, {54, 192, 972, 1536}, [&](int) {
            gui.label("Ranking");
            scroll = gui.beginScrollView(scroll);
            // Submits every row, in view or not, so the work here grows with the row count.
            for (const auto& r : rows) gui.label(r);
            gui.endScrollView();
            gui.button("Back");
        });
    };
    for (auto _ : state) {
        runFrame(gui, input, ui);
        benchmark::DoNotOptimize(gui.controls().data());
    }
}
BENCHMARK(BM_RankingListFrame)->Arg(20)->Arg(100);

void BM_MeasureLine(benchmark::State& state) {
    // Fetched before the loop, so only the measuring is timed.
    const Font& f = Font::get(FontFace::Regular);
    for (auto _ : state) benchmark::DoNotOptimize(f.measureLine("Back to main menu", 98));
}
BENCHMARK(BM_MeasureLine);

void BM_WrapParagraph(benchmark::State& state) {
    const Font& f = Font::get(FontFace::Regular);
    // The two literals join into one string without line breaks, so any break in the result comes
    // from the wrapping.
    const std::string text =
        "Fly through the tubes without touching anything. Tap to flap, and collect the power-ups to keep the lights on "
        "for as long as you can while the bird speeds up.";
    for (auto _ : state) benchmark::DoNotOptimize(f.wrap(text, 40, 600));
}
BENCHMARK(BM_WrapParagraph);

}  // namespace

BENCHMARK_MAIN();
