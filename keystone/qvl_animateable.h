#pragma once
// Animation states of one type T kept in a list (state k at index k):
// storing at an index fills the list up to it with the current state, and
// the object gives its current state, applies a position between states and
// writes and reads its states in its own documents.
#include "keystone/qvl_animateablebase.h"

#include <cstddef>
#include <vector>

template <class T>
class qvl_animateable : public qvl_animateablebase {
public:
    void store_state(int index) override
    {
        if (index < 0)
            return;
        const T current = get_state();
        const size_t slot = static_cast<size_t>(index);
        if (states_.size() <= slot)
            states_.resize(slot + 1, current);
        states_[slot] = current;
    }

    void clear_states() override { states_.clear(); }

    virtual T get_state() const = 0;

    const std::vector<T>& states() const { return states_; }

protected:
    void append_state(const T& state) { states_.push_back(state); }

private:
    std::vector<T> states_;
};
