#include "game/prototype/player_horizontal_movement.h"

#include "engine/audio/audio_source.h"
#include "engine/gui/gui.h"
#include "engine/physics/colliders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/engine.h"
#include "game/bird/bird_body.h"
#include "game/prototype/light_changer.h"
#include "game/shell/siblings.h"

namespace vollary {
namespace {
// The look-ahead of the prototype's stream is fixed.
constexpr float kLookAhead = 10.f;
// The background grows while its right end is within this of the bird.
constexpr float kGrowAhead = 15.f;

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
    // No start segment: the first one is drawn like every other and stays where its template stands.
    if (!levelBuild) begin(world(), randomTemplate());
}

ObjectTemplate* PlayerHorizontalMovement::randomTemplate() {
    if (templateList.empty()) return nullptr;
    const int index = engine().random().range(0, static_cast<int>(templateList.size()));
    return templateList[static_cast<size_t>(index)];
}

void PlayerHorizontalMovement::onFrame() {
    const float dt = engine().time().deltaTime;
    const float x = flyForward(object(), velocity, dt);
    if (backGround) {
        glm::vec3 b = backGround->position();
        b.x += velocity * dt * bgVelocityFactor;
        backGround->setPosition(b);
    }
    if (!levelBuild) stream(x);
    growBackground(x);
}

void PlayerHorizontalMovement::stream(float x) {
    if (!currentLevel) return;
    const float E = currentEnd();
    if (due(x, kLookAhead, E))
        if (ObjectTemplate* tpl = randomTemplate()) placeAtEnd(world(), *tpl, E);
    // Unlike the arcade's, this hand-over waits until the bird is not past the end: a bird already
    // past it when the next segment came keeps that one pending.
    if (nextLevel && x <= E) {
        lastLevel = currentLevel;
        currentLevel = nextLevel;
        nextLevel = nullptr;
    }
}

void PlayerHorizontalMovement::growBackground(float x) {
    if (!backGround) return;
    auto* lights = sibling<LightChanger>(&object());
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
        clear();
        begin(world(), randomTemplate());
    }
    if (backGround) {
        backGround->setPosition(bgStartPosition);
        glm::vec3 s = backGround->localScale();
        s.x -= bgXSize * static_cast<float>(bgScalations) / 10.f;
        backGround->setLocalScale(s);
        if (Material* m = backgroundMaterial(backGround)) m->tiling.x -= static_cast<float>(bgScalations);
    }
    bgScalations = 0;
    if (auto* lights = sibling<LightChanger>(&bird); lights && !lights->isLightsOn()) lights->switchLights();
    velocity = velocityAtStart;
}

}  // namespace vollary
