#pragma once
// The whole start menu: one automatically laid-out window in the middle of the screen whose
// contents depend on the current screen held in `menu`. Buttons and Escape (the Android back
// button) move between screens; "Play Arcade" and the adventure launcher leave the scene.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/overlay/overlay.h"
#include "engine/platform/platform.h"
#include "engine/scene/world.h"
#include "game/ranking/quova_ranking_connector.h"
#include "game/ranking/ranking_entry.h"
#include "game/start_menu/about_credits.h"

namespace vollary {

class StarMenuMusicManager;

class StartMenuGuiManager : public Component {
public:
    // The style of a skin whose backgrounds mark the button that starts a flight.
    static constexpr const char* kPrimaryButtonStyle = "PrimaryButton";
    // The screen of the player's controls and sound, and the options button that opens it.
    static constexpr const char* kControlsMenu = "Controls and sound";
    std::vector<std::string> LevelNames;
    std::vector<ImageHandle> LevelTextures;
    SceneObject* LevelIntro = nullptr;
    GuiSkin* InGameMenuSkin = nullptr;
    GuiSkin* AboutMenuSkin = nullptr;
    GuiSkin* AboutMenuSkinNegrita = nullptr;
    GuiSkin* StartMenuTitleSkin = nullptr;
    GuiSkin* BackButtonSkin = nullptr;
    GuiSkin* InGameMenuTitleSkin = nullptr;
    GuiSkin* InGameMenuTryAgainSkin = nullptr;
    GuiSkin* RankingScrollSkin = nullptr;
    GuiSkin* RankingButtonsSkin = nullptr;
    GuiSkin* SocialButtonsSkin = nullptr;
    GuiSkin* AchievementMenuSkin = nullptr;
    GuiSkin* StartMenuSelectLevelTitleSkin = nullptr;
    GuiSkin* StartMenuSelectLevelSkin = nullptr;
    glm::vec4 meRankingColor{0, 0, 0, 0};
    ImageHandle toggleOn16x16, toggleOff16x16, toggleOn32x32, toggleOff32x32, toggleOn64x64, toggleOff64x64,
        toggleOn128x128, toggleOff128x128;
    ImageOverlay* helpTexture = nullptr;
    std::string menu = "Main";
    ImageHandle star, starbw;
    int starW = 100;
    int starH = 100;
    int hProportion = 0;
    int wProportion = 0;
    float nickSpacePercent = 40;
    int nickMaxCharacters = 15;
    TextOverlay* chivatex = nullptr;
    glm::vec2 achievementScrollPosition{0, 0};
    glm::vec2 aboutScrollPosition{0, 0};
    glm::vec2 rankingScrollPosition{0, 0};
    glm::vec2 adventureScrollPosition{0, 0};
    int levelSelection = -1;
    int rankingToShow = 0;
    glm::vec2 controlsScrollPosition{0, 0};
    // The key being chosen on "Controls and sound": "Flap" or "Light", empty while none is.
    std::string keyBeingChosen;

private:
    GuiOptions AchievementStartLayaout;
    bool helpStable = false;
    std::string nickString;
    // Why the best run could not be watched, under its button; empty when it could.
    std::string watchMessage;
    QuovaRankingConnector* RanConnector = nullptr;
    std::shared_ptr<RankingObserver> RankingObserverObject;
    bool ScreenIsWide = false;
    Orientation SOrientation = Orientation::Portrait;

public:
    // The credits and addresses of the about screen and "Try Zintaro", set by the start scene.
    AboutCredits aboutCredits;

    void onCreate() override;
    void onStart() override;
    void onScreenResized() override;
    void onFrame() override;
    void onGui() override;

    // Window routines, one per screen; the window number is not used.
    void drawMainMenu(int windowID);
    void drawGameModeMenu(int windowID);
    void drawSelectLevelMenu(int windowID);
    void drawAventureLauncherMenu(int windowID);
    void drawRankingMenu(int windowID);
    void drawChangeNickMenu(int windowID);
    void drawOptionsMenu(int windowID);
    void drawAboutMenu(int windowID);
    void drawAchievementsMenu(int windowID);
    void drawHelpMenu(int windowID);
    // "Controls and sound", reached from the options screen: volumes, keys, the window and comfort.
    void drawControlsMenu(int windowID);
    void drawAchievement(bool achieved, const std::string& title, const std::string& description);

    // Sizes fonts, button heights and toggle images from the shorter screen side.
    void setStyles();
    // Seven placeholder names, one label each; no screen uses it.
    void drawLabels();

    void loadRanking();
    void syncGameWithServer();

    // Game-services hooks: nothing is connected to them.
    void connectGooglePlayGames();
    void disconnectGooglePlayGames();
    void gpgAuthenticateCallback(bool success);

    // The text of one ranking row, with `separator` between the columns.
    static std::string rankingRowText(const RankingEntry& entry, const std::string& separator);
    // A score as the ranking shows it: whole numbers without a decimal point.
    static std::string formatScore(float score);
    // The side of the toggle images for a toggle font size: 16, 32, 64 or 128.
    static int toggleImageSide(int fontSize);

    const std::string& currentNick() const { return nickString; }
    const std::shared_ptr<RankingObserver>& rankingObserver() const { return RankingObserverObject; }
    bool screenIsWide() const { return ScreenIsWide; }

private:
    // The rows' texts of the download on screen, built once when it is first drawn done.
    const std::vector<std::string>& rankingRowTexts(const std::shared_ptr<RankingObserver>& obs,
                                                    const std::string& separator);
    std::shared_ptr<RankingObserver> rowTextsOf_;
    std::string rowTextsSeparator_;
    std::vector<std::string> rowTexts_;

    void openLink(const std::string& address);
    void useSkin(GuiSkin* skin);
    bool primaryButton(GuiSkin* skin, const std::string& caption);
    GuiStyle besideTitleStyle(const std::string& title, const std::string& caption);
    StarMenuMusicManager* musicManager() const;
    // The first level always; any other once the level before it has been completed.
    bool levelUnlocked(int i) const;
    // The launcher's level: one past the last one shows the last one.
    int launcherLevel() const;
    // While a key is being chosen: the first key pressed (Escape keeps the old one).
    void takeChosenKey();
    // Replies that arrive after this menu is gone find it expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    VOLLARY_COMPONENT(StartMenuGuiManager, LevelNames, LevelTextures, LevelIntro, InGameMenuSkin, AboutMenuSkin,
                      AboutMenuSkinNegrita, StartMenuTitleSkin, BackButtonSkin, InGameMenuTitleSkin,
                      InGameMenuTryAgainSkin, RankingScrollSkin, RankingButtonsSkin, SocialButtonsSkin,
                      AchievementMenuSkin, StartMenuSelectLevelTitleSkin, StartMenuSelectLevelSkin, meRankingColor,
                      toggleOn16x16, toggleOff16x16, toggleOn32x32, toggleOff32x32, toggleOn64x64, toggleOff64x64,
                      toggleOn128x128, toggleOff128x128, helpTexture, menu, star, starbw, starW, starH, hProportion,
                      wProportion, nickSpacePercent, nickMaxCharacters, chivatex, achievementScrollPosition,
                      aboutScrollPosition, rankingScrollPosition, adventureScrollPosition, levelSelection,
                      rankingToShow, AchievementStartLayaout, helpStable, nickString, watchMessage, RanConnector,
                      RankingObserverObject, ScreenIsWide, SOrientation, aboutCredits, controlsScrollPosition,
                      keyBeingChosen)
};

}  // namespace vollary
