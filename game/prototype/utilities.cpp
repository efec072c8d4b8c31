/*
 * Small independent components that refresh a text overlay on each frame or make one adjustment at
 * start, sharing only the number format and the lookup of their own object's overlay.
 */
#include "game/prototype/utilities.h"

#include <cstdio>

#include "engine/runtime/engine.h"

namespace vollary {
namespace {
TextOverlay* ownText(const Component& c) { return c.object().getComponent<TextOverlay>(); }
}  // namespace

std::string floatText(float value) {
    if (value == 0) return "0";  // also -0
    char buf[32];
    // Seven digits hide the error of widening to double: 0.1f prints as 0.1.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return buf;
}

void FTouchDemo::onFrame() {
    int fingers = 0;
    // A finger being lifted can still be listed with an ending phase, so it is left out.
    for (const Touch& t : engine().input().touches())
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) ++fingers;
    if (fingersText) fingersText->text = "Fingers " + std::to_string(fingers);
}

void AxesGuiController::onStart() {
    if (auto* t = ownText(*this)) t->text = "0  -  0";
}

void AxesGuiController::onFrame() {
    const Input& in = engine().input();
    if (auto* t = ownText(*this))
        t->text = floatText(in.axisRaw("Vertical")) + "  -  " + floatText(in.axis("Vertical"));
}

void DeactivateAtStart::onStart() { object().setActive(false); }

void AdventureTextureSizeAdjuster::onStart() {
    const int w = engine().platform().screenWidth(), h = engine().platform().screenHeight();
    if (w <= h) return;
    // A width of 1920 gives 480 and -960, leaving 960 pixels that start at 480.
    if (auto* img = object().getComponent<ImageOverlay>())
        img->pixelInset = {static_cast<float>(w / 4), 0.f, static_cast<float>(-(w / 2)), 0.f};
}

void LoadedTextScript::onFrame() {
    if (auto* t = ownText(*this)) t->text = std::string("Loaded: ") + (loaded ? "True" : "False");
}

void LoadedTextScript::onSceneLoaded(int sceneIndex) {
    engine().log().write(std::to_string(sceneIndex));
    if (sceneIndex == 1) loaded = true;
}

}  // namespace vollary
