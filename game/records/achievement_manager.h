#pragma once
// The record keeper of a flight scene. The movement components write the run's statistics into it
// every frame; after the frame it evaluates the scene's achievements while the run lasts and, once
// per run at game over, updates the lifetime records and hands the score to the ranking client.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "game/ranking/quova_ranking_connector.h"
#include "game/records/achievement.h"
#include "game/shell/siblings.h"

namespace vollary {

class AchievementManager : public Component {
public:
    AchievementManager() = default;

    bool isPlaying = true;
    float energy = 0;
    float position = 0;
    int tubes = 0;
    float velocity = 0;
    int energyPowerUpPicked = 0;
    bool victory = false;

    void updateHorizontalMovement(bool isPlaying, float position, float velocity, int tubes, bool victory);
    void updateEnergyPowerUpPicked();
    void updateEnergy(float energy);
    void restart();

    static std::vector<std::unique_ptr<Achievement>> getAchievementList(Engine& engine);

    // Game-services hooks: nothing is connected to them.
    static void sendGPGRecord(int tubes);
    static void sendGPGAchievement(Achievement& ach);
    static void scoreCallback(bool success);
    static void achievementCallback(bool success);
    static void syncAchievementsWithGPG();

    const std::vector<std::unique_ptr<Achievement>>& achievements() const { return achievementList; }

    void onStart() override;
    void onAfterFrame() override;

protected:
    virtual void checkNewRecord();
    void checkAchievements();
    // The names of the bird's other components in this keeper's mode.
    virtual const FlightSiblings& siblings() const { return kArcadeSiblings; }

private:
    static bool IsLevelCurrentLevel(Engine& engine, std::string_view level);

    std::vector<std::unique_ptr<Achievement>> achievementList;

protected:
    // The run ended: the game keeps its replay (when the session is recorded).
    void keepRunReplay(const char* mode, int score, bool completed);

    bool gameOverChecked = false;
    QuovaRankingConnector* RanConnector = nullptr;
    // The frame of the scene's recording the current run began in (its first, or the one after a
    // "Try again").
    int runStartFrame = 0;

public:
    VOLLARY_COMPONENT(AchievementManager, isPlaying, energy, position, tubes, velocity, energyPowerUpPicked, victory,
                      achievementList, gameOverChecked, RanConnector, runStartFrame)
};

// The adventure record keeper: no lifetime records, and the adventure result goes to the ranking.
class F1AchievementManager : public AchievementManager {
public:
    F1AchievementManager() { isPlaying = true; }

    // Declared by the adventure record keeper; nothing uses it.
    static std::vector<std::unique_ptr<Achievement>> getAchievementList() { return {}; }

protected:
    void checkNewRecord() override;
    const FlightSiblings& siblings() const override { return kAdventureSiblings; }

public:
    VOLLARY_FIELDS_DERIVED(F1AchievementManager, AchievementManager)
};

static_assert(AchievementManager::staticClassName() == kArcadeSiblings.records);
static_assert(F1AchievementManager::staticClassName() == kAdventureSiblings.records);

}  // namespace vollary
