#pragma once
// The engine that runs the scripts of mapping lines: one runtime shared by
// every device, and for each line with a script a global object and realm of
// its own. A device acquires the runtime for its lifetime, compiles the
// script of every line it loads and releases it when the line goes; its
// dispatch runs a line's on_trigger hook, and the frame step the repeating
// hooks of the devices that dispatched (on_repeat while armed, on_always
// every frame).
//
// Script errors are reported in the script console as "A Javascript error
// occurred in Script (JS for <mapping name>), line <n>:" and the message. A
// native function that rejects its arguments stops the script silently. A
// fault of the program inside a native function during a hook (a C++
// exception) is logged as "Javascript error, stop execution" and switches
// that hook off until the line is loaded again.
//
// A call into a script (a hook, or the text's top level at load) that runs
// longer than "/io/script/" "time_limit_ms" of processor time (default 50)
// in its own code, or twenty times that with the work it asks of the
// program, or after which the scripts together hold more than "/io/script/"
// "memory_limit_mb" (default 64; array buffers and other memory the
// engine's objects keep count too), is stopped (qvl_scriptlimits), logged
// and shown in the console with the mapping line and the script line; the
// script's hooks stay off until its line is loaded again, and a script
// stopped for its memory gives that memory back. The bounds are read when
// the runtime starts.
//
// All calls of one frame together have a budget on the same clock
// (qvl_scriptbudget). Once it is spent, work waits for the frame's turns,
// where the scripts of every device take theirs in one order, those that
// waited first: a script's start (its realm and top level) waits before
// its hooks, an on_trigger call waits with the newest value of its line,
// and on_repeat and on_always skip the frame. No script is stopped for
// taking the frames' time: at most once a minute the log names a script
// that waited. The scripts that ended (their lines released, as when a set
// replaces another) are collected after the turns, a few in each frame;
// while the memory has room only once they are, work waits the same way.
//
// At exit the engine shuts down, ending the scripts of devices that still
// live too; it does not start again in that process.
//
// Main thread only.
#include <jsapi.h>
#include <wx/string.h>

#include <functional>

class qvl_iobase;
struct qvl_iomapline;

class qvl_scriptengine {
public:
    static void acquire_runtime();
    static void release_runtime();

    // Evaluates the line's script in a realm of its own, at once or, while
    // work waits or the frame's budget is spent, in its turn; a line that
    // evaluates without error gets the hooks it defines. False when the
    // scripts' memory ran past its bound meanwhile (the script is stopped)
    // and stopping it left no room for another; the rest of the set's
    // scripts are then not started (as are those that wait when a start in
    // a turn ends so).
    static bool compile_script(qvl_iobase& device, qvl_iomapline& line);
    // Reports once the scripts of a set that were not started after its
    // load ran the scripts' memory past its bound.
    static void report_scripts_left_out(const qvl_iobase& device, int count);
    // Ends the line's script, if it has one, and empties its text.
    static void release_script(qvl_iomapline& line);

    // on_trigger of the line's script, with the receiver's value read after
    // the line moved it (-33 when the receiver does not resolve); at once, or
    // in the script's turn with the newest such value.
    static void run_trigger(qvl_iomapline& line, float receiver_value);
    // The device dispatched its events of the frame: the frame hooks of its
    // scripts are due in the frame's turns.
    static void frame_hooks_due(const qvl_iobase& device);
    // The frame's turns, once every device dispatched: the work that waits
    // and the due frame hooks of every script, in turn order while the
    // frame's budget lasts.
    static void run_frame_scripts();

    // For native functions: the program failed inside one (the script stops
    // without a script error; the hook that called it is switched off).
    static void flag_program_error();
    // For native functions: the program's own work inside a script call,
    // which the call's time bound counts apart from the script's own code.
    static void begin_program_work();
    static void end_program_work();
    // Shows the pending exception of the context in the script console and
    // clears it; nothing when none is pending.
    static void report_pending_error(JSContext* cx);

    // The script console, a tool dialog above the control inputs, which the
    // shell registers at start-up: show brings it up or hides it, print adds
    // text. Without it the text goes nowhere.
    struct console {
        std::function<void(bool visible)> show;
        std::function<void(const wxString& text)> print;
    };
    static void set_console(console registered);
    static void print_to_console(const wxString& text);
};
