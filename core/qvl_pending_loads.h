#pragma once
// Loads that input from outside asks for (OSC, the mapping lines and scripts
// it sets off, playlist cells) wait for the frame step instead of running
// where they are asked for. Each has a kind (the show file, the keystone
// layout, one layer's clip, ...): while a load of a kind waits, a newer
// request of the kind takes its place, so that a flood of requests runs as
// one load a frame at most, the newest, and what a load replaced is gone
// before the next one runs. The frame step runs the load that waits
// longest; a load asked for while one runs waits for a later frame.
//
// Main thread only.
#include <cstddef>
#include <functional>
#include <string>

class qvl_pending_loads {
public:
    using load = std::function<void()>;

    // The load of the kind waits for the frame step, behind the loads of
    // other kinds; a load of the kind that waited is dropped.
    static void request(const std::string& kind, load action);
    // Runs the load that waits longest, with errors going to the log only
    // (nobody who asked from outside answers a box); whether one ran.
    static bool run_next();
    // How many loads wait.
    static size_t waiting();
    // Drops the loads that wait (at shutdown).
    static void clear();
};
