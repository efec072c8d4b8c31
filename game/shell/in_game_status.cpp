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
    if (!engine().input().keyDown(Key::Escape)) return;
    if (isGamePaused) resume();
    else pause();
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
