/*
 * Follows one flight scene's run from the statistics the movement code pushes in to the stored
 * totals, the ranking and the kept replay. onStart builds the list of achievements that can be
 * earned here; after that each onAfterFrame calls the virtual checkNewRecord, which is where
 * arcade and adventure differ. While isPlaying holds, only the achievements are tested. The first
 * frame after that does the game-over work once, guarded by gameOverChecked, until restart() arms
 * it again. runStartFrame travels with the run so that the replay can be marked with the frame it
 * began in.
 */
#include "game/records/achievement_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/runtime/engine.h"
#include "engine/settings/stored_settings.h"
#include "game/records/achievements.h"
#include "game/replays/run_keeper.h"
#include "game/shell/settings_keys.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {
// Lifetime totals stop at the largest value the store holds instead of wrapping round.
int saturated(int64_t value) {
    // The sum is made in 64 bits before it gets here, so a total of 2147483647 plus 5 is seen as
    // 2147483652 and comes back as 2147483647 instead of a negative number.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return static_cast<int>(value < lo ? lo : value > hi ? hi : value);
}
// A missing key counts as 0, so the first run creates the total.
void addTo(StoredSettings& s, std::string_view key, int64_t amount) {
    s.setInt(key, saturated(static_cast<int64_t>(s.getInt(key, 0)) + amount));
}
// The whole units flown; a distance beyond what a counter holds counts as the most it holds.
int64_t wholeUnits(float position) {
    // NaN and both infinities add nothing; casting them to an integer would be undefined.
    if (!std::isfinite(position)) return 0;
    const double t = std::trunc(static_cast<double>(position));
    // The limit is a double because a float cannot hold 2147483647 exactly and would round it up
    // past the range. With it, 12.9 gives 12, -3.7 gives -3 and 1e12 gives 2147483647.
    constexpr double hi = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int64_t>(std::clamp(t, -hi - 1, hi));
}
}  // namespace

// These values replace the old ones, as the caller passes running figures; only the energy
// pick-ups are counted up here, one per call.
void AchievementManager::updateHorizontalMovement(bool playing, float pos, float vel, int t, bool won) {
    isPlaying = playing;
    position = pos;
    velocity = vel;
    tubes = t;
    victory = won;
}

void AchievementManager::updateEnergyPowerUpPicked() { ++energyPowerUpPicked; }

void AchievementManager::updateEnergy(float e) { energy = e; }

// isPlaying and gameOverChecked have to be reset together: with gameOverChecked cleared and
// isPlaying still false, the next check would book a second, empty run in the lifetime totals.
void AchievementManager::restart() {
    isPlaying = true;
    energy = 0;
    position = 0;
    velocity = 0;
    tubes = 0;
    energyPowerUpPicked = 0;
    victory = false;
    gameOverChecked = false;
    // "Try again" is pressed in this frame's GUI pass; the new run flies from the next frame.
    runStartFrame = static_cast<int>(replays::currentFrame(engine())) + 1;
}

void AchievementManager::keepRunReplay(const char* mode, int score, bool completed) {
    ReplayClaim claim;
    claim.mode = mode;
    claim.runStartFrame = static_cast<uint32_t>(runStartFrame);
    claim.score = score;
    // keepRun reads outcome 2 as "level completed" and stores the level's file on it; 1 is a run
    // that ended without that.
    claim.outcome = completed ? 2 : 1;
    replays::keepRun(engine(), claim);
}

// createAchievement runs each load step at once, so stored flags are already in place. The order
// here is also the order in which achievements earned in the same pass are announced.
std::vector<std::unique_ptr<Achievement>> AchievementManager::getAchievementList(Engine& engine) {
    std::vector<std::unique_ptr<Achievement>> list;
    list.push_back(createAchievement<Achievement10Times>(engine));
    list.push_back(createAchievement<Achievement100Times>(engine));
    list.push_back(createAchievement<Achievement500Times>(engine));
    list.push_back(createAchievement<Achievement50>(engine));
    list.push_back(createAchievement<Achievement100>(engine));
    return list;
}

void AchievementManager::sendGPGRecord(int) {}
void AchievementManager::sendGPGAchievement(Achievement&) {}
void AchievementManager::scoreCallback(bool) {}
void AchievementManager::achievementCallback(bool) {}
void AchievementManager::syncAchievementsWithGPG() {}

