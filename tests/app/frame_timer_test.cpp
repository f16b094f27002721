/*
 * Checks the arithmetic that turns a framerate into whole-millisecond timer intervals and clock
 * steps. The pacer gives the next timer interval and corrects it by a running balance of lag,
 * while the fixed clock advances a given time by exact frame periods. Both carry state from call
 * to call, so the tests make a new object for each case and feed it a series of ticks.
 */
#include "core/qvl_fixed_frame_clock.h"
#include "core/qvl_frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(frame_pacer, carries_the_fractional_millisecond)
{
    // The sums of the intervals follow the exact time cut to whole milliseconds: at 60 a frame
    // lasts 16.67 ms and the sums run 16, 33, 49, 66. The third is 49 and not 50 because the
    // carried fraction stays just short of a whole.
    const struct {
        int framerate;
        std::vector<int> intervals;
    } cases[] = {
        {25, {40, 40, 40, 40, 40}},
        {30, {33, 33, 33, 34, 33, 33, 34, 33, 33, 34}},
        {60, {16, 17, 16, 17, 17, 16, 17, 17}},
        {0, {1000, 1000}},   // no framerate counts as one frame a second
        {-5, {1000}},
    };
    for (const auto& c : cases) {
        qvl_frame_pacer pacer;
        std::vector<int> intervals;
        for (size_t i = 0; i < c.intervals.size(); ++i)
            intervals.push_back(pacer.next_interval(c.framerate, 0));
        EXPECT_EQ(intervals, c.intervals) << "framerate " << c.framerate;
    }
}

TEST(frame_pacer, corrects_lag_within_a_tenth_of_the_interval)
{
    // (framerate, measured intervals of the last two frames) -> next timer intervals.
    const struct {
        // The balance adds up interval minus measured time, so lateness is negative. It counts
        // whole milliseconds: at 60 it is 16 - 20 = -4.
        int framerate;
        std::vector<double> measured;
        std::vector<int> intervals;
        double balance;
    } cases[] = {
        {25, {40, 40, 40}, {40, 40, 40}, 0},
        {25, {50}, {36}, -10},               // late by 10: clamped to 0.9 x 40
        {25, {42}, {38}, -2},                // late by 2: balance + 40
        {25, {30}, {44}, 10},                // early by 10: clamped to 1.1 x 40
        {25, {50, 50, 40}, {36, 36, 36}, -20}, // the balance keeps counting while clamped
        {60, {20}, {14}, -4},                // 0.9 x 16.667 = 14.99..., whole milliseconds: 14
        {30, {33.0}, {33}, 0},
    };
    for (const auto& c : cases) {
        qvl_frame_pacer pacer;
        std::vector<int> intervals;
        for (double measured : c.measured)
            intervals.push_back(pacer.next_interval(c.framerate, measured));
        EXPECT_EQ(intervals.size(), c.intervals.size());
        for (size_t i = 0; i < intervals.size(); ++i)
            EXPECT_EQ(intervals[i], c.intervals[i]) << "framerate " << c.framerate << " tick " << i;
        EXPECT_NEAR(pacer.balance(), c.balance, 1e-3) << "framerate " << c.framerate;
    }
}

TEST(frame_pacer, never_asks_for_a_timer_interval_below_one_millisecond)
{
    // A 0 ms interval would make the timer fire without pause.
    for (const int framerate : {901, 1000, 2000, 100000}) {
        for (const double measured : {0.0, 1.0, 5.0, 50.0}) {
            qvl_frame_pacer pacer;
            for (int tick = 0; tick < 4; ++tick)
                EXPECT_GE(pacer.next_interval(framerate, measured), 1)
                    << "framerate " << framerate << ", measured " << measured << ", tick " << tick;
        }
    }
}

TEST(fixed_frame_clock, advances_by_whole_frame_periods_without_drift)
{
    for (const int framerate : {25, 30, 60}) {
        qvl_fixed_frame_clock clock;
        int64_t now = 5000;
        // At 30, steps cut to 33 ms would add up to 99000 ms after 3000 frames instead of 100000.
        for (int frame = 1; frame <= 3000; ++frame)
            now = clock.advance(now, framerate);
        // 3000 frames are 3000 / framerate seconds exactly, not 3000 truncated steps.
        EXPECT_EQ(now, 5000 + 3000 * 1000 / framerate) << "framerate " << framerate;
    }
    qvl_fixed_frame_clock clock;
    EXPECT_EQ(clock.advance(0, 30), 33);
    EXPECT_EQ(clock.advance(33, 30), 66);
    // The third step is 34 ms, as the two thirds left over from the first two steps complete a
    // millisecond.
    EXPECT_EQ(clock.advance(66, 30), 100);
    EXPECT_EQ(clock.advance(100, 0), 1100) << "no framerate counts as one";
    clock.stop();
    EXPECT_EQ(clock.advance(2000, 25), 2040) << "a new run starts from the clock it is given";
}
