#pragma once
// Sibling components are found by their class name on every use, as the scene may swap them.
#include <string_view>

#include "engine/scene/scene_object.h"

namespace vollary {

template <class T>
T* componentNamed(const SceneObject* object, std::string_view className) {
    if (!object) return nullptr;
    return dynamic_cast<T*>(object->getComponent(className));
}

}  // namespace vollary
