#pragma once
// A Fisher-Yates shuffle that yields as it goes, over any sequence with a size and indexing by
// position. Nothing is read until a traversal asks for its first element; each traversal works on
// its own copy of the source and draws its positions from the same generator, so two traversals
// of one shuffled sequence give two orders.
//
//   Random rng(seed);
//   for (int token : ShuffleExtension::Shuffle(tokens, rng)) place(token);
#include <cstddef>
#include <iterator>
#include <random>
#include <vector>

#include "engine/platform/random.h"

namespace vollary {

namespace detail {
// A position in [0, i], uniformly, from the engine's generator or from any standard one.
template <class Rng>
int drawUpTo(Rng& rng, int i) {
    if constexpr (requires { rng.range(0, 1); }) {
        return rng.range(0, i + 1);
    } else {
        return std::uniform_int_distribution<int>(0, i)(rng);
    }
}
}  // namespace detail

template <class Source, class Rng>
class ShuffledSequence {
public:
    using value_type = typename Source::value_type;

    ShuffledSequence(const Source& source, Rng& rng) : source_(&source), rng_(&rng) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = typename Source::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;

        reference operator*() const { return copy_[static_cast<std::size_t>(j_)]; }
        pointer operator->() const { return &**this; }
        iterator& operator++() {
            // The yielded place takes the last unyielded element, then the range shrinks by one.
            copy_[static_cast<std::size_t>(j_)] = copy_[static_cast<std::size_t>(i_)];
            --i_;
            draw();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.i_ < 0; }

    private:
        friend class ShuffledSequence;
        iterator(const Source& source, Rng& rng) : copy_(std::begin(source), std::end(source)), rng_(&rng) {
            i_ = static_cast<int>(copy_.size()) - 1;
            draw();
        }
        void draw() {
            if (i_ >= 0) j_ = detail::drawUpTo(*rng_, i_);
        }

        std::vector<value_type> copy_;
        Rng* rng_ = nullptr;
        int i_ = -1;
        int j_ = 0;
    };

    // Starts a traversal: the source is copied now.
    iterator begin() const { return iterator(*source_, *rng_); }
    std::default_sentinel_t end() const { return {}; }

private:
    const Source* source_;
    Rng* rng_;
};

struct ShuffleExtension {
    // The source and the generator must outlive the returned sequence.
    template <class Source, class Rng>
    static ShuffledSequence<Source, Rng> Shuffle(const Source& source, Rng& rng) {
        return ShuffledSequence<Source, Rng>(source, rng);
    }
};

}  // namespace vollary
