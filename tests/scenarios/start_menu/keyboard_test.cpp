// The whole game by keyboard alone, through the runner's key events: from the start menu into a run
// and back, with the dump naming the focused control at every stop.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/scenarios/start_menu/start_menu_script.h"

using namespace vollary::test;

namespace {

// The caption of the control the dump marks as focused (a grid cell's own caption).
std::optional<std::string> focused(const json& snap) {
    for (const auto& c : snap.at("gui")) {
        if (c.value("focused", false)) return c.at("text").get<std::string>();
        if (c.contains("cells"))
            for (const auto& cell : c["cells"])
                if (cell.value("focused", false)) return cell.at("text").get<std::string>();
    }
    return std::nullopt;
}

// Long enough for a new screen to take keys (a quarter of a second).
constexpr int kSettle = 20;

}  // namespace

TEST(KeyboardOnly, FromTheStartMenuIntoARunAndBack) {
    MenuScript s;
    s.dump();                                    // 0: nothing focused before a key
    s.key("tab").dump();                         // 1: the focus shows on the first button
    s.key("down").key("down").dump();            // 2: down the column, past the row's left button
    s.key("up").key("up").wait(kSettle).key("return").wait(kSettle).dump();  // 3: "Start Game" opens the modes
    s.key("return").wait(200).dump();            // 4: "Play Arcade"; the bird falls and the run ends
    s.key("down").dump();                        // 5: from "Try again" to "Back to main menu"
    s.key("return").wait(kSettle).dump();        // 6: back in the start menu
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    ASSERT_GE(snaps.size(), 7u);
    EXPECT_EQ(focused(snaps[0]), std::nullopt);
    EXPECT_EQ(focused(snaps[1]), "Start Game");
    EXPECT_EQ(focused(snaps[2]), "Achievements") << "Start Game, then the Options/About row, then Achievements";
    EXPECT_EQ(snaps[3].at("scene"), "StartMenu");
    EXPECT_EQ(focused(snaps[3]), "Play Arcade");
    EXPECT_EQ(snaps[4].at("scene"), "Zintaro");
    EXPECT_EQ(focused(snaps[4]), "Try again") << "the game-over window opens focused";
    EXPECT_EQ(focused(snaps[5]), "Back to main menu");
    EXPECT_EQ(snaps[6].at("scene"), "StartMenu");
}

TEST(KeyboardOnly, AControllerChoosesALevelAndBacksOut) {
    MenuScript s;
    s.set("menu", "GameMode").pad("dpdown").dump();          // 0: the first button shows focused
    s.pad("dpdown").wait(kSettle).pad("a").wait(kSettle).dump();  // 1: "Play Adventure" opens the grid
    s.pad("dpright").stick("lefty", 0.9).dump();             // 2: 1-2, then the stick down a row
    s.wait(kSettle).pad("a").wait(kSettle).dump();           // 3: the launcher of 1-5
    s.set("menu", "GameMode").wait(kSettle).pad("b").dump();  // 4: B is back
    auto r = runMenu(s);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const auto& snaps = r.dump.at("snapshots");
    ASSERT_GE(snaps.size(), 5u);
    EXPECT_EQ(focused(snaps[0]), "Play Arcade");
    EXPECT_EQ(focused(snaps[1]), "1-1") << "a new screen focuses its first control";
    EXPECT_EQ(focused(snaps[2]), "1-5");
    const json* menu = findComponent(snaps[3], "StartMenu", "StartMenuGuiManager");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->at("menu"), "AventureLauncher");
    EXPECT_EQ(menu->at("levelSelection"), 4);
    EXPECT_EQ(findComponent(snaps[4], "StartMenu", "StartMenuGuiManager")->at("menu"), "Main");
}
