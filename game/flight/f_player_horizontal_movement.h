#pragma once
// The arcade run's forward motion: moves the bird along +x at a rising speed, streams segments in
// ahead of it, counts the tubes passed, and crashes the bird on any contact but a power-up.
#include <glm/vec3.hpp>

#include <vector>

#include "engine/render/material.h"
#include "engine/scene/world.h"
#include "game/shell/pausable.h"
#include "engine/overlay/overlay.h"

namespace vollary {

template <>
struct FieldTraits<Material*> {
    static Json get(Material* const& m) { return m ? Json(m->name) : Json(); }
};

class FPlayerHorizontalMovement : public Component, public Pausable {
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

    void restartGame();
    void pause() override;
    void resume() override;

    void onStart() override;
    void onFrame() override;
    void onContact(SceneObject& other) override;

    // Read-only views for the pilot and the tests.
    const std::vector<SceneObject*>& segments() const { return activeLevels; }
    SceneObject* currentSegment() const { return currentLevel; }
    float measuredLevelSize() const { return levelSize; }
    int tubes() const { return tubesInRun; }
    bool paused() const { return pauseFlag; }

private:
    void streamAndCount(float x);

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

public:
    VOLLARY_COMPONENT(FPlayerHorizontalMovement, godMode, velocity, acceleration, sounds, blood, templateList,
                      levelBuild, startLevel, levelCreationDistance, distanceText, powerUp, powerUpProbability,
                      puEnergyIncrease, boxShinningMaterial, sideCamera, pauseFlag, velocityAtStart,
                      absorvingObstacle, currentLevel, lastLevel, nextLevel, bgXSize, bgScalations, activeLevels,
                      activePowerUps, levelSize, tubesInRun, velocityOnPause)
};

}  // namespace vollary
