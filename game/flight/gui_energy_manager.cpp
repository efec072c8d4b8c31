/*
 * Turns the energy value into the look of the battery on each frame: a tint for the image on its
 * own object and a lit or unlit state for the bars. Nothing is remembered between frames except
 * the bars' own depth.
 */
#include "game/flight/gui_energy_manager.h"

#include <algorithm>

#include "engine/overlay/overlay.h"
#include "engine/platform/colour.h"
#include "engine/scene/scene_object.h"

namespace vollary {
namespace {
constexpr float H = 264.f / 360.f;  // blue-violet

// A bar is switched by depth, z 1 when lit and -1 when not, and is moved only when it isn't there
// yet.
void showBar(ImageOverlay* bar, bool lit) {
    if (!bar) return;
    SceneObject& o = bar->object();
    glm::vec3 p = o.position();
    if (lit && p.z < 1.f) {
        p.z = 1.f;
        o.setPosition(p);
    } else if (!lit && p.z > -1.f) {
        p.z = -1.f;
        o.setPosition(p);
    }
}
}  // namespace

// Brightness rises first, then hue, then saturation falls: 50 gives half-bright red, 500 gives hue
// 0.5 * H, and 950 gives H at saturation 0.5.
glm::vec4 GUIEnergyManager::batteryColour(float e) {
    Hsv hsv;
    // Below zero (the last lit frame can overshoot) the battery stays black.
    if (e < 100.f) hsv = {0.f, 1.f, std::max(e, 0.f) / 100.f};
    else if (e < 900.f) hsv = {(e - 100.f) / 800.f * H, 1.f, 1.f};
    else if (e < 1000.f) hsv = {H, (e - 900.f) / -100.f + 1.f, 1.f};
    else hsv = {H, 0.f, 1.f};
    return glm::vec4(hsvToRgb(hsv), 1.f);
}

// Bar k needs strictly more than 180 * k: bar 3 is dark at 540 and lit just above it.
bool GUIEnergyManager::barLit(float e, int k) { return e / (180.f * static_cast<float>(k)) > 1.f; }

void GUIEnergyManager::onFrame() {
    if (auto* image = object().getComponent<ImageOverlay>()) image->color = batteryColour(energy);
    ImageOverlay* bars[] = {bb1, bb2, bb3, bb4, bb5};
    for (int k = 1; k <= 5; ++k) showBar(bars[k - 1], barLit(energy, k));
}

}  // namespace vollary
