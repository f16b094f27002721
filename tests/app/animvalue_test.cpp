#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

constexpr double start_time = 10000;

// The gamma setting lives in a temporary resources folder; the global clock
// is moved by the tests and put back afterwards.
class animvalue_test : public ::testing::Test {
protected:
    ~animvalue_test() override { at(saved_clock_); }

    static void at(double clock)
    {
        global_clock_real = clock;
        global_clock = static_cast<int64_t>(clock);
    }

    void set_gamma(double gamma) { settings->set_double("/performance/constants/", "system_gamma", gamma); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;

private:
    double saved_clock_ = global_clock_real;
};

} // namespace

TEST_F(animvalue_test, curve_types_while_running_and_at_the_end)
{
    const struct {
        int type;
        double from, target, parameter, gamma;
        double elapsed; // of 1000 ms
        double expected;
    } cases[] = {
        {3, 0, 0, 1, 1, 250, 0.25},
        {3, 0, 0, 1, 1, 1000, 1},
        {3, 0.5, 0, 2, 1, 600, 1},   // linear 1.1, clamped while running
        {3, 0.5, 0, 2, 1, 1000, 2},  // the end value is not clamped
        {3, 0, 0, -1, 1, 500, 0},
        {3, 0, 0, -1, 1, 1000, -1},
        {4, 0, 0, 1, 2, 250, 0.5},
        {4, 0.2, 0, 1, 2, 250, 0.6},
        {5, 0, 0, 1, 2, 250, 0.0625},
        {5, 1, 0, 0.2, 2, 500, 0.8},
        {5, 0, 0, 1, 1, 250, 0.25},  // gamma 1 is linear
        {6, 0.8, 0, 0.5, 1, 200, 0.9},
        {6, 0.8, 0, 0.5, 1, 500, 1},
        {6, 0.8, 0, 0.5, 1, 1000, 1}, // end value held within 0..1
        {6, 0.2, 0, -0.5, 1, 800, 0},
        {6, 0.2, 0, -0.5, 1, 1000, 0},
        {7, 0.8, 0, 0.5, 1, 200, 0.9},
        {7, 0.8, 0, 0.5, 1, 600, 0.1}, // wrapped round 1
        {7, 0.8, 0, 0.5, 1, 1000, 0.3},
        {7, 0.2, 0, -0.5, 1, 1000, 0.7},
        {8, 0, 0, 1, 1, 250, 0.25},
        {8, 0, 0, 1, 1, 1000, 1},
        {8, 0.5, 0, 1, 1, 750, 0.75}, // x = 1.25: odd integer part, falling
        {1, 0.2, 0.9, 0, 1, 999, 0.2},
        {1, 0.2, 0.9, 0, 1, 1000, 0.9},
        {2, 0.2, 0.9, 0, 1, 500, 0.2},
        {2, 0.2, 0.9, 0, 1, 1000, 0.1},
        {1, 1.5, 0.9, 0, 1, 500, 1}, // held start value is clamped too
        {0, 0.4, 0.9, 0.7, 1, 500, 0},
        {0, 0.4, 0.9, 0.7, 1, 1000, 0.4},
        {10, 0.4, 0.9, 0.7, 1, 1000, 0.7},
        {9, 0.4, 0.9, 0.7, 1, 1200, 0.7},
        {11, 0.4, 0.9, 0.7, 1, 500, 0},
        {11, 0.4, 0.9, 0.7, 1, 1000, 0}, // unknown types keep the old end value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.from << " parameter "
                                        << c.parameter << " at " << c.elapsed);
        set_gamma(c.gamma);
        qvl_animvalue value;
        value.start(c.type, start_time, c.from, c.target, 1000, c.parameter);
        at(start_time + c.elapsed);
        EXPECT_NEAR(value.value(), c.expected, 1e-9);
        EXPECT_EQ(value.type(), c.elapsed >= 1000 ? 0 : c.type);
    }
}

TEST_F(animvalue_test, a_transition_is_idle_once_read_at_its_end)
{
    qvl_animvalue value;
    EXPECT_EQ(value.type(), 0);
    EXPECT_EQ(value.value(), 0); // all zero after construction

    value.start(3, start_time, 0, 0, 1000, 0.8);
    at(start_time + 500);
    EXPECT_EQ(value.type(), 3);
    EXPECT_NEAR(value.value(), 0.4, 1e-9);
    at(start_time + 5000);
    EXPECT_NEAR(value.value(), 0.8, 1e-9);
    EXPECT_EQ(value.type(), 0);
    at(start_time + 500); // a later read before the end time keeps the idle state
    EXPECT_EQ(value.type(), 0);
    EXPECT_NEAR(value.value(), 0, 1e-9);
}

