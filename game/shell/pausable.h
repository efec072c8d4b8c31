#pragma once

namespace vollary {

// A component that reacts when the run is paused and resumed through InGameStatus.
class Pausable {
public:
    virtual ~Pausable() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

}  // namespace vollary
