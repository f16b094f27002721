#pragma once
// The program watches its own frame steps: a step that held the main thread
// for more than long_step_ns of the thread's processor time (which a busy
// machine does not advance) is named in the log with the work that took
// longest in it and what asked for that work ("... what took longest:
// receiving OSC > OSC /qvl/set sent by 127.0.0.1:40000 > playing the patch
// 3 "waves""), once per cause and minute of the program's clock. The parts
// of a step say what they do with qvl_step_cause; the frame step makes one
// watch for its whole length. A part is timed on the thread's processor
// time, as the step is, so that a part that waits (a clip's draw waiting
// on the graphics driver's threads) does not outweigh the part that
// worked; a part of which a step has a thousand (the OSC messages) is timed
// on the steady clock, which costs the thread far less to read. A step in
// which no part took longer than the step's own work is named as the frame
// step's own work.
//
// Main thread only.
#include <wx/string.h>

#include <cstdint>
#include <functional>

class qvl_step_watch {
public:
    static constexpr int64_t long_step_ns = 250'000'000;
    static constexpr int64_t told_every_ms = 60'000;
    // How the log line that names a long step begins.
    static constexpr const char* told_start = "A frame step held the main thread for ";

    qvl_step_watch();
    ~qvl_step_watch();
    qvl_step_watch(const qvl_step_watch&) = delete;
    qvl_step_watch& operator=(const qvl_step_watch&) = delete;

    // For qvl_step_cause: work of the main thread begins or ends (the
    // innermost work that has begun is what the thread does), timed on the
    // processor time when asked and within work so timed.
    static void begin_work(std::function<wxString()> what, bool on_processor_time);
    static void end_work();
    // The work the main thread does, with the work it is part of (empty
    // when it said nothing, and on other threads): what asks for work that
    // runs later.
    static wxString current_cause();

private:
    int64_t started_ns_;
};
