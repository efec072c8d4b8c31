/*
 * Returns the connector on the tagged object, creating the object, the component or both when they
 * are absent.
 */
#include "game/ranking/ranking_connector_object.h"

#include "engine/runtime/engine.h"
#include "game/ranking/quova_ranking_connector.h"

namespace vollary {

QuovaRankingConnector& ensureRankingConnector(Engine& engine) {
    World& world = engine.world();
    SceneObject* object = world.findWithTag(QuovaRankingConnector::kTag);
    if (object) {
        if (auto* existing = object->getComponent<QuovaRankingConnector>()) return *existing;
    } else {
        object = &world.create("QuovaRankingConnector");
        object->setTag(QuovaRankingConnector::kTag);
    }
    // Also reached when the tagged object exists but lacks the component, which is then added to
    // it.
    object->keepAcrossScenes();
    return object->addComponent<QuovaRankingConnector>();
}

}  // namespace vollary
