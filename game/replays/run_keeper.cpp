/*
 * Turns the recording of the current scene into replay files when a run ends. keepRun closes the
 * claim at the current frame, packs the recording once and hands the same bytes to up to two
 * places: the numbered recent files, and the best arcade run or the finished level's file. Reading
 * goes the other way, unpacking a kept file to get at its claim.
 */
#include "game/replays/run_keeper.h"

#include <algorithm>
#include <cstdio>

#include "engine/runtime/engine.h"
#include "engine/runtime/replay_recorder.h"
#include "engine/settings/kept_files.h"
#include "game/shell/game_config.h"

namespace vollary::replays {
namespace {

// Filters the listing and is skipped to reach the number; the format in keepRecent spells it out
// again, so the two must change together.
constexpr std::string_view kRecentPrefix = "recent-";

// The claim of a kept file, or none for a file this game cannot read.
std::optional<ReplayClaim> claimOf(const std::string& bytes) {
    Replay r;
    std::string why;
    // Needs a full unpack against the running game's version, so a damaged file and one of another
    // version both come back as none.
    if (!unpackReplay(bytes, GameConfig::version, r, why)) return std::nullopt;
    return r.claim;
}

bool save(Engine& e, const std::string& name, const std::string& bytes) {
    std::string why;
    if (e.files().write(name, bytes, why)) return true;
    e.log().write("Replay not kept: " + why);
    return false;
}

void keepRecent(Engine& e, const std::string& bytes) {
    KeptFiles& files = e.files();
    std::vector<std::string> recent = files.list(kRecentPrefix);
    long next = 1;
    // Relies on the listing being in ascending name order, which the eight-digit padding makes the
    // same as number order. After recent-00000041.vrp, strtol reads 41, stops at the dot, and the
    // new file is number 42.
    if (!recent.empty()) next = std::strtol(recent.back().c_str() + kRecentPrefix.size(), nullptr, 10) + 1;
    char name[32];
    std::snprintf(name, sizeof name, "recent-%08ld.vrp", next);
    // Written before anything is removed, so a failed write costs no older run.
    if (!save(e, name, bytes)) return;
    recent.push_back(name);
    // The oldest go once there are more than the cap.
    for (size_t k = 0; k + kRecentRuns < recent.size(); ++k) files.remove(recent[k]);
}

void keepBestArcade(Engine& e, const ReplayClaim& claim, const std::string& bytes) {
    KeptFiles& files = e.files();
    if (auto old = files.read(kBestArcade)) {
        const auto oldClaim = claimOf(*old);
        // A tie keeps the older run.
        if (oldClaim && oldClaim->score >= claim.score) return;
        if (!oldClaim) {
            // A best run this game cannot read (damaged, or of another version) is moved aside,
            // never lost.
            const std::string aside = "unreadable-" + utcStamp() + "-" + kBestArcade;
            // If the copy cannot be written, the old file stays where it is and the new run is not
            // stored as the best.
            if (!save(e, aside, *old)) return;
            e.log().write("The kept best run could not be read; kept it as " + aside);
        }
    }
    save(e, kBestArcade, bytes);
}

}  // namespace

std::string levelFile(std::string_view level) { return "level-" + std::string(level) + ".vrp"; }

uint32_t currentFrame(Engine& engine) {
    ReplayRecorder* rec = engine.recorder();
    // The count becomes an index: 301 recorded frames mean frame 300. The test for 0 keeps the
    // unsigned subtraction from wrapping.
    return rec && rec->sceneFrames() > 0 ? rec->sceneFrames() - 1 : 0;
}

void keepRun(Engine& e, ReplayClaim claim) {
    ReplayRecorder* rec = e.recorder();
    if (!rec || rec->full() || rec->sceneFrames() == 0) return;
    claim.endFrame = currentFrame(e);
    // A restart sets the start one frame ahead, so a run ending before that frame is reached would
    // otherwise begin after its end.
    claim.runStartFrame = std::min(claim.runStartFrame, claim.endFrame);
    const std::string bytes = packReplay(rec->sinceSceneStart(claim));
    keepRecent(e, bytes);
    if (claim.mode == "arcade") keepBestArcade(e, claim, bytes);
    // Replaces the level's earlier file without comparing the two.
    if (claim.mode == "adventure" && claim.outcome == 2) save(e, levelFile(e.sceneName()), bytes);
}

std::optional<std::string> bestArcadeRunFile(Engine& e) { return e.files().read(kBestArcade); }

// `claim` is written only on success; a missing or unreadable file leaves it untouched.
std::optional<std::string> bestArcadeRun(Engine& e, ReplayClaim* claim) {
    auto bytes = e.files().read(kBestArcade);
    if (!bytes) return std::nullopt;
    auto c = claimOf(*bytes);
    if (!c) return std::nullopt;
    if (claim) *claim = *c;
    return bytes;
}

}  // namespace vollary::replays
