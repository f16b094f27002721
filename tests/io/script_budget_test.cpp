// The frame budget of the scripts on the engine's clock, held by the test:
// each call's time is given, as the engine reads it around the call.
#include "io/qvl_scriptbudget.h"
#include "io/qvl_scriptcontext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int64_t ms = qvl_scriptbudget::ns_per_ms;
constexpr int64_t us = ms / 1000;

// Scripts that take their turns as the engine gives them: every frame from
// the one that waited longest, while the frame's budget lasts. Each call of
// a script takes its own time; the scripts are only names here.
class turns {
public:
    explicit turns(const std::vector<int64_t>& call_times) : call_times_(call_times), names_(call_times.size())
    {
        for (size_t i = 0; i < call_times.size(); ++i)
            order_.push_back(script(i));
    }

    // One frame of turns; the indices of the scripts stopped at its end.
    std::set<size_t> frame(int64_t frame, int64_t start_time = 0)
    {
        if (start_time > 0)
            budget_.spend(frame, start_time);
        for (size_t taken = 0; taken < order_.size() && budget_.has_room(frame); ++taken) {
            qvl_scriptcontext* next = order_.front();
            budget_.spend(frame, call_times_[index(next)], next);
            ++calls_;
            order_.pop_front();
            order_.push_back(next);
        }
        std::set<size_t> stopped;
        for (const qvl_scriptbudget::overuse& overuse : budget_.close_frame(frame, running())) {
            stopped.insert(index(overuse.script));
            EXPECT_GT(overuse.used_ns, overuse.share_ns + qvl_scriptbudget::overrun_margin_ns);
        }
        return stopped;
    }

    qvl_scriptbudget& budget() { return budget_; }
    // The script's line went (and may come again as a new script).
    void forget(size_t i) { budget_.forget(script(i)); }
    int calls() const { return calls_; }

private:
    // The budget keys on the script's address only: one in names_.
    qvl_scriptcontext* script(size_t i) { return reinterpret_cast<qvl_scriptcontext*>(&names_[i]); }
    size_t index(const qvl_scriptcontext* script) const
    {
        return static_cast<size_t>(reinterpret_cast<const size_t*>(script) - names_.data());
    }
    std::vector<qvl_scriptcontext*> running()
    {
        return std::vector<qvl_scriptcontext*>(order_.begin(), order_.end());
    }

    std::vector<int64_t> call_times_;
    // Only their addresses are used.
    std::vector<size_t> names_;
    std::deque<qvl_scriptcontext*> order_;
    qvl_scriptbudget budget_;
    int calls_ = 0;
};

TEST(script_budget, a_call_starts_while_the_frame_has_time_left_and_each_frame_has_all_of_it)
{
    qvl_scriptbudget budget;
    EXPECT_TRUE(budget.has_room(7));
    budget.spend(7, 19 * ms);
    EXPECT_TRUE(budget.has_room(7)) << "a millisecond is left";
    budget.spend(7, 1 * ms);
    EXPECT_FALSE(budget.has_room(7)) << "20 ms spent";
    EXPECT_TRUE(budget.has_room(8)) << "the next frame";
    budget.spend(8, 45 * ms);
    EXPECT_FALSE(budget.has_room(8)) << "a call may run past the budget";
    EXPECT_TRUE(budget.has_room(9)) << "and the next frame has the whole budget again";
}

// Of scripts that together take the whole budget in 25 frames in a row, those
// that took more than their share (the 25 frames' 500 ms shared evenly among
// the running scripts) by more than 5 ms are named at the 25th frame's end;
// scripts that only took their turns are not.
TEST(script_budget, scripts_that_keep_taking_more_than_their_share_are_named_after_25_overrun_frames)
{
    const std::vector<int64_t> many_heavy(256, 40 * ms);
    const std::vector<int64_t> many_light(256, 100 * us);
    std::set<size_t> first_25;
    for (size_t i = 0; i < 25; ++i)
        first_25.insert(i);
    const struct {
        const char* what;
        std::vector<int64_t> call_times;
        std::set<size_t> stopped;
    } cases[] = {
        {"one script of 25 ms a frame", {25 * ms}, {0}},
        {"one script of 20.1 ms a frame, within the margin", {20100 * us}, {}},
        {"256 scripts of 40 ms, one a frame: those that ran", many_heavy, first_25},
        {"256 scripts of 0.1 ms: each waits its turn", many_light, {}},
        {"a script of 19 ms beside one of 2 ms", {19 * ms, 2 * ms}, {0}},
        {"ten scripts of 3 ms: each takes about its share", std::vector<int64_t>(10, 3 * ms), {}},
        {"scripts within the budget", {5 * ms, 5 * ms, 9 * ms}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        turns scripts(c.call_times);
        for (int frame = 1; frame < qvl_scriptbudget::overrun_frames; ++frame)
            EXPECT_EQ(scripts.frame(frame), std::set<size_t>()) << "frame " << frame;
        EXPECT_EQ(scripts.frame(qvl_scriptbudget::overrun_frames), c.stopped);
    }
}

TEST(script_budget, a_frame_with_time_left_begins_the_count_again)
{
    turns scripts({25 * ms});
    for (int frame = 1; frame < qvl_scriptbudget::overrun_frames; ++frame)
        scripts.frame(frame);
    // A frame whose budget the calls did not spend: one that came after a
    // call of the frame before spent it (the turns run in the frame after).
    EXPECT_TRUE(scripts.budget().has_room(qvl_scriptbudget::overrun_frames));
    EXPECT_TRUE(scripts.budget().close_frame(qvl_scriptbudget::overrun_frames, {}).empty());
    for (int frame = 1; frame < qvl_scriptbudget::overrun_frames; ++frame)
        EXPECT_EQ(scripts.frame(qvl_scriptbudget::overrun_frames + frame), std::set<size_t>()) << frame;
    EXPECT_EQ(scripts.frame(2 * qvl_scriptbudget::overrun_frames), std::set<size_t>{0});
}

// Scripts' starts take time of the budget but are nobody's share: a set whose
// many starts take the frames for longer than 25 frames stops none of its
// scripts.
TEST(script_budget, starts_take_the_frames_time_but_count_for_no_script)
{
    turns scripts({100 * us, 100 * us});
    for (int frame = 1; frame <= 2 * qvl_scriptbudget::overrun_frames; ++frame)
        EXPECT_EQ(scripts.frame(frame, 20 * ms), std::set<size_t>()) << "frame " << frame;
    EXPECT_EQ(scripts.calls(), 0) << "the starts took each frame's budget";
}

TEST(script_budget, what_a_script_took_goes_with_it)
{
    turns scripts({30 * ms});
    for (int frame = 1; frame < qvl_scriptbudget::overrun_frames; ++frame)
        scripts.frame(frame);
    scripts.forget(0);
    EXPECT_EQ(scripts.frame(qvl_scriptbudget::overrun_frames), std::set<size_t>())
        << "its 720 ms of the 24 frames before it went do not count";
}

} // namespace
