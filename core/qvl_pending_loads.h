#pragma once
// Loads that input from outside asks for (OSC, the mapping lines and scripts
// it sets off, playlist cells, a document handed over by a second start)
// wait for the frame step instead of running where they are asked for. Each
// has a kind: the document and the place it loads into (the set, the keystone
// layout, one layer's clip, ...; qvl_load_kind). While a load of a kind
// waits, a newer request of the kind takes its place, so that a flood of
// requests runs as one load a frame at most, the newest of each kind, and
// what a load replaced is gone before the next one runs; requests of other
// kinds all run, in the order they were asked for. The frame step runs the
// load asked for first. What a load asks for while it runs (the members of a
// packed show or a show-file list) counts as asked for with it: it runs
// before the loads asked for later, and not at all when a later request of
// its kind waits already.
//
// Main thread only.
#include <cstddef>
#include <functional>
#include <string>

class qvl_pending_loads {
public:
    using load = std::function<void()>;

    // The load of the kind waits for the frame step, behind the loads asked
    // for before it; a load of the kind asked for before it is dropped.
    static void request(const std::string& kind, load action);
    // Runs the load asked for first, with errors going to the log only
    // (nobody who asked from outside answers a box); whether one ran.
    static bool run_next();
    // Whether a load runs now (one asked for from outside).
    static bool running();
    // How many loads wait.
    static size_t waiting();
    // Drops the loads that wait (at shutdown).
    static void clear();
};
