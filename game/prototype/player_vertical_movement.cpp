#include "game/prototype/player_vertical_movement.h"

#include <algorithm>

#include "engine/render/light.h"
#include "engine/runtime/engine.h"

namespace vollary {
namespace {
Light* lightOf(SceneObject* o) { return o ? o->getComponent<Light>() : nullptr; }
}  // namespace

void PlayerVerticalMovement::onStart() {
    if (Light* l = lightOf(darkLight)) newColor = l->colour;
}

void PlayerVerticalMovement::onFrame() {
    const Input& in = engine().input();
    const float dt = engine().time().deltaTime;
    // The up arrow wins: at the top level it still blocks a down arrow of the same frame.
    if (in.keyDown(Key::Up)) {
        if (energy + 1 <= energyMax) {
            ++energy;
            newColor = setNewColor();
        }
    } else if (in.keyDown(Key::Down) && energy - 1 >= energyMin) {
        --energy;
        newColor = setNewColor();
    }

    // Added to the old mark, so a late frame catches up one period per frame.
    if (engine().time().time > nextActionTime) {
        nextActionTime += fluctuationPeriod;
        if (!darkLight || !darkLight->activeInHierarchy()) {
            const float r = draw();
            bool changed = false;
            if (r <= randomLowLimit && energy - 1 >= energyMin) {
                --energy;
                changed = true;
            } else if (r >= randomHighLimit && energy + 1 <= energyMax) {
                ++energy;
                changed = true;
            }
            if (changed) glideBy(dt * quantumSmooth);
        }
    }

    glideBy(dt * smooth);

    if (Light* l = lightOf(darkLight)) {
        const float t = std::clamp(dt * smooth, 0.f, 1.f);
        l->colour = l->colour + (newColor - l->colour) * t;
    }
}

void PlayerVerticalMovement::glideBy(float fraction) {
    const float t = std::clamp(fraction, 0.f, 1.f);
    glm::vec3 p = object().position();
    p.y = p.y + (static_cast<float>(energy) - p.y) * t;
    object().setPosition(p);
}

float PlayerVerticalMovement::draw() {
    if (randomSource) return randomSource();
    return engine().random().rangeFloat(0.f, 1.f);
}

Colour PlayerVerticalMovement::setNewColor() const {
    Hsv hsv = rgbToHsv(glm::vec3(newColor));
    // A single level has no share to show; it stays at the lowest level's red.
    const int levels = energyMax - energyMin;
    const float share = levels != 0 ? static_cast<float>(energy) / static_cast<float>(levels) : 0.f;
    hsv.h = share * 264.f / 360.f;
    return Colour(hsvToRgb(hsv), newColor.a);
}

void PlayerVerticalMovement::deactivateSpheres() {
    if (topSphere) topSphere->setActive(false);
    if (bottonSphere) bottonSphere->setActive(false);
}

}  // namespace vollary
