/*
 * Drives the start menu as a small state machine keyed by the string in `menu`. onGui picks the
 * drawing routine for that string and runs it inside one centred window; the routine draws its
 * widgets and reacts to their clicks in the same pass, often by writing a new string. onFrame
 * handles Escape and the touch that closes the help picture. Ranking data arrives through a shared
 * observer that the connector receives and the ranking screen polls. useSkin changes the skin for
 * the widgets drawn after it, so the order of those calls matters, and setStyles must have sized
 * the skins first.
 */
#include "game/start_menu/start_menu_gui_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievement_manager.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/star_menu_ambience.h"

namespace vollary {

// ---- Engine hooks ---------------------------------------------------------------------------

void StartMenuGuiManager::onCreate() {
    // Remembers an earlier game-services sign-in; nothing connects to the services yet.
    (void)engine().settings().getInt(keys::GPGAuthenticated, 0);
    connectGooglePlayGames();
}

void StartMenuGuiManager::onStart() {
    Engine& e = engine();
    AchievementStartLayaout = GuiOptions::fixed(static_cast<float>(starW), static_cast<float>(starH));
    // The comparison is strict, so a square screen counts as not wide.
    ScreenIsWide = e.platform().screenWidth() > e.platform().screenHeight();
    SOrientation = e.platform().orientation();
    setStyles();
    nickString = e.settings().getString(keys::Nick, keys::DefaultNick);
    // The observer exists from the start in the REQUEST state, though no download has been asked
    // for. Opening the ranking or picking a tab replaces it through loadRanking.
    RankingObserverObject = std::make_shared<RankingObserver>();
    RankingObserverObject->State = RankingObserver::REQUEST;
    RanConnector = nullptr;
    // The connector is looked up before syncGameWithServer, which uses it. If no object carries
    // the tag, RanConnector stays null and the code that uses it skips its server calls.
    if (SceneObject* o = e.world().findWithTag(QuovaRankingConnector::kTag))
        RanConnector = o->getComponent<QuovaRankingConnector>();
    syncGameWithServer();

    // A level name left in this static field makes the menu open on the launcher for the level
    // after it. An empty name leaves the menu on the screen it already had.
    if (AdventureInfo::LevelThatWantsNextToBeLaunched.empty()) return;
    menu = "AventureLauncher";
    const auto it = std::find(LevelNames.begin(), LevelNames.end(), AdventureInfo::LevelThatWantsNextToBeLaunched);
    const int index = it == LevelNames.end() ? -1 : static_cast<int>(it - LevelNames.begin());
    // With five levels, finishing the third (index 2) selects 3, the fourth. Finishing the last
    // gives 5, which launcherLevel brings back to 4. A name that is not in the list has index -1
    // and so selects 0, the first level.
    levelSelection = index + 1;
    // Cleared once used, so the next visit to the menu does not jump to the launcher again.
    AdventureInfo::LevelThatWantsNextToBeLaunched.clear();
}

// A window resized (or a browser later) is sized like a new start: the style pass for the new
// size, whether or not the orientation turned.
void StartMenuGuiManager::onScreenResized() {
    Engine& e = engine();
    AchievementStartLayaout = GuiOptions::fixed(static_cast<float>(starW), static_cast<float>(starH));
    // Storing the new orientation here keeps the next onGui from seeing a turn and running the
    // style pass a second time.
    SOrientation = e.platform().orientation();
    setStyles();
    ScreenIsWide = e.platform().screenWidth() > e.platform().screenHeight();
}

void StartMenuGuiManager::onFrame() {
    Input& in = engine().input();
    if (in.keyDown(Key::Escape)) {
        // The cases form one else-if chain so that a press moves a single step. As separate ifs, a
        // press on the options screen would set "Main" and then go straight on to the quit below.
        if (menu == "Options" || menu == "About" || menu == "Achievements" || menu == "Help" || menu == "Ranking" ||
            menu == "GameMode") {
            if (menu == "Help" && helpTexture) helpTexture->object().setActive(false);
            menu = "Main";
        } else if (menu == "Change my nick") {
            menu = "Ranking";
        } else if (menu == "Main") {
            engine().platform().quit();
        }
    }

    // The help picture closes at the first touch that begins after a frame without touches.
    const int touches = in.touchCount();
    if (menu == "Help" && touches == 0) {
        helpStable = true;
    } else if (helpStable && menu == "Help" && touches > 0) {
        if (helpTexture) helpTexture->object().setActive(false);
        helpStable = false;
        menu = "Main";
    }

    if (chivatex) chivatex->text = "input: " + std::to_string(touches);
}

void StartMenuGuiManager::onGui() {
    Engine& e = engine();
    Gui& gui = e.gui();
    const Platform& p = e.platform();
    // A turn is also caught here, before anything is drawn, so the window and its fonts are sized
    // for the new orientation in this same pass.
    if (p.orientation() != SOrientation) {
        SOrientation = p.orientation();
        setStyles();
        ScreenIsWide = p.screenWidth() > p.screenHeight();
    }
    useSkin(InGameMenuSkin);

    const int sw = p.screenWidth(), sh = p.screenHeight();
    // Proportions are whole percentages: a width of 1080 at 90 gives 972, and the window starts at
    // (1080 - 972) / 2 = 54. On a wide screen hProportion is ignored and the window takes the full
    // height.
    const int w = sw * wProportion / 100;
    const int h = ScreenIsWide ? sh : sh * hProportion / 100;
    const GuiRect rect{static_cast<float>((sw - w) / 2), static_cast<float>((sh - h) / 2), static_cast<float>(w),
                       static_cast<float>(h)};

    using Routine = void (StartMenuGuiManager::*)(int);
    // The routine is fixed before the window is drawn. A button that changes `menu` therefore lets
    // its own screen finish, closing the groups it opened, and the new screen appears at the next
    // onGui. A new screen needs a line in this chain.
    Routine routine = nullptr;
    if (menu == "Main") routine = &StartMenuGuiManager::drawMainMenu;
    else if (menu == "Options") routine = &StartMenuGuiManager::drawOptionsMenu;
    else if (menu == "About") routine = &StartMenuGuiManager::drawAboutMenu;
    else if (menu == "Achievements") routine = &StartMenuGuiManager::drawAchievementsMenu;
    else if (menu == "Help") routine = &StartMenuGuiManager::drawHelpMenu;
    else if (menu == "Ranking") routine = &StartMenuGuiManager::drawRankingMenu;
    else if (menu == "Change my nick") routine = &StartMenuGuiManager::drawChangeNickMenu;
    else if (menu == "GameMode") routine = &StartMenuGuiManager::drawGameModeMenu;
    else if (menu == "AventureLauncher") routine = &StartMenuGuiManager::drawAventureLauncherMenu;
    else if (menu == "SelectLevel") routine = &StartMenuGuiManager::drawSelectLevelMenu;
    // A string without a routine draws no window at all, so the names compared here must match
    // those the buttons assign, letter for letter, "AventureLauncher" included.
    if (!routine) return;
    gui.window(
        0, rect, [this, routine](int id) { (this->*routine)(id); }, "");
}

// ---- Main menu ------------------------------------------------------------------------------

void StartMenuGuiManager::drawMainMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    const PlatformKind platform = e.platform().kind();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Vollary");
    useSkin(InGameMenuSkin);
    if (gui.button("Start Game")) menu = "GameMode";
    gui.beginHorizontal();
    if (gui.button("Options")) menu = "Options";
    if (gui.button("About")) menu = "About";
    gui.endHorizontal();
    if (gui.button("Achievements")) menu = "Achievements";
    if (platform != PlatformKind::Android) {
        if (gui.button("Try Zintaro")) openLink(aboutCredits.siblingPageFor(platform));
    }
    // The caption is rebuilt from the stored value on each pass, so it follows a change without
    // further work; nothing stored reads as 0.
    const std::string ranking = "Ranking (" + std::to_string(e.settings().getInt(keys::Tubes, 0)) + ")";
    if (gui.button(ranking)) {
        menu = "Ranking";
        // The stored result is offered to the server before the list is requested. When the
        // settings already count as synchronized, the first call sends nothing.
        syncGameWithServer();
        loadRanking();
    }
    if (platform != PlatformKind::WinStoreX86 && platform != PlatformKind::WinStoreX64) {
        if (gui.button("Exit")) e.platform().quit();
    }
    gui.endVertical();
}

