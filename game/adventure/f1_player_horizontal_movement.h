#pragma once
// The adventure bird's forward motion: moves it along +x at a rising speed, lays the level's
// obstacles ahead of it one by one from the attempt's shuffle bag (upside down after a flipping
// obstacle, until the next one flips back), then the bird house, and wins the level when the bird
// reaches the end of the last obstacle: it stops and glides into the nest, turning upright.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <limits>
#include <memory>
#include <vector>

#include "engine/overlay/overlay.h"
#include "engine/scene/world.h"
#include "game/adventure/obstacle_shuffle_bag.h"
#include "game/flight/f_player_horizontal_movement.h"
#include "game/shell/pausable.h"

namespace vollary {

class F1PlayerHorizontalMovement : public Component, public Pausable {
public:
    bool godMode = false;
    float velocity = 0;
    float acceleration = 0;
    SceneObject* sounds = nullptr;
    int numObstacles = 20;
    int numObstaclesIntro = 5;
    std::vector<int> specialObstaclesDescription;
    std::vector<int> invertedLevels;
    SceneObject* blood = nullptr;
    std::vector<ObjectTemplate*> templateList;
    std::vector<ObjectTemplate*> specialTemplateList;
    bool levelBuild = false;
    ObjectTemplate* startLevel = nullptr;
    float levelCreationDistance = 0;
    TextOverlay* distanceText = nullptr;
    ObjectTemplate* powerUp = nullptr;
    ObjectTemplate* birdHouse = nullptr;
    float powerUpProbability = 0;
    int puEnergyIncrease = 0;
    Material* boxShinningMaterial = nullptr;
    SceneObject* sideCamera = nullptr;
    float victoryLerp = 0;

    void restartGame();
    void pause() override;
    void resume() override;
    bool GetVictory() const { return victory; }
    // A new instance of the template the token stands for, at its stored place.
    SceneObject& InstantiateFromShuffleBag(int ficha);

    void onStart() override;
    void onFrame() override;
    void onContact(SceneObject& other) override;

    // Read-only views for the pilot, the progress bar and the tests.
    const std::vector<SceneObject*>& segments() const { return activeLevels; }
    bool paused() const { return pauseFlag; }
    bool placingInverted() const { return inverted; }
    int placed() const { return obstaclesCreated; }
    float winX() const { return winPoint; }
    const glm::vec3& nest() const { return nestPoint; }
    const ObstacleShuffleBag* bag() const { return shuffleBag.get(); }

private:
    void placeSegments(float x);
    void placeObstacle(float end);
    void placeBirdHouse(float end);
    SceneObject& placeAtEnd(SceneObject& segment, float end);
    void glideIntoNest();
    void newBag();

    int obstaclesCreated = 0;
    bool inverted = false;
    bool pauseFlag = false;
    float velocityAtStart = 0;
    SceneObject* absorvingObstacle = nullptr;
    SceneObject* currentLevel = nullptr;
    SceneObject* lastLevel = nullptr;
    SceneObject* nextLevel = nullptr;
    float bgXSize = 0;
    int bgScalations = 0;
    std::vector<SceneObject*> activeLevels;
    std::vector<SceneObject*> activePowerUps;
    float levelSize = 0;
    int tubesInRun = 0;
    glm::vec3 velocityOnPause{0.f};
    glm::vec3 nestPoint{0.f};
    float winPoint = std::numeric_limits<float>::max();
    bool victory = false;
    std::unique_ptr<ObstacleShuffleBag> shuffleBag;

public:
    VOLLARY_COMPONENT(F1PlayerHorizontalMovement, godMode, velocity, acceleration, sounds, numObstacles, numObstaclesIntro,
                      specialObstaclesDescription, invertedLevels, blood, templateList, specialTemplateList, levelBuild,
                      startLevel, levelCreationDistance, distanceText, powerUp, birdHouse, powerUpProbability,
                      puEnergyIncrease, boxShinningMaterial, sideCamera, victoryLerp, obstaclesCreated, inverted, pauseFlag,
                      velocityAtStart, absorvingObstacle, currentLevel, lastLevel, nextLevel, bgXSize, bgScalations,
                      activeLevels, activePowerUps, levelSize, tubesInRun, velocityOnPause, nestPoint, winPoint, victory,
                      shuffleBag)
};

}  // namespace vollary
