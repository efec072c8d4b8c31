/*
 * Bundles the game's strings and callbacks into one GameDefinition, through which a runner can
 * register scenes and follow a run. Registration hands over a build function for each scene
 * instead of building it on the spot. The run state is read afresh from the world on each call, by
 * looking up the object named "Bird".
 */
#include "game/scenes/game_definition.h"

#include "engine/physics/rigid_body.h"
#include "engine/runtime/engine.h"
#include "game/records/achievement_manager.h"
#include "game/pilot/autopilot.h"
#include "game/scenes/adventure_scene.h"
#include "game/scenes/flight_scene_kit.h"
#include "game/scenes/prototype_scene.h"
#include "game/scenes/runner_test_scene.h"
#include "game/scenes/start_menu_scene.h"
#include "game/scenes/zintaro_scene.h"
#include "game/shell/game_config.h"
#include "game/shell/player_preferences.h"

namespace vollary {

namespace {
// Every scene starts with the player's keys and volumes in place.
SceneEntry withPreferences(SceneEntry entry) {
    // A wrapper around a null build would test as set, then fail when called. A listed name that
    // matches no builder therefore keeps its null, and still takes its index.
    if (!entry.build) return entry;
    // The capture moves the old function out before the assignment, so the wrapper calls that one
    // and not itself.
    entry.build = [build = std::move(entry.build)](Engine& e) {
        applyPlayerPreferences(e);
        build(e);
    };
    return entry;
}
}  // namespace

void registerVollaryScenes(Engine& engine) {
    // Build order follows the game's scene list.
    for (const std::string& name : ReadSceneNames::scenes) {
        SceneEntry entry{name, nullptr};
        if (name == "StartMenu") entry.build = buildStartMenuScene;
        if (name == "Zintaro") entry.build = buildZintaroScene;
        // Captured by copy, because the loop's reference is gone once the loop ends.
        if (isAdventureScene(name)) entry.build = [name](Engine& e) { buildAdventureScene(e, name); };
        engine.addScene(withPreferences(std::move(entry)));
    }
    // After the game's list, so its indices stay.
    engine.addScene(withPreferences({kPrototypeSceneName, buildPrototypeScene}));
}

// Added without withPreferences, so building it applies no player preferences.
void registerRunnerTestScene(Engine& engine) { engine.addScene({"RunnerTest", buildRunnerTestScene}); }

RunState vollaryRunState(Engine& e) {
    RunState s;
    SceneObject* bird = e.world().find("Bird");
    // Without a bird the caller gets a default RunState.
    if (!bird) return s;
    s.present = true;
    s.position = bird->position();
    s.euler = bird->localEulerAngles();
    if (auto* body = bird->getComponent<RigidBody>()) s.velocity = body->velocity;
    if (auto* records = bird->getComponent<AchievementManager>()) {
        s.score = records->tubes;
        s.ended = !records->isPlaying;
    }
    return s;
}

GameDefinition vollaryGame() {
    GameDefinition g;
    g.firstScene = "StartMenu";
    g.version = GameConfig::version;
    g.registerScenes = registerVollaryScenes;
    g.registerRunnerScenes = registerRunnerTestScene;
    g.setRankingUrl = [](const std::string& url) { GameConfig::setBaseURLOverride(url); };
    g.enableAutopilot = enableAutopilot;
    g.decorateReplay = [](Engine& e) { createReplayLabel(e); };
    g.runState = vollaryRunState;
    return g;
}

}  // namespace vollary