// ---- Game mode, level selection, launcher ---------------------------------------------------

void StartMenuGuiManager::drawGameModeMenu(int) {
    Gui& gui = engine().gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nSelect Game Mode\n");
    useSkin(InGameMenuSkin);
    gui.label("Arcade Mode (classic)");
    if (primaryButton(InGameMenuSkin, "Play Arcade")) engine().loadScene("Zintaro");
    gui.label("Adventure Mode (new)");
    if (gui.button("Play Adventure")) menu = "SelectLevel";
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawSelectLevelMenu(int) {
    Gui& gui = engine().gui();
    // The grid is always drawn with nothing highlighted, so a value left from an earlier visit
    // cannot open the launcher by itself.
    int previous = levelSelection;
    // The launcher needs levelSelection to stay set while it is shown, so the reset waits until
    // the grid is drawn again after Back.
    if (levelSelection >= 0) {
        levelSelection = -1;
        previous = -1;
    }
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nSelect Level\n");
    useSkin(StartMenuSelectLevelSkin);
    adventureScrollPosition = gui.beginScrollView(adventureScrollPosition);
    // Locked levels read as locked already here; a click on one still opens its launcher, which
    // says so.
    std::vector<bool> locked(LevelNames.size());
    // Lock states are read from the settings on each pass, one lookup for each level after the
    // first, so nothing here has to be told when a level is unlocked.
    for (size_t k = 0; k < locked.size(); ++k) locked[k] = !levelUnlocked(static_cast<int>(k));
    levelSelection = gui.selectionGrid(levelSelection, LevelNames, 3, gui.currentSkin().button, {}, locked);
    gui.endScrollView();
    // Both values are -1 before the grid is drawn, so a difference means a click in this pass.
    // Clicking the third level returns 2, and 2 against -1 opens the launcher, which then reads
    // levelSelection.
    if (levelSelection != previous) {
        menu = "AventureLauncher";
        engine().log().write("Level selection: " + std::to_string(levelSelection));
    }
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "GameMode";
    gui.endVertical();
}

bool StartMenuGuiManager::levelUnlocked(int i) const {
    if (i <= 0) return true;
    // The flag is stored under the name of the level before: index 2 looks up LevelNames[1]. The
    // index must not exceed the number of names. Reordering or renaming levels changes which flag
    // opens which level.
    return engine().settings().getInt(keys::levelUnlocked(LevelNames[static_cast<size_t>(i - 1)]), 0) != 0;
}

int StartMenuGuiManager::launcherLevel() const {
    // This test has to come first: with no names the upper bound below would be -1, under the
    // lower bound 0, and std::clamp is undefined for such a range. Otherwise a selection of -1
    // becomes 0, the first level.
    if (LevelNames.empty()) return -1;
    return std::clamp(levelSelection, 0, static_cast<int>(LevelNames.size()) - 1);
}

void StartMenuGuiManager::drawAventureLauncherMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    const int i = launcherLevel();
    if (LevelIntro) {
        // The texture list may be shorter than the name list. A level without a texture leaves the
        // overlay's earlier image in place.
        if (i >= 0 && i < static_cast<int>(LevelTextures.size()))
            if (auto* overlay = LevelIntro->getComponent<ImageOverlay>())
                overlay->image = LevelTextures[static_cast<size_t>(i)];
        // The picture is switched on at each pass, so both ways out of this screen, Play and Back,
        // have to switch it off themselves.
        LevelIntro->setActive(true);
    }
    gui.beginVertical();
    useSkin(StartMenuSelectLevelTitleSkin);
    gui.label("\n");
    useSkin(BackButtonSkin);
    // Without level names the index is -1, and Back is the only button drawn.
    if (i >= 0) {
        const std::string& name = LevelNames[static_cast<size_t>(i)];
        if (!levelUnlocked(i)) {
            gui.label("Level " + name + " locked");
        } else if (primaryButton(BackButtonSkin, "Play " + name)) {
            if (LevelIntro) LevelIntro->setActive(false);
            e.loadScene(name);
        }
    }
    if (gui.button("Back")) {
        if (LevelIntro) LevelIntro->setActive(false);
        menu = "SelectLevel";
    }
    gui.endVertical();
}

