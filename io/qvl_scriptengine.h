#pragma once
// The engine that runs the scripts of mapping lines: one runtime shared by
// every device, and for each line with a script a global object and realm of
// its own. A device acquires the runtime for its lifetime, compiles the
// script of every line it loads and releases it when the line goes; its
// dispatch runs a line's on_trigger hook, and its frame step the repeating
// hooks (on_repeat while armed, on_always every frame).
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

    // Evaluates the line's script in a realm of its own; a line that
    // evaluates without error gets the hooks it defines. False when the
    // scripts' memory ran past its bound meanwhile (the script is stopped)
    // and stopping it left no room for another.
    static bool compile_script(qvl_iobase& device, qvl_iomapline& line);
    // Reports once the scripts of a set that were not started after its
    // load ran the scripts' memory past its bound.
    static void report_scripts_left_out(const qvl_iobase& device, int count);
    // Ends the line's running script, if it has one, and empties its text.
    static void release_script(qvl_iobase& device, qvl_iomapline& line);

    // on_trigger of the line's script, with the receiver's value read after
    // the line moved it (-33 when the receiver does not resolve).
    static void run_trigger(qvl_iobase& device, qvl_iomapline& line, float receiver_value);
    // on_repeat and on_always of every running script of the device.
    static void run_frame_hooks(qvl_iobase& device);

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