TEST_F(animvalue_test, zero_duration_ends_at_the_first_read_and_a_new_start_replaces_the_old)
{
    qvl_animvalue value;
    at(start_time);
    value.start(3, start_time, 0, 0, 0, 0.6);
    EXPECT_NEAR(value.value(), 0.6, 1e-9);
    EXPECT_EQ(value.type(), 0);

    // Read before its start time, a zero-length transition has made no progress.
    value.start(3, start_time + 100, 0.3, 0, 0, 0.6);
    EXPECT_NEAR(value.value(), 0.3, 1e-9);

    value.start(3, start_time, 0, 0, 1000, 1);
    at(start_time + 500);
    value.start(3, start_time + 500, 0.5, 0, 1000, 0);
    at(start_time + 750);
    EXPECT_NEAR(value.value(), 0.375, 1e-9);
}

// A time master sets the clock back while a transition runs, then holds it
// there, then the program's own clock comes back far ahead.
TEST_F(animvalue_test, a_clock_set_back_holds_a_running_transition_where_it_was)
{
    qvl_animvalue value;
    at(start_time);
    value.start(3, start_time, 0, 0, 1000, 1);
    at(start_time + 600);
    EXPECT_NEAR(value.value(), 0.6, 1e-9);
    at(250);
    EXPECT_NEAR(value.value(), 0.6, 1e-9) << "not sent back to its start";
    EXPECT_NEAR(value.value(), 0.6, 1e-9) << "held while the clock stands";
    at(450);
    EXPECT_NEAR(value.value(), 0.8, 1e-9) << "the clock's steps forwards count from there";
    EXPECT_EQ(value.type(), 3);
    at(start_time + 86400000);
    EXPECT_NEAR(value.value(), 1, 1e-9) << "a clock set ahead ends it";
    EXPECT_EQ(value.type(), 0);
}

TEST_F(animvalue_test, repeated_ping_pong_starts_carry_the_phase_on)
{
    qvl_animvalue value;
    const double quarter[] = {0.25, 0.75, 0.25, 0.75};
    const double end[] = {1, 0, 1, 0};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(testing::Message() << "start " << run + 1);
        const double begin = start_time + run * 1000;
        // The start value of a repeat does not matter: the run's first one counts.
        value.start(8, begin, run == 0 ? 0 : 0.3, 0, 1000, 1);
        at(begin + 250);
        EXPECT_NEAR(value.value(), quarter[run], 1e-9);
        EXPECT_NEAR(value.end_value(), end[run], 1e-9);
        at(begin + 1000);
        EXPECT_NEAR(value.value(), end[run], 1e-9);
    }

    // Another duration begins a new run from the new start value.
    value.start(8, start_time, 0.5, 0, 2000, 1);
    at(start_time + 500);
    EXPECT_NEAR(value.value(), 0.75, 1e-9);
    EXPECT_NEAR(value.end_value(), 0.5, 1e-9); // triangle of 1.5

    // So does another step.
    value.start(8, start_time, 0.1, 0, 2000, 0.5);
    at(start_time + 1000);
    EXPECT_NEAR(value.value(), 0.35, 1e-9);
}

TEST_F(animvalue_test, gamma_is_read_at_every_read)
{
    qvl_animvalue value;
    value.start(5, start_time, 0, 0, 1000, 1);
    at(start_time + 500);
    set_gamma(1);
    EXPECT_NEAR(value.value(), 0.5, 1e-9);
    set_gamma(2);
    EXPECT_NEAR(value.value(), 0.25, 1e-9);
}

TEST_F(animvalue_test, random_types_stay_within_their_range)
{
    qvl_animvalue noisy_line;
    qvl_animvalue noise;
    noisy_line.start(9, start_time, 0.2, 0, 1000, 0.6);
    noise.start(10, start_time, 0.2, 0, 1000, 0.6);
    at(start_time + 500);
    std::set<double> seen;
    for (int read = 0; read < 50; ++read) {
        const double line = noisy_line.value();
        EXPECT_GE(line, 0.4);
        EXPECT_LE(line, 0.5);
        const double drawn = noise.value();
        EXPECT_GE(drawn, 0);
        EXPECT_LE(drawn, 1);
        seen.insert(drawn);
    }
    EXPECT_GT(seen.size(), 40u); // a fresh value at every read
    at(start_time + 1000);
    EXPECT_NEAR(noise.value(), 0.6, 1e-9);
}