// ---- Ranking and nickname -------------------------------------------------------------------

void StartMenuGuiManager::loadRanking() {
    // Each load gets a fresh observer. An answer to an earlier request, say for the daily list
    // after a click on Weekly, goes to the observer handed out with that request and not to the
    // one now on screen.
    RankingObserverObject = std::make_shared<RankingObserver>();
    RankingObserverObject->State = RankingObserver::REQUEST;
    if (!RanConnector) return;
    switch (rankingToShow) {
        case 0:
            RanConnector->DownloadDailyRanking(RankingObserverObject);
            break;
        case 1:
            RanConnector->DownloadWeeklyRanking(RankingObserverObject);
            break;
        case 2:
            RanConnector->DownloadGlobalRanking(RankingObserverObject);
            break;
        // Other values send no request, and the ranking screen draws neither tabs nor a caption
        // for them.
        default:
            break;
    }
}

void StartMenuGuiManager::syncGameWithServer() {
    StoredSettings& s = engine().settings();
    if (QuovaRankingConnector::IsSynchronized(s)) return;
    // A nick that was never stored is sent as DefaultNickForServerSync, a separate key constant
    // from the default shown in the nick field.
    if (RanConnector)
        RanConnector->Sync(s.getInt(keys::Tubes, 0), s.getString(keys::Nick, keys::DefaultNickForServerSync));
}

