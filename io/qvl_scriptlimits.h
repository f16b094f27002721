#pragma once
// The bounds of the script runtime: how long one call into a script may run
// and how much memory all scripts together may hold, garbage collector's
// heap and what its objects keep outside it (array buffers, long strings,
// array elements) alike.
//
// While a call runs, a watchdog thread has the engine stop by every few
// milliseconds (its interrupt callback). There, on the main thread, a call
// is stopped that has taken the memory past its bound (after a garbage
// collection), or that has run longer than its bound in the script's own
// code, or longer than program_work_allowance times the bound with the work
// it asked of the program (the native functions it called: opening the
// console, setting widgets, sending) and the engine's garbage collection,
// which a script's allocations start but whose length follows every
// script's memory. Every further stop returns to the
// engine with "stop the script" until the outermost call has returned.
// After each outermost call the memory is looked at once more. Processor
// time, not wall time, is counted, so that a busy machine does not stop a
// script that would be quick otherwise.
//
// Calls nest (a hook may load a mapping set, whose scripts then run): the
// bound counts from the outermost call, and only its end gives the verdict.
//
// The global of a script that ended is kept until its zone is collected
// apart from the others, a few zones at a time, for at most
// collection_slice_ms of processor time a frame (collections begin while
// the slice lasts). Collected together once
// the new scripts brought the memory to its bound, the zones of the three
// devices' replaced sets of 256 scripts held one frame step for 0.5 s.
// Main thread only, but for the watchdog.
#include <jsapi.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

class qvl_scriptlimits {
public:
    enum class overrun { none, time, time_with_program_work, memory };

    // How often a running call is looked at.
    static constexpr int check_interval_ms = 10;
    // How many times its bound a call may run with the program's work.
    static constexpr int program_work_allowance = 20;
    // The processor time a frame's collection of ended scripts may begin
    // in, and how many of their zones one collection takes.
    static constexpr int collection_slice_ms = 5;
    static constexpr size_t zones_per_collection = 8;

    // The bounds of the runtime, whose interrupt callback it takes.
    qvl_scriptlimits(JSContext* runtime, int time_limit_ms, size_t memory_limit);
    ~qvl_scriptlimits();
    qvl_scriptlimits(const qvl_scriptlimits&) = delete;
    qvl_scriptlimits& operator=(const qvl_scriptlimits&) = delete;

    // Around every call into a script, evaluations included.
    void begin_call();
    // What stopped the call, once the outermost one ends; none for a nested
    // call.
    overrun end_call();
    // Around the program's own work inside a call (a native function).
    void begin_program_work();
    void end_program_work();
    // The script line the stopped call stood at; 0 when it had returned.
    unsigned stopped_line() const { return stopped_line_; }

    // The bytes the runtime holds: its garbage collector's heap and the
    // memory its objects keep outside it.
    size_t memory_in_use();
    // Collects garbage until the memory is within its bound; whether it is.
    bool memory_within_bound();
    // Whether an eighth of the bound is free, as after a collection.
    bool memory_has_room();

    // Keeps the global of a script that ended until its zone is collected.
    void retire_global(JSObject* global);
    // Collects the zones of ended scripts while some wait and the frame's
    // slice lasts.
    void collect_retired();
    // Whether the memory has no room until the zones of ended scripts are
    // collected.
    bool making_room();

    int time_limit_ms() const { return time_limit_ms_; }
    size_t memory_limit() const { return memory_limit_; }

    // The engine's clock: the processor time of the calling thread, unless
    // it is held.
    static int64_t processor_time_ns();
    // Holds the engine's clock still, or lets it run again. Tests of scripts
    // that are all quick hold it, so that no call spends any of its bound or
    // of the frame's budget, however slow or busy the machine.
    static void hold_clock(bool held);

private:
    static bool on_interrupt(JSContext* cx);
    // Each slice of a garbage collection counts as the program's work.
    static void on_gc_slice(JSContext* cx, JS::GCProgress progress, const JS::GCDescription& description);
    overrun judge_running_call();
    double memory_figure(const char* name);
    void watch();

    JSContext* runtime_;
    int time_limit_ms_;
    size_t memory_limit_;
    // A realm of its own holding the engine's memory figures.
    JS::PersistentRootedObject monitor_global_;
    JS::PersistentRootedObject memory_info_;

    int depth_ = 0;
    int64_t call_start_ns_ = 0;
    // The program's work inside the running call: its time so far, and the
    // nesting and start of the work that runs.
    int64_t work_ns_ = 0;
    int work_depth_ = 0;
    int64_t work_start_ns_ = 0;
    overrun verdict_ = overrun::none;
    unsigned stopped_line_ = 0;
    // The globals of ended scripts, oldest first.
    std::list<JS::PersistentRootedObject> retired_;

    std::mutex watch_mutex_;
    std::condition_variable watch_wake_;
    bool call_running_ = false;
    bool stopping_ = false;
    std::thread watchdog_;
};
