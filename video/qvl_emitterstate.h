#pragma once
// What an output channel keeps for one emitter: the ring that the mixer
// drains, the queue of what did not fit, the gain of the previous block and
// of the latest push, and the removal flag.
#include "video/qvl_audiochunk.h"
#include "video/qvl_bytering.h"

#include <atomic>
#include <cstdint>
#include <deque>

struct qvl_emitterstate {
    explicit qvl_emitterstate(int64_t ring_capacity) : ring(ring_capacity) {}

    bool removed = false;          // under the channel lock
    double previous_gain = 0;      // mixer only
    std::atomic<double> gain{1.0}; // written by pushes, read by the mixer
    qvl_bytering ring;
    std::deque<qvl_audiochunk> queue; // oldest first
    int64_t catch_up = 0;             // cross-faded chunks not yet in the ring
};
