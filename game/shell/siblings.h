#pragma once
// Sibling components are found by their class name on every use, as the scene may swap them.
// The name always comes from a class (its staticClassName(), given by the component macro) or from the
// mode's sibling table below, never from a literal at the call.
//
//   auto* h = sibling<FPlayerHorizontalMovement>(&bird);        // the type is known here
//   auto* m = sibling<StoppedBirdMenu>(&bird, mode.menus);       // an interface, by the mode's name
#include <string_view>

#include "engine/scene/scene_object.h"

namespace vollary {

// The class names of the components a flight mode puts on the bird. The arcade twins carry the
// prefix F, the adventure twins F1; the two sets never mix on one bird. Each class checks its own
// entry against its staticClassName() where both are visible, so a misspelling fails to compile.
struct FlightSiblings {
    std::string_view horizontal;  // forward motion
    std::string_view vertical;    // flap control
    std::string_view records;     // record keeper
    std::string_view menus;       // in-game menus
};

inline constexpr FlightSiblings kArcadeSiblings{"FPlayerHorizontalMovement", "FPlayerVerticalMovement",
                                                "AchievementManager", "InGameGUIManager"};
inline constexpr FlightSiblings kAdventureSiblings{"F1PlayerHorizontalMovement", "F1PlayerVerticalMovement",
                                                   "F1AchievementManager", "F1InGameGUIManager"};

// The component of `object` with that class name, if it is (or derives from) T.
template <class T>
T* sibling(const SceneObject* object, std::string_view className) {
    if (!object) return nullptr;
    return dynamic_cast<T*>(object->getComponent(className));
}

// The component of `object` whose class is T, looked up by T's own class name.
template <class T>
T* sibling(const SceneObject* object) {
    return sibling<T>(object, T::staticClassName());
}

}  // namespace vollary
