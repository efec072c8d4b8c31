// Screen contents that the navigation tests do not reach: the gap marker between ranking rows, a
// finished download with no rows, a level grid longer than nine names, the kinds and skins of the
// about screen's rows, and the scroll offsets each list keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "game/scenes/about_links.h"
#include "game/shell/settings_keys.h"
#include "start_menu_fixture.h"

using namespace vollary;
using namespace vollary::test;

namespace {

// Puts the start menu on a chosen screen, draws a frame and checks the controls that the GUI
// recorded for it. A test calls open() first, because menu() and the control lookups need the
// engine built there. The ranking tests then go through showRows, which fills the ranking observer
// as a finished download and draws, and rankingList reads the drawn rows back. The level and about
// tests reach their screens by setting the menu name or by clicking. Pointers to recorded controls
// are used up before the next frame is drawn.
class Screens : public StartMenuFixture {
protected:
    // Texts of the labels between the tab name and "Change my nick".
    std::vector<std::string> rankingList() {
        std::vector<std::string> out;
        bool inside = false;
        for (const auto& c : engine->gui().controls()) {
            // Labels recorded before the scroll view, such as a tab name, are not rows. Without a
            // scroll view the result stays empty.
            if (c.kind == "scrollview") {
                inside = true;
                continue;
            }
            // The nick button closes the list, so labels drawn after it are not counted.
            if (c.kind == "button" && c.text == "Change my nick") break;
            if (inside && c.kind == "label") out.push_back(c.text);
        }
        return out;
    }

