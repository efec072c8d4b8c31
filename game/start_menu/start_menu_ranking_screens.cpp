// The start menu's online screens: the ranking with its downloads, and the nickname.
#include "game/start_menu/start_menu_gui_manager.h"

#include <cmath>
#include <cstdio>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/shell/settings_keys.h"

namespace vollary {

// ---- Ranking and nickname -------------------------------------------------------------------

void StartMenuGuiManager::loadRanking() {
    // A new observer for each request instead of a reset of the old one: drawRankingMenu no longer
    // looks at the old one, whatever is still written to it, and rankingRowTexts recognises a new
    // download by the changed pointer.
    RankingObserverObject = std::make_shared<RankingObserver>();
    RankingObserverObject->State = RankingObserver::REQUEST;
    // Without a connector the state stays REQUEST, so the ranking screen keeps showing LOADING.
    if (!RanConnector) return;
    // The same numbers as the tabs and the heading in drawRankingMenu: 0 daily, 1 weekly, 2
    // global. Another value starts no download.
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
        default:
            break;
    }
}

void StartMenuGuiManager::syncGameWithServer() {
    StoredSettings& s = engine().settings();
    if (QuovaRankingConnector::IsSynchronized(s)) return;
    // onStart has to find the connector before it calls this, since nothing is sent while the
    // pointer is null. The fallback nick here is a separate key from the one that fills the text
    // field.
    if (RanConnector)
        RanConnector->Sync(s.getInt(keys::Tubes, 0), s.getString(keys::Nick, keys::DefaultNickForServerSync));
}

std::string StartMenuGuiManager::formatScore(float score) {
    // The checks run before the cast because converting a NaN, an infinity or a value beyond the
    // range of long long is undefined; the 1e15 limit stays well inside that range. So 12.0 gives
    // "12".
    if (std::isfinite(score) && score == std::trunc(score) && std::fabs(score) < 1e15f)
        return std::to_string(static_cast<long long>(score));
    char buf[64];
    // Takes fractions, huge values and non-finite ones. %g keeps six significant digits: 12.5
    // stays "12.5", while 1234.567 becomes "1234.57".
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
        // obs must not be null here; the caller gets this far only with a DONE observer. The row
        // count is part of the test above so that the caller can index the texts and the ranking
        // with the same k.
        rowTexts_.clear();
        for (const RankingEntry& entry : obs->ranking) rowTexts_.push_back(rankingRowText(entry, separator));
        // Keeping the shared pointer also keeps that observer alive, so a later one cannot be
        // given the same address and be mistaken for it.
        rowTextsOf_ = obs;
        rowTextsSeparator_ = separator;
    }
    // The reference points to the member and its contents change at the next rebuild, so use it
    // within the current pass.
    return rowTexts_;
}

void StartMenuGuiManager::drawRankingMenu(int) {
    Gui& gui = engine().gui();
    gui.beginVertical();
    useSkin(StartMenuTitleSkin);
    gui.label("Ranking");

    useSkin(RankingButtonsSkin);
    gui.beginHorizontal();
    // Only the two periods not on screen get a button: with weekly (1) shown, these are Daily and
    // Global. For a value outside 0 to 2 the row stays empty and so does the heading.
    const int current = rankingToShow;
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
    // Reads rankingToShow again instead of current, so a tab clicked just above changes the
    // heading in the same pass. The observer is likewise fetched after the tabs, which makes the
    // new request show as loading at once.
    gui.label(rankingToShow == 2 ? "Global" : rankingToShow == 1 ? "Weekly" : rankingToShow == 0 ? "Daily" : "");

    useSkin(RankingScrollSkin);
    rankingScrollPosition = gui.beginScrollView(rankingScrollPosition);
    const std::shared_ptr<RankingObserver> obs = RankingObserverObject;  // a click below may replace it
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
            // Marks a gap in the positions: after 3, a 10 differs by 7 and gets the dots, while a
            // 4 or another 3 does not. The first row has nothing to compare with, so a list
            // starting at 50 has no dots above it. The subtraction is done in long long so that
            // extreme positions cannot overflow int.
            if (hasPrevious && static_cast<long long>(entry.position) - previous >= 2) gui.label(". . .");
            const std::string& text = texts[k];
            if (entry.me) {
                const GuiStyle& base = gui.currentSkin().label;
                // The player's own row starts from a plain style and takes only the label's
                // background, font size and margin. The text colour must be set after normal is
                // copied, or the copy would overwrite it.
                GuiStyle mine;
                mine.name = "meRanking";
                mine.normal = base.normal;
                mine.fontSize = base.fontSize;
                mine.margin = base.margin;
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
    // Edits only the member; the setting is written on OK. Leaving with the Back button, handled
    // in onFrame, stores nothing.
    nickString = gui.textField(nickString, nickMaxCharacters);
    // A share of the screen height: 40 percent of 800 pixels leaves 320 between the field and the
    // button.
    gui.space(nickSpacePercent / 100.f * static_cast<float>(e.platform().screenHeight()));
    useSkin(BackButtonSkin);
    if (gui.button("OK")) {
        e.settings().setString(keys::Nick, nickString);
        // The ranking is asked for once the server has answered the name request: asked at once,
        // it could come back first and still show the old name. Until then the screen loads.
        RankingObserverObject = std::make_shared<RankingObserver>();
        RankingObserverObject->State = RankingObserver::REQUEST;
        if (RanConnector) {
            // The callback holds a bare this, which may be gone when the reply comes. alive_ is
            // destroyed with the menu, so the weak pointer has to be tested before any member is
            // touched.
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
    // Only a success is recorded; a failed sign-in leaves an earlier stored 1 in place.
    if (success) engine().settings().setInt(keys::GPGAuthenticated, 1);
}

}  // namespace vollary
