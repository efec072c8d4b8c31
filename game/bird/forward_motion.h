#pragma once
// What the arcade and the adventure forward motions share: the tunables both declare, the segment
// chain, the pause freeze and thaw, the contact rule (power-up, or crash: nudge and stop), the core
// of a restart and the per-frame report to the record keeper. A twin adds its own streaming and
// declares the fields under its own name, listing these where its dump wants them:
//
//   class F1PlayerHorizontalMovement : public ForwardMotion {
//   public:
//       F1PlayerHorizontalMovement() : ForwardMotion(kAdventureSiblings) {}
//       void onFrame() override;      // pauseFlag, advance(), chain.stream(...), raiseStoppedMenu(), report()
//       void restartGame();           // restartCore() plus the twin's own resets
//       VOLLARY_COMPONENT(F1PlayerHorizontalMovement, godMode, velocity, ...)
//   };
#include <glm/vec3.hpp>

#include <vector>

#include "engine/overlay/overlay.h"
#include "engine/render/material.h"
#include "engine/scene/world.h"
#include "game/bird/segment_chain.h"
#include "game/shell/pausable.h"
#include "game/shell/run_in_flight.h"
#include "game/shell/siblings.h"

namespace vollary {

class AchievementManager;

class ForwardMotion : public Component, public Pausable, public RunInFlight, protected SegmentChain {
public:
    bool godMode = false;
    float velocity = 0;
    float acceleration = 0;
    SceneObject* sounds = nullptr;
    SceneObject* blood = nullptr;
    std::vector<ObjectTemplate*> templateList;
    bool levelBuild = false;
    ObjectTemplate* startLevel = nullptr;
    float levelCreationDistance = 0;
    TextOverlay* distanceText = nullptr;
    ObjectTemplate* powerUp = nullptr;
    float powerUpProbability = 0;
    int puEnergyIncrease = 0;
    Material* boxShinningMaterial = nullptr;
    SceneObject* sideCamera = nullptr;

    // Only a flying bird is marked paused; the body is frozen either way.
    void pause() override;
    void resume() override;
    bool runInFlight() const override { return velocity > 0 && !pauseFlag; }
    // "PowerUp(Clone)" is collected; anything else silences the chirps, plays the crash sound and,
    // outside god mode's first 100 units, nudges and stops the bird and shows the crash effect.
    void onContact(SceneObject& other) override;

    // Read-only views for the pilot and the tests.
    const std::vector<SceneObject*>& segments() const { return activeLevels; }
    SceneObject* currentSegment() const { return currentLevel; }
    bool paused() const { return pauseFlag; }
    const FlightSiblings& mode() const { return mode_; }

protected:
    explicit ForwardMotion(const FlightSiblings& mode) : mode_(mode) {}

    // Start: keep the scene's speed, lay the start segment (unless hand-built), show "0".
    void startRun();
    // Moves the bird by the speed and accelerates; returns the bird's new x.
    float advance();
    // Raises the in-game menu of the stopped bird.
    void raiseStoppedMenu();
    // Hands the run's statistics to the record keeper.
    void report(bool victory);
    // Restart in place: the bird back, the crash effect off, the tubes, the segments (unless
    // hand-built), the speed, the flap control and the record keeper reset, the pause cleared.
    void restartCore();

    AchievementManager* records() const;

    bool pauseFlag = false;
    float velocityAtStart = 0;
    SceneObject* absorvingObstacle = nullptr;
    float bgXSize = 0;
    int bgScalations = 0;
    std::vector<SceneObject*> activePowerUps;
    float levelSize = 0;
    int tubesInRun = 0;
    glm::vec3 velocityOnPause{0.f};

private:
    const FlightSiblings& mode_;
};

// Whether the bird's forward motion of that mode moves it (speed above 0).
bool birdFlies(const SceneObject& bird, const FlightSiblings& mode);

}  // namespace vollary
