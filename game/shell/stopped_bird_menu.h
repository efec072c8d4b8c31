#pragma once

namespace vollary {

// The in-game menu that the forward motion raises once the bird has stopped (crashed or won).
class StoppedBirdMenu {
public:
    virtual ~StoppedBirdMenu() = default;
    virtual void raiseStoppedBirdMenu() = 0;
};

}  // namespace vollary
