// The start menu's options, about, achievements and help screens.
#include "game/start_menu/start_menu_gui_manager.h"

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "engine/text/font.h"
#include "game/records/achievement_manager.h"
#include "game/shell/game_config.h"
#include "game/shell/settings_keys.h"
#include "game/start_menu/star_menu_ambience.h"

namespace vollary {

// ---- Options, about, achievements, help -----------------------------------------------------

void StartMenuGuiManager::drawOptionsMenu(int) {
    // Each toggle below shows the stored value, lets the player change it and writes the result
    // back, so nothing on this screen waits for a confirmation and Back has nothing to save.
    Engine& e = engine();
    Gui& gui = e.gui();
    StoredSettings& s = e.settings();
    gui.beginVertical();
    // The way to "Controls and sound" stands beside the title, in the about screen's smaller text,
    // so the screen keeps its height.
    gui.beginHorizontal();
    useSkin(StartMenuTitleSkin);
    gui.label("Options");
    gui.flexibleSpace();
    useSkin(InGameMenuSkin);
    // The skin is switched back before this line because besideTitleStyle starts from the current
    // skin's button. A click only changes menu: the rest of this screen is still drawn in this
    // pass, and onGui picks the new routine the next time it runs.
    if (gui.button(kControlsMenu, besideTitleStyle("Options", kControlsMenu))) menu = kControlsMenu;
    gui.endHorizontal();

    // Written back on every pass, touched or not; the chirp is shown off while sounds are off.
    const bool sounds = gui.toggle(s.getInt(keys::SoundsOn, 1) != 0, "Play music and sounds");
    s.setInt(keys::SoundsOn, sounds ? 1 : 0);
    // The music manager is looked up on this same object and may be absent. The mute follows the
    // toggle on every pass, so it needs no separate change event.
    if (StarMenuMusicManager* music = musicManager()) music->setMute(!sounds);

    // SoundsOn is read again after the write above, so switching sounds off already shows in this
    // toggle in the same pass.
    const bool cheepShown = s.getInt(keys::CheepOn, 1) != 0 && s.getInt(keys::SoundsOn, 1) != 0;
    const bool cheep = gui.toggle(cheepShown, "\tCheep while flying");
    s.setInt(keys::CheepOn, cheep ? 1 : 0);

    const bool pitch = gui.toggle(s.getInt(keys::PitchOn, 1) != 0, "Pitch while fliying");
    s.setInt(keys::PitchOn, pitch ? 1 : 0);

    useSkin(BackButtonSkin);
    if (gui.button("Back")) menu = "Main";
    gui.endVertical();
}

// A button in the about screen's text size, smaller still where the window is too narrow for it
// to stand on one line beside `title`.
GuiStyle StartMenuGuiManager::besideTitleStyle(const std::string& title, const std::string& caption) {
    Gui& gui = engine().gui();
    // A copy, so the changes below stay with this one button and the skin keeps its own style.
    GuiStyle style = gui.currentSkin().button;
    style.fixedHeight = 0;
    style.wordWrap = false;
    style.alignment = Alignment::MiddleCenter;
    if (AboutMenuSkin) style.fontSize = AboutMenuSkin->button.fontSize;
    const Platform& p = engine().platform();
    // Same integer arithmetic as the window width in onGui; if one changes, the other must too, or
    // the fit is worked out for the wrong width.
    const float windowW = static_cast<float>(p.screenWidth() * wProportion / 100);
    const GuiStyle* titleStyle = StartMenuTitleSkin ? &StartMenuTitleSkin->label : nullptr;
    const GuiStyle& window = InGameMenuSkin ? InGameMenuSkin->window : gui.defaultSkin().window;
    float titleW = 0;
    if (titleStyle)
        titleW = Font::get(titleStyle->font).measureLine(title, static_cast<float>(titleStyle->effectiveFontSize())) +
                 static_cast<float>(titleStyle->padding.horizontal() + titleStyle->margin.horizontal());
    // What is left of the row after the window's padding, the title, the button's own padding and
    // margin, and 8 pixels to spare. It can be negative in a very narrow window.
    const float room = windowW - static_cast<float>(window.padding.horizontal()) - titleW -
                       static_cast<float>(style.padding.horizontal() + style.margin.horizontal()) - 8.f;
    const float px = static_cast<float>(style.effectiveFontSize());
    const float need = Font::get(style.font).measureLine(caption, px);
    // Shrinks the font in proportion, taking text width to grow with its size: at 40 px, a caption
    // needing 400 with room for 300 gets 40 * 300 / 400 = 30. The cast rounds down, towards the
    // fitting side. With room for 50 the result would be 5, so the floor of 10 applies. The need >
    // 0 test keeps an empty caption from dividing by zero when room is negative.
    if (need > room && need > 0) style.fontSize = std::max(10, static_cast<int>(px * std::max(room, 0.f) / need));
    return style;
}

void StartMenuGuiManager::drawAboutMenu(int) {
    Gui& gui = engine().gui();
    const AboutCredits& c = aboutCredits;
    // These three helpers each set their own skin before drawing, so the lines below can be
    // reordered without one inheriting another's look.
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
        // openLink drops an address that fails its check, so a click on such a link does nothing.
        if (gui.button(l.caption)) openLink(l.address);
    };

    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("\nVollary\n");
    useSkin(AboutMenuSkin);
    // The position goes in and comes back on each pass; the member carries the scrolling from one
    // pass to the next.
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
    // Drawn after the scroll view has ended, so the button stays in place while the credits
    // scroll.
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
    // Fetched anew on every pass, so the screen follows the current state of the achievements
    // without a refresh call.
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
    // A reference into the current skin, not a copy: the alignment set here would stay on every
    // later label of that skin if it were not put back below. Nothing in between may switch skins
    // or return early.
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
    // The window has no controls of its own. Closing happens in onFrame, which hides the picture
    // again and returns to the main menu on a touch or the Back button.
    if (helpTexture) helpTexture->object().setActive(true);
}

}  // namespace vollary
