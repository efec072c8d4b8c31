#pragma once
// The arcade run's forward motion: moves the bird along +x at a rising speed, streams segments
// drawn at random ahead of it, counts the tubes passed, and crashes the bird on any contact but a
// power-up (the shared rules are ForwardMotion's).
#include "game/bird/forward_motion.h"

namespace vollary {

class FPlayerHorizontalMovement : public ForwardMotion {
public:
    FPlayerHorizontalMovement() : ForwardMotion(kArcadeSiblings) {}

    void restartGame();

    void onStart() override;
    void onFrame() override;

    // Read-only views for the pilot and the tests.
    float measuredLevelSize() const { return levelSize; }
    int tubes() const { return tubesInRun; }

private:
    void streamAndCount(float x);

public:
    VOLLARY_COMPONENT(FPlayerHorizontalMovement, godMode, velocity, acceleration, sounds, blood, templateList,
                      levelBuild, startLevel, levelCreationDistance, distanceText, powerUp, powerUpProbability,
                      puEnergyIncrease, boxShinningMaterial, sideCamera, pauseFlag, velocityAtStart, absorvingObstacle,
                      currentLevel, lastLevel, nextLevel, bgXSize, bgScalations, activeLevels, activePowerUps,
                      levelSize, tubesInRun, velocityOnPause)
};

static_assert(FPlayerHorizontalMovement::staticClassName() == kArcadeSiblings.horizontal);

}  // namespace vollary
