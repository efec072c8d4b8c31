#pragma once
// The pause broadcaster of a flight scene: collects the Pausable components of `objetos` once
// when it starts and toggles the pause on Escape (the Android back button, a controller's B or
// Start); a flying run is also paused when the player looks away (the window loses the focus, is
// minimised, or the page is hidden).
#include <vector>

#include "engine/scene/world.h"
#include "game/shell/pausable.h"
#include "game/shell/run_in_flight.h"

namespace vollary {

class ImageOverlay;

class InGameStatus : public Component {
public:
    std::vector<SceneObject*> objetos;
    Component* playTexture = nullptr;  // held for the scene; nothing reads it

    void pause();
    void resume();
    bool isPaused() const { return isGamePaused; }

    void onStart() override;
    void onAfterFrame() override;

private:
    bool runFlies() const;
    bool isGamePaused = false;
    std::vector<Pausable*> listeners;

public:
    VOLLARY_COMPONENT(InGameStatus, objetos, playTexture, isGamePaused, listeners)
};

template <>
struct FieldTraits<Pausable*> {
    static Json get(Pausable* const& p) {
        auto* c = dynamic_cast<Component*>(p);
        return c ? FieldTraits<Component*>::get(c) : Json();
    }
};

}  // namespace vollary
