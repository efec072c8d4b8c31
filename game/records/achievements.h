#pragma once
// The achievement catalogue: twelve achievements. The game's list creates the first five.
#include "game/records/achievement.h"

namespace vollary {

// Each simple achievement is earned once its condition holds for the record keeper's run.
class ConditionAchievement : public Achievement {
public:
    bool check(AchievementManager& am) override;

protected:
    using Achievement::Achievement;
    virtual bool condition(AchievementManager& am) const = 0;
};

#define VOLLARY_SIMPLE_ACHIEVEMENT(Class)                      \
    class Class final : public ConditionAchievement {          \
    public:                                                    \
        Class();                                               \
        VOLLARY_FIELDS_DERIVED(Class, Achievement)             \
    protected:                                                 \
        bool condition(AchievementManager& am) const override; \
    };

VOLLARY_SIMPLE_ACHIEVEMENT(Achievement10Times)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement100Times)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement500Times)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement50)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement100)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement1000)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement1500)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement20EnergyPUInARun)
VOLLARY_SIMPLE_ACHIEVEMENT(Achievement5Records)
VOLLARY_SIMPLE_ACHIEVEMENT(AchievementEnergy1000)
VOLLARY_SIMPLE_ACHIEVEMENT(AchievementDebug)

#undef VOLLARY_SIMPLE_ACHIEVEMENT

// Earned by dipping below 100 energy somewhere past x 5 and climbing back to 100 in the same run.
class AchievementLowEnergy final : public Achievement {
public:
    AchievementLowEnergy();
    bool check(AchievementManager& am) override;

private:
    bool infrared = false;

public:
    VOLLARY_FIELDS_DERIVED(AchievementLowEnergy, Achievement, infrared)
};

}  // namespace vollary
