// The frame budget of the scripts on the engine's clock, held by the test:
// each call's time is given, as the engine reads it around the call.
#include "io/qvl_scriptbudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr int64_t ms = qvl_scriptbudget::ns_per_ms;
constexpr int64_t us = ms / 1000;

// Scripts that take their turns as the engine gives them: every frame from
// the one that waited longest, while the frame's budget lasts. Each call of
// a script takes its own time.
class turns {
public:
    explicit turns(const std::vector<int64_t>& call_times) : call_times_(call_times), calls_(call_times.size())
    {
        for (size_t i = 0; i < call_times.size(); ++i)
            order_.push_back(i);
    }

    // One frame of turns, after work that runs once took start_time.
    void frame(int64_t frame, int64_t start_time = 0)
    {
        if (start_time > 0)
            budget_.spend(frame, start_time);
        for (size_t taken = 0; taken < order_.size() && budget_.has_room(frame); ++taken) {
            const size_t next = order_.front();
            budget_.spend(frame, call_times_[next]);
            ++calls_[next];
            order_.pop_front();
            order_.push_back(next);
        }
    }

    // The calls of each script so far.
    const std::vector<int>& calls() const { return calls_; }

private:
    std::vector<int64_t> call_times_;
    std::vector<int> calls_;
    std::deque<size_t> order_;
    qvl_scriptbudget budget_;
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

// Scripts take their turns in the frames that come, however long they take:
// none is left out for good, and a script alone takes every frame whole
// (one of 30 ms a frame was stopped after 25 frames for taking more than
// its share of the budget, though no other script waited).
TEST(script_budget, every_script_keeps_taking_its_turns_and_one_alone_runs_in_every_frame)
{
    const struct {
        const char* what;
        std::vector<int64_t> call_times;
        int frames;
        int least_calls;
    } cases[] = {
        {"one script of 30 ms a frame", {30 * ms}, 100, 100},
        {"one script of 45 ms a frame", {45 * ms}, 100, 100},
        {"256 scripts of 40 ms, one a frame", std::vector<int64_t>(256, 40 * ms), 512, 2},
        {"128 scripts of 0.1 ms, all in every frame", std::vector<int64_t>(128, 100 * us), 100, 100},
        {"a script of 19 ms beside one of 2 ms", {19 * ms, 2 * ms}, 100, 100},
        {"a script of 30 ms beside one of 2 ms, by turns", {30 * ms, 2 * ms}, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        turns scripts(c.call_times);
        for (int frame = 1; frame <= c.frames; ++frame)
            scripts.frame(frame);
        const std::vector<int>& calls = scripts.calls();
        EXPECT_GE(*std::min_element(calls.begin(), calls.end()), c.least_calls);
    }
}

// Scripts' starts take time of the budget: the calls wait meanwhile and run
// once the starts are done.
TEST(script_budget, starts_take_the_frames_time_and_the_calls_wait_for_them)
{
    turns scripts({100 * us, 100 * us});
    for (int frame = 1; frame <= 50; ++frame)
        scripts.frame(frame, 20 * ms);
    EXPECT_EQ(scripts.calls(), (std::vector<int>{0, 0})) << "the starts took each frame's budget";
    scripts.frame(51);
    EXPECT_EQ(scripts.calls(), (std::vector<int>{1, 1}));
}

// The log names a script that waited at most once a minute of the program's
// clock; a clock set a minute back or more starts the minute again.
TEST(script_budget, a_slowed_script_is_told_once_a_minute)
{
    qvl_scriptbudget budget;
    const int64_t minute = qvl_scriptbudget::slowed_told_every_ms;
    const struct {
        int64_t now_ms;
        bool told;
    } steps[] = {
        {5000, true},          {5040, false}, {5000 + minute - 1, false}, {5000 + minute, true},
        {5000 + minute, false}, {30000, false}, {5000, true},              {5000 + minute / 2, false},
    };
    for (const auto& step : steps)
        EXPECT_EQ(budget.tell_slowed(step.now_ms), step.told) << step.now_ms;
}

} // namespace
