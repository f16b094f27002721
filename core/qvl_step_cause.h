#pragma once
// What the main thread does while one lives, for the frame step's watchdog
// (qvl_step_watch): a part of the frame step (receiving OSC), the work it
// does and what asked for it (an OSC message and its sender, a load and its
// file, a patch played, a script's call, a medium opened). Causes nest: the
// log names the innermost with those around it. A cause's text is made
// only when the watch asks for it (a frame step dispatches a thousand OSC
// messages, each in a cause of its own), so the function that names it
// may refer to what lives as long as the cause. Made on another thread it
// does nothing.
#include <wx/string.h>

#include <functional>

class qvl_step_cause {
public:
    using namer = std::function<wxString()>;

    explicit qvl_step_cause(namer what);
    explicit qvl_step_cause(const char* what);
    ~qvl_step_cause();
    qvl_step_cause(const qvl_step_cause&) = delete;
    qvl_step_cause& operator=(const qvl_step_cause&) = delete;

private:
    bool counted_;
};
