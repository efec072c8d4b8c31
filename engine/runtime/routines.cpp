#include "engine/runtime/routines.h"

namespace vollary {

void Routines::poll() {
    for (auto& r : added_) list_.push_back(std::move(r));
    added_.clear();
    // Routines started while polling run from the next frame on.
    size_t keep = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
        Routine r = std::move(list_[i]);
        if (!r()) list_[keep++] = std::move(r);
    }
    list_.resize(keep);
}

}  // namespace vollary
