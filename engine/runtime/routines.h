#pragma once
// Resumable routines polled once per frame on the main thread (step 6 of the frame).
// A routine returns true when it has finished.
#include <functional>
#include <vector>

namespace vollary {

class Routines {
public:
    using Routine = std::function<bool()>;
    void start(Routine r) { added_.push_back(std::move(r)); }
    void poll();
    size_t running() const { return list_.size() + added_.size(); }
    void clear() {
        list_.clear();
        added_.clear();
    }

private:
    std::vector<Routine> list_;
    std::vector<Routine> added_;
};

}  // namespace vollary
