#pragma once

namespace vollary {

// A component that knows whether the run it belongs to is flying (not stopped, not paused): the
// pause broadcaster asks it before pausing for a player who looked away.
class RunInFlight {
public:
    virtual ~RunInFlight() = default;
    virtual bool runInFlight() const = 0;
};

}  // namespace vollary