std::string StartMenuGuiManager::formatScore(float score) {
    // Whole scores print as integers, 12 as "12", while 12.5 goes on to %g and prints "12.5". The
    // finite test and the 1e15 bound keep the cast within long long; a score of 1e15 prints as
    // "1e+15".
    if (std::isfinite(score) && score == std::trunc(score) && std::fabs(score) < 1e15f)
        return std::to_string(static_cast<long long>(score));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(score));
    return buf;
}

std::string StartMenuGuiManager::rankingRowText(const RankingEntry& entry, const std::string& separator) {
    return std::to_string(entry.position) + separator + entry.name + separator + formatScore(entry.score);
}

const std::vector<std::string>& StartMenuGuiManager::rankingRowTexts(const std::shared_ptr<RankingObserver>& obs,
                                                                     const std::string& separator) {
    // A done download's rows never change, so their texts are made once per download and width.
    if (obs != rowTextsOf_ || separator != rowTextsSeparator_ || rowTexts_.size() != obs->ranking.size()) {
        rowTexts_.clear();
        for (const RankingEntry& entry : obs->ranking) rowTexts_.push_back(rankingRowText(entry, separator));
        rowTextsOf_ = obs;
        rowTextsSeparator_ = separator;
    }
    return rowTexts_;
}

void StartMenuGuiManager::drawRankingMenu(int) {
    Gui& gui = engine().gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Ranking");

    useSkin(RankingButtonsSkin);
    gui.beginHorizontal();
    const int current = rankingToShow;
    // Tabs are drawn for the two periods not on show. A click changes rankingToShow and the
    // observer before the caption and list below are drawn, so this same pass already shows the
    // new period and its loading state.
    auto tab = [&](const char* caption, int value) {
        if (gui.button(caption)) {
            rankingToShow = value;
            loadRanking();
        }
    };
    if (current == 2) {
        tab("Daily", 0);
        tab("Weekly", 1);
    } else if (current == 1) {
        tab("Daily", 0);
        tab("Global", 2);
    } else if (current == 0) {
        tab("Weekly", 1);
        tab("Global", 2);
    }
    gui.endHorizontal();

    useSkin(InGameMenuSkin);
    gui.label(rankingToShow == 2 ? "Global" : rankingToShow == 1 ? "Weekly" : rankingToShow == 0 ? "Daily" : "");

    useSkin(RankingScrollSkin);
    rankingScrollPosition = gui.beginScrollView(rankingScrollPosition);
    const std::shared_ptr<RankingObserver> obs = RankingObserverObject;  // a click below may replace it
    // With no observer the state is -1, which matches none of the cases and leaves the list empty.
    const int state = obs ? obs->State : -1;
    if (state == RankingObserver::REQUEST) {
        gui.label("LOADING");
    } else if (state == RankingObserver::ERROR) {
        gui.label("ERROR RETRIEVING DATA\nPlease try again later.");
    } else if (state == RankingObserver::DONE) {
        const std::string separator = ScreenIsWide ? "\t\t" : "\t";
        const std::vector<std::string>& texts = rankingRowTexts(obs, separator);
        bool hasPrevious = false;
        int previous = 0;
        for (size_t k = 0; k < obs->ranking.size(); ++k) {
            const RankingEntry& entry = obs->ranking[k];
            // Dots mark skipped places: 3 followed by 57 draws them, 3 followed by 4 does not. The
            // first row never gets them, whatever its position. The subtraction is done in long
            // long so that extreme positions cannot overflow int.
            if (hasPrevious && static_cast<long long>(entry.position) - previous >= 2) gui.label(". . .");
            const std::string& text = texts[k];
            if (entry.me) {
                const GuiStyle& base = gui.currentSkin().label;
                // The player's own row uses a separate style built from the current label, so the
                // skin itself keeps its colour for the other rows.
                GuiStyle mine;
                mine.name = "meRanking";
                mine.normal = base.normal;
                mine.fontSize = base.fontSize;
                mine.margin = base.margin;
                // The colour is set after `normal` has been copied; the other way round, the copy
                // would overwrite it.
                mine.normal.textColor = meRankingColor;
                gui.label(text, mine);
            } else {
                gui.label(text);
            }
            hasPrevious = true;
            previous = entry.position;
        }
    }
    gui.endScrollView();

    useSkin(RankingButtonsSkin);
    gui.beginHorizontal();
    if (gui.button("Change my nick")) menu = "Change my nick";
    gui.endHorizontal();
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawChangeNickMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Change nick");
    useSkin(InGameMenuSkin);
    // The field returns the edited text, which lives only in nickString until OK writes it to the
    // settings.
    nickString = gui.textField(nickString, nickMaxCharacters);
    // The gap is a share of the screen height: 40 percent of 1920 is 768.
    gui.space(nickSpacePercent / 100.f * static_cast<float>(e.platform().screenHeight()));
    useSkin(BackButtonSkin);
    if (gui.button("OK")) {
        e.settings().setString(keys::Nick, nickString);
        // The ranking is asked for once the server has answered the name request: asked at once,
        // it could come back first and still show the old name. Until then the screen loads.
        RankingObserverObject = std::make_shared<RankingObserver>();
        RankingObserverObject->State = RankingObserver::REQUEST;
        if (RanConnector) {
            // The callback holds a plain `this`, so it must test `alive` before it touches the
            // menu. The pointer has to be weak: a shared copy in the callback would itself keep
            // the flag from expiring.
            std::weak_ptr<bool> alive = alive_;
            RanConnector->SetUserName(nickString, [this, alive] {
                if (!alive.expired()) loadRanking();
            });
        }
        menu = "Ranking";
    }
    gui.endVertical();
}