    void showRows(const std::vector<int>& positions) {
        // The screen is chosen by name, without a click, and is drawn by the frame() at the end.
        menu().menu = "Ranking";
        const auto& obs = menu().rankingObserver();
        ASSERT_NE(obs, nullptr);
        // Rows left from an earlier call or download would mix with the ones under test.
        obs->ranking.clear();
        // Name and points follow from the position: 5 becomes "Bird5" with 100 - 5 = 95 points,
        // drawn as "5\tBird5\t95".
        for (int p : positions)
            obs->ranking.push_back({p, "Bird" + std::to_string(p), static_cast<float>(100 - p), "1", false});
        obs->State = RankingObserver::DONE;
        frame();
    }
};

// One ranking reply and the label texts expected for it, gap markers included. The name becomes
// the suffix of the test's name.
struct GapCase {
    const char* name;
    std::vector<int> positions;
    std::vector<std::string> shown;
};

class RankingGaps : public Screens, public ::testing::WithParamInterface<GapCase> {};

// A marker belongs between two neighbours whose positions differ by more than one: 10 and 12 get
// ". . .", while 2 and 2 or 2 and 3 get none. A first row at 5 gets none above it either.
TEST_P(RankingGaps, MarkerOnlyWhereAPositionIsSkipped) {
    open();  // portrait: one tab between the columns
    showRows(GetParam().positions);
    EXPECT_EQ(rankingList(), GetParam().shown);
    // An empty list would also come from a screen that was not drawn, so the tab and the button
    // confirm that the ranking is up.
    EXPECT_TRUE(has("Daily", "label"));
    EXPECT_TRUE(has("Change my nick", "button"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RankingGaps,
    ::testing::Values(
        GapCase{"SharedPositions", {1, 2, 2, 3}, {"1\tBird1\t99", "2\tBird2\t98", "2\tBird2\t98", "3\tBird3\t97"}},
        GapCase{"FirstRowFarDown", {5, 6}, {"5\tBird5\t95", "6\tBird6\t94"}},
        GapCase{"OneSkipped", {10, 12}, {"10\tBird10\t90", ". . .", "12\tBird12\t88"}}, GapCase{"EmptyReply", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Selection is by zero-based index into LevelNames, and a level opens once the one before it is
// completed.
TEST_F(Screens, TheTenthLevelOfALongerListOpensItsLauncher) {
    // The setting is written before the scene opens, so the menu starts with L9 completed.
    open(1080, 1920, PlatformKind::Linux, [](Engine& e) { e.settings().setInt(keys::levelUnlocked("L9"), 1); });
    StartMenuGuiManager& m = menu();
    m.LevelNames.clear();
    for (int k = 1; k <= 12; ++k) m.LevelNames.push_back("L" + std::to_string(k));
    // Brings the textures to the same count as the names. The added ones repeat the first, so the
    // scene must supply at least one.
    m.LevelTextures.resize(12, m.LevelTextures.front());
    m.menu = "SelectLevel";
    frame();
    const GuiControlRecord* grid = control("", "grid");
    ASSERT_NE(grid, nullptr);
    // A shorter grid stops the test here, before cells 9 and 11 are indexed.
    ASSERT_EQ(grid->cells.size(), 12u);
    // Three to a row: the tenth name starts the fourth row, under the first.
    EXPECT_EQ(grid->cells[9].rect.x, grid->cells[0].rect.x);
    // Index 6 starts the third row (6 / 3 = 2) and index 11 ends the fourth (11 / 3 = 3), so y
    // grows from 6 to 9 and is equal for 9 and 11.
    EXPECT_GT(grid->cells[9].rect.y, grid->cells[6].rect.y);
    EXPECT_EQ(grid->cells[9].rect.y, grid->cells[11].rect.y);

    engine->log().takeLines();  // what came before
    click("L10", "grid");
    EXPECT_EQ(m.menu, "AventureLauncher");
    EXPECT_EQ(m.levelSelection, 9);
    EXPECT_TRUE(has("Play L10"));  // its predecessor L9 was completed
    bool logged = false;
    // The flag keeps an earlier match when later lines differ.
    for (const auto& line : engine->log().pending()) logged = logged || line == "Level selection: 9";
    EXPECT_TRUE(logged);
    click("Back");
    // L10 was opened but not completed, so the level after it stays locked.
    click("L11", "grid");
    EXPECT_TRUE(has("Level L11 locked"));
}

TEST_F(Screens, AboutRowsAreHeadingsTextsAndLinksInTheirSkins) {
    open();
    click("About");
    // Names and captions come from the credits themselves, so the test checks their place and
    // kind, not their spelling.
    const AboutCredits& c = vollaryAboutCredits();
    const StartMenuGuiManager& m = menu();
    const glm::vec4 heading = m.AboutMenuSkinNegrita->label.normal.textColor;
    const glm::vec4 text = m.AboutMenuSkin->label.normal.textColor;
    // With equal colours the checks below could not tell a heading from a text.
    ASSERT_NE(heading, text);
    struct Row {
        std::string kind, text;
        // Picks the label colour to expect; it is not used for buttons.
        bool bold;
    };
    const std::vector<Row> expected = {
        {"label", "Version 1.6", false},
        {"label", "", false},
        {"label", "Quova Studios", true},
        {"button", c.studioWeb.caption, false},
        {"button", c.studioAccount.caption, false},
        {"button", c.studioMail.caption, false},
        {"label", "", false},
        {"label", "Game Design and development", true},
        {"label", c.designer, false},
        {"label", "", false},
        {"label", "Aditional development", true},
        {"label", c.additionalDeveloper, false},
        {"label", "", false},
        {"label", "In-game music by", true},
        {"button", c.musicAuthor.caption, false},
        {"label", "Cheep sound by", true},
        {"button", c.cheepAuthor.caption, false},
        {"label", "Crash sound by", true},
        {"button", c.crashAuthor.caption, false},
    };
    std::vector<const GuiControlRecord*> rows;
    bool inside = false;
    for (const auto& ctl : engine->gui().controls()) {
        if (ctl.kind == "scrollview") {
            inside = true;
            continue;
        }
        // "Back" belongs to the screen, not to the credits. Other kinds of control are skipped, so
        // the index matches the expected table.
        if (inside && (ctl.kind == "label" || ctl.kind == "button") && ctl.text != "Back") rows.push_back(&ctl);
    }
    // Equal sizes keep the index below within both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(rows[k]->kind, expected[k].kind);
        EXPECT_EQ(rows[k]->text, expected[k].text);
        // Integer division: 1080 / 16 = 67, for headings, texts and links alike.
        EXPECT_EQ(rows[k]->fontSize, 1080 / 16);
        if (expected[k].kind == "label") {
            EXPECT_EQ(rows[k]->textColor, expected[k].bold ? heading : text);
        }
    }
}

// Gives two lists different offsets and switches screens, so an offset shared between lists would
// show up as a wrong value.
TEST_F(Screens, EachListKeepsItsOwnScrollOffset) {
    open();
    // Set without showing the about screen; drawing the other lists must leave it at 5.
    menu().aboutScrollPosition = {0.f, 5.f};
    // Enough ranking rows to scroll.
    showRows({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40});
    menu().rankingScrollPosition = {0.f, 60.f};
    frame();
    EXPECT_FLOAT_EQ(menu().rankingScrollPosition.y, 60.f);
    menu().menu = "Achievements";
    frame();
    // The achievement list was never scrolled, so 60 here would mean it took over the ranking's
    // offset.
    EXPECT_FLOAT_EQ(menu().achievementScrollPosition.y, 0.f);
    EXPECT_FLOAT_EQ(menu().rankingScrollPosition.y, 60.f);
    EXPECT_FLOAT_EQ(menu().aboutScrollPosition.y, 5.f);
    menu().menu = "Ranking";
    frame();
    const GuiControlRecord* list = control("", "scrollview");
    ASSERT_NE(list, nullptr);
    // Reads the offset the scroll view was drawn with, not just the stored field; element 1 is the
    // vertical part.
    EXPECT_FLOAT_EQ(list->value[1].get<float>(), 60.f);
}

}  // namespace
