#pragma once
// The engine that runs the scripts of mapping lines: one runtime shared by
// every device, and a context of its own for each line with a script. A
// device acquires the runtime for its lifetime, compiles the script of every
// line it loads and releases it when the line goes; its dispatch runs a
// line's on_trigger hook, and its frame step the repeating hooks.
//
// This build carries no engine: a line keeps its script text (stored and
// loaded with the line), but no context is made and no hook runs.

class qvl_iobase;
struct qvl_iomapline;

class qvl_scriptengine {
public:
    static void acquire_runtime();
    static void release_runtime();

    // Evaluates the line's script in a context of its own; a line that
    // evaluates without error gets its hooks.
    static void compile_script(qvl_iobase& device, qvl_iomapline& line);
    // Ends the line's running script, if it has one.
    static void release_script(qvl_iobase& device, qvl_iomapline& line);

    // on_trigger of the line's script, with the receiver's value read after
    // the line moved it (-33 when the receiver does not resolve).
    static void run_trigger(qvl_iobase& device, qvl_iomapline& line, float receiver_value);
    // on_repeat and on_always of every running script of the device.
    static void run_frame_hooks(qvl_iobase& device);
};