// The start menu and an empty level name match everything; otherwise the name must equal the
// scene's exactly.
bool AchievementManager::IsLevelCurrentLevel(Engine& engine, std::string_view level) {
    if (engine.sceneName() == "StartMenu") return true;
    if (level.empty()) return true;
    return level == engine.sceneName();
}

void AchievementManager::onStart() {
    Engine& e = engine();
    runStartFrame = static_cast<int>(replays::currentFrame(e));
    achievementList = getAchievementList(e);
    // Walks backwards because erasing shifts only the elements behind the erased one, which have
    // been visited. An achievement with no levels at all never matches and is dropped, even in the
    // start menu; one that fits all scenes needs an empty string in its list.
    for (size_t i = achievementList.size(); i-- > 0;) {
        bool anyLevel = false;
        for (const std::string& level : achievementList[i]->getLevels())
            if (IsLevelCurrentLevel(e, level)) {
                anyLevel = true;
                break;
            }
        if (!anyLevel) achievementList.erase(achievementList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    e.log().write("Achievements loaded in this scene: " + std::to_string(achievementList.size()));
    // The ranking client survives scene loads; without one the run's score simply is not sent.
    RanConnector = nullptr;
    if (SceneObject* o = world().findWithTag("QuovaRankingConnector"))
        RanConnector = o->getComponent<QuovaRankingConnector>();
}

// Runs after the frame, so the statistics written during it are complete when they are judged.
void AchievementManager::onAfterFrame() { checkNewRecord(); }

void AchievementManager::checkNewRecord() {
    if (isPlaying) {
        checkAchievements();
        return;
    }
    if (gameOverChecked) return;
    StoredSettings& s = engine().settings();
    const std::string nick = s.getString(keys::Nick, keys::DefaultNick);
    // Comes before the new record is stored, so Sync is given the record as it stood before this
    // run.
    if (!QuovaRankingConnector::IsSynchronized(s) && RanConnector) RanConnector->Sync(s.getInt(keys::Tubes, 0), nick);
    // Strictly greater: equalling the record leaves it alone and does not count as another record.
    if (tubes > s.getInt(keys::Tubes, 0)) {
        s.setInt(keys::Tubes, tubes);
        addTo(s, keys::OverallRecords, 1);
    }
    if (RanConnector) RanConnector->SendScore(tubes, nick, std::string("Arcade"), true, "");
    addTo(s, keys::OverallDistance, wholeUnits(position));
    addTo(s, keys::OverallEnergyPowerupPicked, energyPowerUpPicked);
    addTo(s, keys::OverallRuns, 1);
    addTo(s, keys::OverallTubes, tubes);
    // Tested once more after the totals are written, so a condition that reads them sees this run
    // included.
    checkAchievements();
    gameOverChecked = true;
    keepRunReplay("arcade", tubes, false);
}

void AchievementManager::checkAchievements() {
    AchievementAnnouncer* announcer = nullptr;
    bool lookedUp = false;
    for (auto& a : achievementList) {
        if (a->achieved) continue;
        // The result is ignored; the achieved flag is what decides, and it also keeps an earned
        // achievement from being tested or announced again.
        a->check(*this);
        if (!a->achieved) continue;
        // Newly earned: the in-game menu queues a pop-up for it, when the bird carries one.
        if (!lookedUp) {
            // Looked up at most once per pass, and only when something was earned, so ordinary
            // frames skip the search.
            announcer = sibling<AchievementAnnouncer>(&object(), siblings().menus);
            lookedUp = true;
        }
        if (announcer) announcer->showAchievement(a.get());
    }
}

// Same once-per-run guard as the arcade version, but no lifetime total is touched. The ranking
// gets score 0, the negated victory flag and the scene name as the level; the tubes go into the
// replay claim only.
void F1AchievementManager::checkNewRecord() {
    if (isPlaying) {
        checkAchievements();
        return;
    }
    if (gameOverChecked) return;
    Engine& e = engine();
    const std::string nick = e.settings().getString(keys::Nick, keys::DefaultNick);
    if (RanConnector) RanConnector->SendScore(0, nick, std::string("Adventure"), !victory, e.sceneName());
    checkAchievements();
    gameOverChecked = true;
    keepRunReplay("adventure", tubes, victory);
}

}  // namespace vollary
