/*
 * Copies eight process-wide values before each test and puts them back after it, then drops the
 * loads still pending. A struct carries the values between the function that reads them and the
 * one that writes them, so a further value has to be added to all three.
 */
#include "tests/support/qvl_program_values.h"

#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"

#include <gtest/gtest.h>

namespace {

struct program_values {
    bool starting_up = false;
    bool shutting_down = false;
    int drawing_paused = 0;
    int64_t global_clock = 0;
    double global_clock_real = 0;
    int64_t frame_counter = 0;
    int64_t canvas_width = 0;
    int64_t canvas_height = 0;
};

program_values current_values()
{
    // Filled by position: the order must match the struct's fields, or two of the same type, such
    // as width and height, would swap unnoticed.
    return {starting_up, shutting_down, drawing_paused, global_clock,
            global_clock_real, frame_counter, canvas_width, canvas_height};
}

void restore(const program_values& values)
{
    starting_up = values.starting_up;
    shutting_down = values.shutting_down;
    drawing_paused = values.drawing_paused;
    global_clock = values.global_clock;
    global_clock_real = values.global_clock_real;
    frame_counter = values.frame_counter;
    canvas_width = values.canvas_width;
    canvas_height = values.canvas_height;
}

class program_values_listener : public ::testing::EmptyTestEventListener {
    // gtest calls this before it constructs the fixture, so changes made in SetUp() are undone
    // too.
    void OnTestStart(const ::testing::TestInfo&) override { before_ = current_values(); }
    // Loads that a test asked for and did not run do not reach the next.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        restore(before_);
        qvl_pending_loads::clear();
    }

    program_values before_;
};

} // namespace

void qvl_install_program_values_listener()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new program_values_listener);
}
