#pragma once
// How deep input events set one another off. A playlist cell, a mapping line
// or a script may set off events while an event is handled: an IO command,
// a text OSC line given to a widget, an event posted for a device. Each runs
// one level deeper than what set it off, so that a cell that plays its own
// playlist, or two mapping lines that set off each other, make a chain that
// would never end. A chain is cut where it would go deeper than max_depth:
// what it would still set off is dropped, and the log says so once for the
// chain, naming the first thing dropped.
//
// The levels are the calling thread's own; events that device threads post
// begin a chain of their own.
#include <wx/string.h>

#include <cstdint>
#include <functional>

class qvl_eventchain {
public:
    static constexpr int max_depth = 16;

    // Where an event was set off: the level and chain it was set off in, to
    // run one level deeper when it is handled later.
    struct origin {
        int depth = 0;
        uint64_t chain = 0;
    };
    // The calling thread's place (depth 0 outside any chain).
    static origin here();

    // One level deeper than the origin for its lifetime, unless the chain is
    // cut there; the description of what would run is asked for only when
    // it is dropped.
    class level {
    public:
        explicit level(const std::function<wxString()>& what, origin from = here());
        ~level();
        level(const level&) = delete;
        level& operator=(const level&) = delete;

        bool entered() const { return entered_; }

    private:
        origin outer_;
        bool entered_ = false;
    };
};
