#pragma once
// An achievement: a title, what to do, the stored flag that marks it earned, the scenes in which it
// can be earned, and a test of the current run. Earned achievements stay earned: the flag is stored.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/field.h"

namespace vollary {

class Engine;
class AchievementManager;

class Achievement : public Reflected {
public:
    std::string title;
    std::string subtitle;
    std::string code;
    bool achieved = false;
    std::string GPGID;

protected:
    std::vector<std::string> Levels;

    Achievement(std::string title, std::string subtitle, std::string code, std::string GPGID);

public:
    const std::vector<std::string>& getLevels() const { return Levels; }

    // The load step, run once when the object is made (see createAchievement).
    virtual void onEnable(Engine& engine);
    // Tests the run of `am`; true when earned. The base only reports the stored state.
    virtual bool check(AchievementManager& am);

    VOLLARY_FIELDS(Achievement, title, subtitle, code, achieved, GPGID, Levels)

protected:
    // Stores the flag and marks the achievement earned.
    void earn(AchievementManager& am);
};

// Makes an achievement and runs its load step at once, as the data-object factory does.
template <class T>
std::unique_ptr<Achievement> createAchievement(Engine& engine) {
    std::unique_ptr<Achievement> a = std::make_unique<T>();
    a->onEnable(engine);
    return a;
}

// Achievements handed around by reference (the pop-up queue) dump as their title.
template <>
struct FieldTraits<Achievement*> {
    static Json get(Achievement* const& a) { return a ? Json(a->title) : Json(); }
};
template <>
struct FieldTraits<const Achievement*> {
    static Json get(const Achievement* const& a) { return a ? Json(a->title) : Json(); }
};

// Something that shows newly earned achievements to the player (the in-game menu's pop-up queue).
class AchievementAnnouncer {
public:
    virtual ~AchievementAnnouncer() = default;
    virtual void showAchievement(Achievement* ach) = 0;
};

}  // namespace vollary
