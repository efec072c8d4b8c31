#pragma once
// The prototype's forward motion: the bird moves right at a constant speed through streamed
// segments, the parallax background grows one tile at a time ahead of it while the lights are on,
// a contact stops the bird and a small game-over box offers a restart.
#include <glm/vec3.hpp>

#include <vector>

#include "engine/scene/world.h"
#include "game/bird/segment_chain.h"

namespace vollary {

class PlayerHorizontalMovement : public Component, public SegmentChain {
public:
    bool godMode = false;
    float velocity = 0;
    SceneObject* sounds = nullptr;
    // A plane with a collider (its width is one tile), a renderer with a tiled texture, and a first
    // child at its right end.
    SceneObject* backGround = nullptr;
    float bgVelocityFactor = 0;

private:
    float velocityAtStart = 0;
    glm::vec3 bgStartPosition{0.f};

public:
    std::vector<ObjectTemplate*> templateList;
    bool levelBuild = false;

    void onStart() override;
    void onFrame() override;
    void onContact(SceneObject& other) override;
    void onGui() override;

    // Read-only views for the tests.
    const std::vector<SceneObject*>& segments() const { return activeLevels; }
    SceneObject* currentSegment() const { return currentLevel; }
    SceneObject* pendingSegment() const { return nextLevel; }
    int backgroundGrowths() const { return bgScalations; }
    float tileWidth() const { return bgXSize; }

private:
    void restartGame();
    ObjectTemplate* randomTemplate();
    void stream(float x);
    void growBackground(float x);

    // currentLevel, lastLevel, nextLevel and activeLevels come from the segment chain.
    float bgXSize = 0;
    int bgScalations = 0;

public:
    VOLLARY_COMPONENT(PlayerHorizontalMovement, godMode, velocity, sounds, backGround, bgVelocityFactor,
                      velocityAtStart, bgStartPosition, templateList, levelBuild, currentLevel, lastLevel, nextLevel,
                      bgXSize, bgScalations, activeLevels)
};

}  // namespace vollary
