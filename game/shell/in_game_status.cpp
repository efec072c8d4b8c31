#include "game/shell/in_game_status.h"

#include "engine/runtime/engine.h"

namespace vollary {

void InGameStatus::onStart() {
    // Registered once; an object listed twice is called twice, components added later never.
    for (SceneObject* o : objetos) {
        if (!o) continue;
        for (Component* c : o->components())
            if (auto* p = dynamic_cast<Pausable*>(c)) listeners.push_back(p);
    }
}

// Runs after every per-frame step of the frame, as the Escape toggle must.
void InGameStatus::onAfterFrame() {
    const Input& in = engine().input();
    // A player who switched to another window, minimised it or hid the page finds the run paused;
    // coming back leaves it so, and a stopped or already paused run is left alone.
    if (in.focusLost() && !isGamePaused && runFlies()) {
        engine().log().write("The run is paused: the game lost the player's attention");
        pause();
        return;
    }
    if (!in.buttonDown("Pause")) return;
    if (isGamePaused) resume();
    else pause();
}

bool InGameStatus::runFlies() const {
    for (Pausable* p : listeners)
        if (auto* r = dynamic_cast<RunInFlight*>(p); r && r->runInFlight()) return true;
    return false;
}

void InGameStatus::pause() {
    isGamePaused = true;
    for (Pausable* p : listeners) p->pause();
}

void InGameStatus::resume() {
    isGamePaused = false;
    for (Pausable* p : listeners) p->resume();
}

}  // namespace vollary
