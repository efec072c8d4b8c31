#include "game/prototype/player_horizontal_movement.h"

#include "engine/audio/audio_source.h"
#include "engine/gui/gui.h"
#include "engine/physics/colliders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/flight/level_end_position.h"
#include "game/prototype/light_changer.h"
#include "game/records/lookup.h"

namespace vollary {
namespace {
// The look-ahead of the prototype's stream is fixed.
constexpr float kLookAhead = 10.f;
// The background grows while its right end is within this of the bird.
constexpr float kGrowAhead = 15.f;

float endOf(SceneObject* segment) {
    auto* end = segment ? segment->getComponent<LevelEndPosition>() : nullptr;
    return end ? end->X() : 0.f;
}

Material* backgroundMaterial(SceneObject* bg) {
    auto* r = bg ? bg->getComponent<MeshRenderer>() : nullptr;
    return r ? &r->material : nullptr;
}
}  // namespace

void PlayerHorizontalMovement::onStart() {
    if (backGround) {
        bgStartPosition = backGround->position();
        bgXSize = colliderBounds(*backGround).size().x;
    }
    velocityAtStart = velocity;
    if (!levelBuild) {
        currentLevel = instanceRandomSegment();
        if (currentLevel) activeLevels.push_back(currentLevel);
    }
}

SceneObject* PlayerHorizontalMovement::instanceRandomSegment() {
    if (templateList.empty()) return nullptr;
    const int index = engine().random().range(0, static_cast<int>(templateList.size()));
    ObjectTemplate* tpl = templateList[static_cast<size_t>(index)];
    return tpl ? &world().instantiate(*tpl) : nullptr;
}

void PlayerHorizontalMovement::onFrame() {
    SceneObject& bird = object();
    const float dt = engine().time().deltaTime;
    glm::vec3 p = bird.position();
    p.x += velocity * dt;
    bird.setPosition(p);
    if (backGround) {
        glm::vec3 b = backGround->position();
        b.x += velocity * dt * bgVelocityFactor;
        backGround->setPosition(b);
    }
    if (!levelBuild) stream(p.x);
    growBackground(p.x);
}

void PlayerHorizontalMovement::stream(float x) {
    if (!currentLevel) return;
    const float E = endOf(currentLevel);
    if (!nextLevel && x + kLookAhead > E) {
        if ((nextLevel = instanceRandomSegment())) {
            activeLevels.push_back(nextLevel);
            glm::vec3 p = nextLevel->position();
            p.x = E + p.x;
            nextLevel->setPosition(p);
        }
    }
    // A bird already past the end when the next segment came keeps it pending.
    if (nextLevel && x <= E) {
        lastLevel = currentLevel;
        currentLevel = nextLevel;
        nextLevel = nullptr;
    }
}

void PlayerHorizontalMovement::growBackground(float x) {
    if (!backGround) return;
    auto* lights = componentNamed<LightChanger>(&object(), "LightChanger");
    SceneObject* rightEnd = backGround->child(0);
    if (!lights || !lights->isLightsOn() || !rightEnd) return;
    if (!(x + kGrowAhead > rightEnd->position().x)) return;
    // One tile longer to the right, the left edge in place (for a plane 10 units wide unscaled).
    glm::vec3 s = backGround->localScale();
    s.x += bgXSize / 10.f;
    backGround->setLocalScale(s);
    glm::vec3 p = backGround->position();
    p.x += bgXSize * 0.5f;
    backGround->setPosition(p);
    if (Material* m = backgroundMaterial(backGround)) m->tiling.x += 1.f;
    ++bgScalations;
}

void PlayerHorizontalMovement::onContact(SceneObject&) {
    if (sounds)
        if (auto* s = sounds->getComponent<AudioSource>()) s->play();
    if (!godMode) velocity = 0;
}

void PlayerHorizontalMovement::onGui() {
    if (velocity != 0) return;
    Gui& gui = engine().gui();
    gui.setSkin(nullptr);
    GuiStyle title = gui.currentSkin().box;
    title.alignment = Alignment::UpperCenter;
    gui.box(GuiRect{30, 30, 100, 90}, "Game Over", title);
    if (gui.button(GuiRect{40, 60, 80, 20}, "Try again.")) restartGame();
    if (gui.button(GuiRect{40, 90, 80, 20}, "Start Menu")) engine().loadScene("StartMenu");
}

void PlayerHorizontalMovement::restartGame() {
    SceneObject& bird = object();
    glm::vec3 p = bird.position();
    p.x = 0;
    bird.setPosition(p);
    if (!levelBuild) {
        for (SceneObject* s : activeLevels)
            if (s) s->destroy();
        activeLevels.clear();
        lastLevel = nextLevel = nullptr;
        currentLevel = instanceRandomSegment();
        if (currentLevel) activeLevels.push_back(currentLevel);
    }
    if (backGround) {
        backGround->setPosition(bgStartPosition);
        glm::vec3 s = backGround->localScale();
        s.x -= bgXSize * static_cast<float>(bgScalations) / 10.f;
        backGround->setLocalScale(s);
        if (Material* m = backgroundMaterial(backGround)) m->tiling.x -= static_cast<float>(bgScalations);
    }
    bgScalations = 0;
    if (auto* lights = componentNamed<LightChanger>(&bird, "LightChanger"); lights && !lights->isLightsOn())
        lights->switchLights();
    velocity = velocityAtStart;
}

}  // namespace vollary
