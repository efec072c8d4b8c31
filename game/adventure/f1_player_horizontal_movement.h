#pragma once
// The adventure bird's forward motion: moves it along +x at a rising speed, lays the level's
// obstacles ahead of it one by one from the attempt's shuffle bag (upside down after a flipping
// obstacle, until the next one flips back), then the bird house, and wins the level when the bird
// reaches the end of the last obstacle: it stops and glides into the nest, turning upright.
// The rules it shares with the arcade run (contacts, pause, restart core) are ForwardMotion's.
#include <glm/vec3.hpp>

#include <limits>
#include <memory>
#include <vector>

#include "game/adventure/obstacle_shuffle_bag.h"
#include "game/bird/forward_motion.h"

namespace vollary {

class F1PlayerHorizontalMovement : public ForwardMotion {
public:
    F1PlayerHorizontalMovement() : ForwardMotion(kAdventureSiblings) {}

    int numObstacles = 20;
    int numObstaclesIntro = 5;
    std::vector<int> specialObstaclesDescription;
    std::vector<int> invertedLevels;
    std::vector<ObjectTemplate*> specialTemplateList;
    ObjectTemplate* birdHouse = nullptr;
    float victoryLerp = 0;

    void restartGame();
    bool GetVictory() const { return victory; }
    // A new instance of the template the token stands for, at its stored place.
    SceneObject& InstantiateFromShuffleBag(int ficha);

    void onStart() override;
    void onFrame() override;

    // Read-only views for the progress bar and the tests.
    bool placingInverted() const { return inverted; }
    int placed() const { return obstaclesCreated; }
    float winX() const { return winPoint; }
    const glm::vec3& nest() const { return nestPoint; }
    const ObstacleShuffleBag* bag() const { return shuffleBag.get(); }

private:
    ObjectTemplate* templateFor(int ficha) const;
    void placeSegments(float x);
    void glideIntoNest();
    void newBag();

    int obstaclesCreated = 0;
    bool inverted = false;
    glm::vec3 nestPoint{0.f};
    float winPoint = std::numeric_limits<float>::max();
    bool victory = false;
    std::unique_ptr<ObstacleShuffleBag> shuffleBag;

public:
    VOLLARY_COMPONENT(F1PlayerHorizontalMovement, godMode, velocity, acceleration, sounds, numObstacles,
                      numObstaclesIntro, specialObstaclesDescription, invertedLevels, blood, templateList,
                      specialTemplateList, levelBuild, startLevel, levelCreationDistance, distanceText, powerUp,
                      birdHouse, powerUpProbability, puEnergyIncrease, boxShinningMaterial, sideCamera, victoryLerp,
                      obstaclesCreated, inverted, pauseFlag, velocityAtStart, absorvingObstacle, currentLevel,
                      lastLevel, nextLevel, bgXSize, bgScalations, activeLevels, activePowerUps, levelSize, tubesInRun,
                      velocityOnPause, nestPoint, winPoint, victory, shuffleBag)
};

static_assert(F1PlayerHorizontalMovement::staticClassName() == kAdventureSiblings.horizontal);

}  // namespace vollary
