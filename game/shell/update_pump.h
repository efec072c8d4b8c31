#pragma once
// A per-frame call for objects that are not components; on creation it also sets the device identity.
#include <vector>

#include "engine/scene/component.h"

namespace vollary {

class IUpdatable {
public:
    virtual ~IUpdatable() = default;
    virtual void update() = 0;
};

class MainThreadEventManager : public Component {
public:
    void AddUpdatable(IUpdatable* updatable);
    void RemoveUpdatable(IUpdatable* updatable);

    void onCreate() override;
    void onFrame() override;

private:
    std::vector<IUpdatable*> updatables;

public:
    VOLLARY_COMPONENT(MainThreadEventManager, updatables)
};

class Initializer : public Component {
public:
    void onCreate() override {}
    VOLLARY_COMPONENT(Initializer)
};

template <>
struct FieldTraits<IUpdatable*> {
    static Json get(IUpdatable* const& p) { return p ? Json("IUpdatable") : Json(); }
};

}  // namespace vollary
