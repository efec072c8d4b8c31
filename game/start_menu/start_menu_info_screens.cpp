// The start menu's options, about, achievements and help screens.
#include "game/start_menu/start_menu_gui_manager.h"

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievement_manager.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/star_menu_ambience.h"

namespace vollary {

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
    if (StarMenuMusicManager* music = musicManager()) music->setMute(!sounds);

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
    if (helpTexture) helpTexture->object().setActive(true);
}

}  // namespace vollary
