// The frame step's watchdog, on the main thread's processor time: the test
// spends that time itself, inside the causes it names, and holds the
// program's clock that spaces the lines.
#include "core/qvl_globals.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t ms = 1'000'000;
constexpr int64_t long_ms = qvl_step_watch::long_step_ns / ms + 50;
constexpr int64_t short_ms = qvl_step_watch::long_step_ns / ms - 100;

// Spends the main thread's processor time.
void spend(int64_t spent_ms)
{
    const int64_t until = qvl_thread_processor_ns() + spent_ms * ms;
    while (qvl_thread_processor_ns() < until) {
    }
}

// One frame step: the outer cause's work holds the inner one's.
void step_with(const char* outer, const char* inner, int64_t inner_ms, int64_t own_ms = 0)
{
    const qvl_step_watch watched;
    spend(own_ms);
    const qvl_step_cause outer_cause(outer);
    const qvl_step_cause inner_cause(inner);
    spend(inner_ms);
}

bool names(const std::vector<std::string>& lines, const std::string& cause)
{
    const std::regex named("A frame step held the main thread for 0\\.[0-9]{2} s of its processor time; what took "
                           "longest: " +
                           cause + "\\. The output stood still meanwhile\\.");
    return lines.size() == 1 && std::regex_match(lines[0], named);
}

} // namespace

// A step over 0.25 s of processor time is named with the innermost work that
// took most of it and what it was part of; a shorter one is not named.
TEST(step_watch, a_long_frame_step_is_named_with_the_work_that_held_it)
{
    global_clock = 1000;
    qvl_recorded_log log;
    step_with("OSC /qvl/set sent by 127.0.0.1:4000", "playing the patch 1 \"a\"", long_ms);
    EXPECT_TRUE(names(log.long_step_texts(), "OSC /qvl/set sent by 127\\.0\\.0\\.1:4000 > playing the patch 1 \"a\""))
        << ::testing::PrintToString(log.long_step_texts());

    log.long_steps.clear();
    step_with("receiving OSC", "loading b", short_ms);
    EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());

    // Work that no cause named took longest.
    step_with("receiving OSC", "loading c", 10, long_ms);
    EXPECT_TRUE(names(log.long_step_texts(), "the frame step's own work"))
        << ::testing::PrintToString(log.long_step_texts());
}

// Once per cause and minute of the program's clock; another cause is named
// meanwhile.
TEST(step_watch, a_cause_is_named_once_a_minute)
{
    global_clock = 500000;
    qvl_recorded_log log;
    const auto step = [] { step_with("input events", "the event DMX 7", long_ms); };
    step();
    EXPECT_EQ(log.long_steps.size(), 1u);
    global_clock = 500000 + qvl_step_watch::told_every_ms - 1;
    step();
    EXPECT_EQ(log.long_steps.size(), 1u) << "within the minute";
    step_with("input events", "the event DMX 8", long_ms);
    EXPECT_EQ(log.long_steps.size(), 2u) << "another cause";
    global_clock = 500000 + qvl_step_watch::told_every_ms;
    step();
    EXPECT_EQ(log.long_steps.size(), 3u) << "a minute on";
}

// A part that waits (a clip's draw waiting on the graphics driver's threads)
// does not outweigh the part that worked, though it waited longer than the
// other worked: the step is named by the work.
TEST(step_watch, work_that_waited_does_not_outweigh_work_that_worked)
{
    qvl_test_gui(); // the windowing library knows the main thread
    global_clock = 2'000'000;
    qvl_recorded_log log;
    {
        const qvl_step_watch watched;
        const qvl_step_cause drawing("drawing the frame");
        {
            const qvl_step_cause waiting("drawing the clip of a.png");
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * long_ms));
        }
        const qvl_step_cause working("the keystone pass of the layout b");
        spend(long_ms);
    }
    EXPECT_TRUE(names(log.long_step_texts(), "drawing the frame > the keystone pass of the layout b"))
        << ::testing::PrintToString(log.long_step_texts());
}

// What the main thread does is what asks for later work; a cause made on
// another thread counts for nothing and asks for nothing.
TEST(step_watch, the_current_cause_is_the_main_threads_own)
{
    qvl_test_gui(); // the windowing library knows the main thread
    EXPECT_EQ(qvl_step_watch::current_cause(), "");
    const qvl_step_cause outer("receiving OSC");
    const qvl_step_cause inner("OSC /qvl/master/load_showfile sent by 127.0.0.1:4000");
    EXPECT_EQ(qvl_step_watch::current_cause(), "receiving OSC > OSC /qvl/master/load_showfile sent by 127.0.0.1:4000");
    wxString elsewhere = "unset";
    std::thread([&elsewhere] {
        const qvl_step_cause worker("a worker's own");
        elsewhere = qvl_step_watch::current_cause();
    }).join();
    EXPECT_EQ(elsewhere, "");
    EXPECT_EQ(qvl_step_watch::current_cause(), "receiving OSC > OSC /qvl/master/load_showfile sent by 127.0.0.1:4000");
}