void StartMenuGuiManager::connectGooglePlayGames() {}
void StartMenuGuiManager::disconnectGooglePlayGames() {}

void StartMenuGuiManager::gpgAuthenticateCallback(bool success) {
    // Only success is recorded; a failed sign-in leaves an earlier stored 1 as it was.
    if (success) engine().settings().setInt(keys::GPGAuthenticated, 1);
}

// ---- Options, about, achievements, help -----------------------------------------------------

void StartMenuGuiManager::drawOptionsMenu(int) {
    Engine& e = engine();
    Gui& gui = e.gui();
    StoredSettings& s = e.settings();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Options");
    useSkin(InGameMenuSkin);

    // Written back on every pass, touched or not; the chirp is shown off while sounds are off.
    const bool sounds = gui.toggle(s.getInt(keys::SoundsOn, 1) != 0, "Play music and sounds");
    s.setInt(keys::SoundsOn, sounds ? 1 : 0);
    // The loop is muted rather than stopped, so the toggle is heard at once and the music keeps
    // its place.
    if (StarMenuMusicManager* music = musicManager()) music->setMute(!sounds);

    // SoundsOn is read again after the write above, so a click on the sounds toggle already shows
    // in the chirp toggle during this pass.
    const bool cheepShown = s.getInt(keys::CheepOn, 1) != 0 && s.getInt(keys::SoundsOn, 1) != 0;
    const bool cheep = gui.toggle(cheepShown, "\tCheep while flying");
    s.setInt(keys::CheepOn, cheep ? 1 : 0);

    const bool pitch = gui.toggle(s.getInt(keys::PitchOn, 1) != 0, "Pitch while fliying");
    s.setInt(keys::PitchOn, pitch ? 1 : 0);

    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawAboutMenu(int) {
    Gui& gui = engine().gui();
    const AboutCredits& c = aboutCredits;
    // These helpers each set their own skin, so text, headings and links can be mixed in any order
    // without depending on what was drawn before.
    auto text = [&](const std::string& t) {
        useSkin(AboutMenuSkin);
        gui.label(t);
    };
    auto heading = [&](const std::string& t) {
        useSkin(AboutMenuSkinNegrita);
        gui.label(t);
    };
    auto link = [&](const AboutLink& l) {
        useSkin(AboutMenuSkin);
        if (gui.button(l.caption)) openLink(l.address);
    };

    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nVollary\n");
    useSkin(AboutMenuSkin);
    aboutScrollPosition = gui.beginScrollView(aboutScrollPosition);
    text(std::string("Version ") + GameConfig::version);
    text("");
    heading("Quova Studios");
    link(c.studioWeb);
    link(c.studioAccount);
    link(c.studioMail);
    text("");
    heading("Game Design and development");
    text(c.designer);
    text("");
    heading("Aditional development");
    text(c.additionalDeveloper);
    text("");
    heading("In-game music by");
    link(c.musicAuthor);
    heading("Cheep sound by");
    link(c.cheepAuthor);
    heading("Crash sound by");
    link(c.crashAuthor);
    gui.endScrollView();
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawAchievementsMenu(int) {
    Gui& gui = engine().gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nAchievements\n");
    useSkin(AchievementMenuSkin);
    achievementScrollPosition = gui.beginScrollView(achievementScrollPosition);
    // The list is fetched on each pass, so the screen shows the current state of the achievements
    // without keeping a copy.
    const auto list = AchievementManager::getAchievementList(engine());
    // Won ones first, each group in catalogue order.
    for (const auto& a : list)
        if (a->achieved) drawAchievement(true, a->title, a->subtitle);
    for (const auto& a : list)
        if (!a->achieved) drawAchievement(false, a->title, a->subtitle);
    gui.endScrollView();
    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

void StartMenuGuiManager::drawAchievement(bool achieved, const std::string& title, const std::string& description) {
    Gui& gui = engine().gui();
    gui.beginHorizontal();
    gui.box(achieved ? star : starbw, AchievementStartLayaout);
    gui.beginVertical();
    // This is a reference into the shared skin, not a copy. The alignment has to be put back after
    // the two labels, or later labels drawn with this skin would stay left-aligned. The skin must
    // not be switched in between.
    GuiStyle& label = gui.currentSkin().label;
    const Alignment remembered = label.alignment;
    label.alignment = Alignment::MiddleLeft;
    gui.label(title);
    gui.label(description);
    label.alignment = remembered;
    gui.endVertical();
    gui.endHorizontal();
}

void StartMenuGuiManager::drawHelpMenu(int) {
    // This screen draws no widgets: it only shows the overlay picture. onFrame hides it again on a
    // touch or on Escape.
    if (helpTexture) helpTexture->object().setActive(true);
}

// ---- Styles ---------------------------------------------------------------------------------

int StartMenuGuiManager::toggleImageSide(int fontSize) {
    // Picks the smallest image that is at least as tall as the font: 64 gives 64, 65 gives 128.
    // Fonts above 128 still get 128, the largest image there is.
    if (fontSize > 64) return 128;
    if (fontSize > 32) return 64;
    if (fontSize > 16) return 32;
    return 16;
}

void StartMenuGuiManager::setStyles() {
    const Platform& p = engine().platform();
    // Using the shorter side gives the same sizes in portrait and landscape. At 1080 most buttons
    // get a font of 98, fixed button heights are 135 and the toggle font is 108. The divisions
    // drop the remainder.
    const int a = std::min(p.screenWidth(), p.screenHeight());
    // The member pointer selects which style of the skin to change. Skins that are not assigned
    // are skipped, so a scene may leave some out.
    auto font = [](GuiSkin* skin, GuiStyle GuiSkin::*style, int size) {
        if (skin) (skin->*style).fontSize = size;
    };
    auto height = [](GuiSkin* skin, GuiStyle GuiSkin::*style, int size) {
        if (skin) (skin->*style).fixedHeight = static_cast<float>(size);
    };

    height(SocialButtonsSkin, &GuiSkin::button, a / 8);
    for (GuiSkin* s : {StartMenuSelectLevelSkin, SocialButtonsSkin, RankingButtonsSkin, BackButtonSkin, InGameMenuSkin})
        font(s, &GuiSkin::button, a / 11);
    font(BackButtonSkin, &GuiSkin::label, a / 11);
    font(InGameMenuSkin, &GuiSkin::textField, a / 10);
    font(InGameMenuSkin, &GuiSkin::toggle, a / 10);
    font(InGameMenuSkin, &GuiSkin::label, a / 10);
    font(AboutMenuSkin, &GuiSkin::button, a / 16);
    font(AboutMenuSkin, &GuiSkin::label, a / 16);
    font(AboutMenuSkinNegrita, &GuiSkin::label, a / 16);
    font(AchievementMenuSkin, &GuiSkin::label, a / 12);
    font(InGameMenuTryAgainSkin, &GuiSkin::button, a / 9);
    font(StartMenuTitleSkin, &GuiSkin::label, a / 11);
    font(InGameMenuTitleSkin, &GuiSkin::label, a / 11);
    font(RankingScrollSkin, &GuiSkin::label, a / 24);
    height(RankingButtonsSkin, &GuiSkin::button, a / 8);
    height(BackButtonSkin, &GuiSkin::button, a / 8);

    if (!InGameMenuSkin) return;
    GuiStyle& t = InGameMenuSkin->toggle;
    // This reads the toggle font set earlier in this function, so the font calls must stay above
    // it; otherwise the image would be chosen for the previous screen size.
    const int f = t.fontSize;
    const int s = toggleImageSide(f);
    ImageHandle on, off;
    switch (s) {
        case 128:
            on = toggleOn128x128;
            off = toggleOff128x128;
            break;
        case 64:
            on = toggleOn64x64;
            off = toggleOff64x64;
            break;
        case 32:
            on = toggleOn32x32;
            off = toggleOff32x32;
            break;
        default:
            on = toggleOn16x16;
            off = toggleOff16x16;
            break;
    }
    // The three states of each position share one image, so hovering or pressing does not change
    // the picture; only the toggle's value does.
    t.normal.background = t.hover.background = t.active.background = off;
    t.onNormal.background = t.onHover.background = t.onActive.background = on;
    t.padding.left = s + 6;
    // Half the difference between image and font moves the caption down, and the margin takes the
    // same amount back plus a fixed 20. With font 108 and side 128 the padding is 10 and the
    // margin -10 + 20 = 10; with font 72 they are 28 and -8.
    t.padding.top = (s - f) / 2;
    t.margin.top = (f - s) / 2 + 20;
    t.border.left = s;
    t.border.top = s;
    t.fixedWidth = static_cast<float>(s);
    t.fixedHeight = static_cast<float>(s);
}

void StartMenuGuiManager::drawLabels() {
    Gui& gui = engine().gui();
    for (const char* name : {"Wren", "Robin", "Finch", "Lark", "Swift", "Plover", "Linnet"}) gui.label(name);
}

// ---- Helpers --------------------------------------------------------------------------------

// The button that starts a flight: the skin's button with the backgrounds of its "PrimaryButton"
// style when the skin has one, so it stands out in its own colour at the sizes of the style pass.
bool StartMenuGuiManager::primaryButton(GuiSkin* skin, const std::string& caption) {
    Gui& gui = engine().gui();
    const GuiStyle* primary = skin ? skin->findStyle(kPrimaryButtonStyle) : nullptr;
    // Without the extra style this draws a plain button in the current skin, not in `skin`, so
    // callers make the same skin current first.
    if (!primary) return gui.button(caption);
    // The style is copied so that the replaced states affect this one button. Each state is taken
    // whole, its text colour included, while font size and fixed height still come from the skin's
    // button.
    GuiStyle style = skin->button;
    style.normal = primary->normal;
    style.hover = primary->hover;
    style.active = primary->active;
    return gui.button(caption, style);
}

void StartMenuGuiManager::openLink(const std::string& address) {
    // Only the fixed web and mail addresses of the credits reach the system; a link the system
    // cannot open is ignored.
    if (isOpenableAddress(address)) engine().platform().openAddress(address);
}

void StartMenuGuiManager::useSkin(GuiSkin* skin) { engine().gui().setSkin(skin); }

StarMenuMusicManager* StartMenuGuiManager::musicManager() const {
    // The music manager is expected on the same object as this menu and is looked up on each call.
    // The result can be null, which the options screen checks.
    return object().getComponent<StarMenuMusicManager>();
}

}  // namespace vollary
