#pragma once
// What the main thread does while one lives, for the frame step's watchdog
// (qvl_step_watch): a part of the frame step (receiving OSC), the work it
// does and what asked for it (an OSC message and its sender, a load and its
// file, a patch played, a script's call, a medium opened). Causes nest: the
// log names the innermost with those around it. A cause's text is made
// only when the watch asks for it (a frame step dispatches a thousand OSC
// messages, each in a cause of its own), so the function that names it
// may refer to what lives as long as the cause. Work of which a step may do
// a thousand (an OSC message, an input event, a script's call) is timed on
// the steady clock, which costs the thread far less to read; other work on
// the thread's processor time, which counts what the thread did and not
// what it waited for (the graphics driver's threads, a busy machine). Made
// on another thread it does nothing.
#include <wx/string.h>

#include <functional>

class qvl_step_cause {
public:
    using namer = std::function<wxString()>;
    // How many of the work a frame step may do.
    enum class count { few, many };

    explicit qvl_step_cause(namer what, count how = count::few);
    explicit qvl_step_cause(const char* what, count how = count::few);
    ~qvl_step_cause();
    qvl_step_cause(const qvl_step_cause&) = delete;
    qvl_step_cause& operator=(const qvl_step_cause&) = delete;

private:
    bool counted_;
};
