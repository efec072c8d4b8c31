#include "game/shell/update_pump.h"

#include <algorithm>

#include "engine/runtime/engine.h"
#include "game/shell/game_config.h"

namespace vollary {

void MainThreadEventManager::AddUpdatable(IUpdatable* u) { updatables.push_back(u); }

void MainThreadEventManager::RemoveUpdatable(IUpdatable* u) {
    auto it = std::find(updatables.begin(), updatables.end(), u);
    if (it != updatables.end()) updatables.erase(it);
}

void MainThreadEventManager::onCreate() {
    // A later pump keeps the identifier of the first.
    if (GameStatus::deviceUniqueIdentifier.empty()) GameStatus::deviceUniqueIdentifier = engine().platform().deviceId();
}

void MainThreadEventManager::onFrame() {
    // Index loop: an update may register more objects; they are called from the next frame on.
    const size_t n = updatables.size();
    for (size_t i = 0; i < n && i < updatables.size(); ++i) updatables[i]->update();
}

}  // namespace vollary
