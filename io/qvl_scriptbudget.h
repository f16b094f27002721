#pragma once
// The time that the scripts of all mapping lines together may take in one
// frame (every call made while the frame counter shows one value), read on
// the engine's clock: the main thread's processor time, as the bound of one
// call (qvl_scriptlimits). A call starts only while some of frame_budget_ns
// is left; once started it may run on to its own bound.
//
// When the scripts use the whole budget in overrun_frames frames in a row,
// each script whose calls in those frames took more than its share of their
// budgets (shared evenly among the running scripts) by over overrun_margin_ns
// is to be stopped: the scripts that keep taking the frames' time from the
// others, not those that only took their turn. Work that runs once (a
// script's start) counts against the budget but is nobody's share.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <vector>

struct qvl_scriptcontext;

class qvl_scriptbudget {
public:
    static constexpr int64_t ns_per_ms = 1000000;
    static constexpr int64_t frame_budget_ms = 20;
    static constexpr int64_t frame_budget_ns = frame_budget_ms * ns_per_ms;
    static constexpr int overrun_frames = 25;
    static constexpr int64_t overrun_margin_ns = frame_budget_ns / 4;

    // Whether a call may start in the frame.
    bool has_room(int64_t frame);
    // Work in the frame took this long on the engine's clock: a call of the
    // script, or work that runs once (a script's start, none).
    void spend(int64_t frame, int64_t ns, qvl_scriptcontext* script = nullptr);
    // The script goes; what it took no longer counts.
    void forget(qvl_scriptcontext* script) { used_.erase(script); }
    // A script to stop: what it took of the overrun frames and its share.
    struct overuse {
        qvl_scriptcontext* script;
        int64_t used_ns;
        int64_t share_ns;
    };
    // The scripts' turn in the frame is over. Of the running scripts, those
    // to stop (none but after overrun_frames overrun frames in a row).
    std::vector<overuse> close_frame(int64_t frame, const std::vector<qvl_scriptcontext*>& running);

private:
    void enter(int64_t frame);

    bool entered_ = false;
    int64_t frame_ = 0;
    int64_t spent_ = 0;
    // Overrun frames in a row, and what each script took in them (in the
    // frame still open too).
    int overrun_streak_ = 0;
    std::map<qvl_scriptcontext*, int64_t> used_;
};
