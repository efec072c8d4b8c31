/*
 * Defines when each achievement is earned. Most go through ConditionAchievement::check(), which
 * asks condition() and calls earn() the first time it holds. Some conditions read lifetime totals
 * from the settings, which the arcade keeper raises at game over; others read the live fields of
 * the current run, so they can be met in mid-flight. The low-energy one has its own check(),
 * because it must remember an earlier moment of the run.
 */
#include "game/records/achievements.h"

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievement_manager.h"
#include "game/shell/settings_keys.h"

namespace vollary {
namespace {
// A total that was never stored counts as 0.
int stored(AchievementManager& am, std::string_view key) { return am.engine().settings().getInt(key, 0); }

// Game-services identifiers of the listed achievements.
constexpr const char* kGpg10Times = "CgkIvollaryAch0010";
constexpr const char* kGpg100Times = "CgkIvollaryAch0100";
constexpr const char* kGpg500Times = "CgkIvollaryAch0500";
constexpr const char* kGpg50 = "CgkIvollaryTub0050";
constexpr const char* kGpg100 = "CgkIvollaryTub0100";
}  // namespace

bool ConditionAchievement::check(AchievementManager& am) {
    // Once earned, the condition is no longer evaluated, so a later run that fails it cannot take
    // the achievement back.
    if (achieved) return true;
    if (!condition(am)) return achieved;
    earn(am);
    return true;
}

// The third argument is the code, which doubles as the settings key of the earned flag. Changing
// it would make players lose the achievement, and two achievements sharing one would be earned
// together after the next load.
Achievement10Times::Achievement10Times()
    : ConditionAchievement("Out of the nest", "Play 10 times", "Achievement 10 Times", kGpg10Times) {}
bool Achievement10Times::condition(AchievementManager& am) const { return stored(am, keys::OverallRuns) >= 10; }

Achievement100Times::Achievement100Times()
    : ConditionAchievement("Flying solo", "Play 100 times", "Achievement 100 Times", kGpg100Times) {}
bool Achievement100Times::condition(AchievementManager& am) const { return stored(am, keys::OverallRuns) >= 100; }

Achievement500Times::Achievement500Times()
    : ConditionAchievement("Flyway", "Play 500 times", "Achievement 500 Times", kGpg500Times) {}
bool Achievement500Times::condition(AchievementManager& am) const { return stored(am, keys::OverallRuns) >= 500; }

Achievement50::Achievement50()
    : ConditionAchievement("One Flew Over the Mushroom Kingdom", "Fly through 50 tubes or more", "Achievement 50",
                           kGpg50) {}
// Reads the current run alone: 30 tubes in one run and 20 in the next do not add up. The 50th tube
// is enough, without waiting for game over.
bool Achievement50::condition(AchievementManager& am) const { return am.tubes >= 50; }

Achievement100::Achievement100()
    : ConditionAchievement("Looking for Mario", "Fly through 100 tubes or more", "Achievement 100", kGpg100) {}
bool Achievement100::condition(AchievementManager& am) const { return am.tubes >= 100; }

Achievement1000::Achievement1000()
    : ConditionAchievement("High Energy", "Travel 1000 meters or more", "Achievement 1000", "") {}
// Position is compared directly with the metres in the subtitle, so one unit of x is one metre,
// counted from x 0.
bool Achievement1000::condition(AchievementManager& am) const { return am.position >= 1000.0f; }

Achievement1500::Achievement1500()
    : ConditionAchievement("Photoelectric Effect", "Travel 1500 meters or more", "Achievement 1500", "") {}
bool Achievement1500::condition(AchievementManager& am) const { return am.position >= 1500.0f; }

Achievement20EnergyPUInARun::Achievement20EnergyPUInARun()
    : ConditionAchievement("Particle behaviour", "Get 20 energy powerups in a single run",
                           "Achievement 20 energy PU in a run", "") {}
// Twenty is not enough: it takes the 21st.
bool Achievement20EnergyPUInARun::condition(AchievementManager& am) const { return am.energyPowerUpPicked > 20; }

Achievement5Records::Achievement5Records()
    : ConditionAchievement("Particle accelerator", "Make a personal record five times", "Achievement5Records", "") {}
// The total grows by one at each arcade game over that beats the stored best, so the fifth such
// run earns this.
bool Achievement5Records::condition(AchievementManager& am) const { return stored(am, keys::OverallRecords) >= 5; }

AchievementEnergy1000::AchievementEnergy1000()
    : ConditionAchievement("Ultraviolet", "Reach the white battery level", "Achievement Energy 1000", "") {}
bool AchievementEnergy1000::condition(AchievementManager& am) const { return am.energy >= 1000.0f; }

AchievementDebug::AchievementDebug()
    : ConditionAchievement("Debug", "This achievement is for debuggin", "Achievement debug", "") {}
bool AchievementDebug::condition(AchievementManager& am) const { return am.position >= 10.0f; }

AchievementLowEnergy::AchievementLowEnergy()
    : Achievement("Infrared", "Almost run out of energy and get recovered", "Achievement low energy", "") {}

// Needs to be called throughout the run, since the dip and the recovery are seen in different
// calls. At x 40 with energy 80 the dip is noted; a later call with energy 100 earns the
// achievement. Energy of exactly 100 counts as recovered, and without a noted dip it does nothing.
bool AchievementLowEnergy::check(AchievementManager& am) {
    if (!achieved) {
        // This branch comes first, so low energy at the start of a run, before x 5, is not taken
        // for a dip.
        if (am.position < 5.0f) infrared = false;  // a new run forgets the dip
        else if (am.energy < 100.0f) infrared = true;
        else if (infrared) earn(am);
    }
    return achieved;
}

}  // namespace vollary
