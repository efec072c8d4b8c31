/*
 * Keeps an achievement's earned state in the settings under its code: onEnable() reads the flag,
 * and earn() writes it and updates the loaded object.
 */
#include "game/records/achievement.h"

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievement_manager.h"

namespace vollary {

Achievement::Achievement(std::string t, std::string s, std::string c, std::string g) {
    // One empty name matches every scene, so the achievement is kept everywhere.
    Levels = {std::string()};
    title = std::move(t);
    subtitle = std::move(s);
    code = std::move(c);
    GPGID = std::move(g);
}

void Achievement::onEnable(Engine& engine) {
    engine.log().write("Start achievement");
    achieved = engine.settings().getInt(code, 0) > 0;
}

bool Achievement::check(AchievementManager&) { return achieved; }

void Achievement::earn(AchievementManager& am) {
    am.engine().settings().setInt(code, 1);
    achieved = true;
}

}  // namespace vollary
