// Tests that run in one process, one after another: one draws with a GL
// context, one runs the whole program in a child, and one draws with a new
// context after it. A child forked after the first would share its
// connection to the X server and miss its renderer's threads.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

namespace {

// How long the three tests may take in their process: each starts the
// windowing library or the program.
constexpr int three_tests_limit_ms = 3 * qvl_wait_limit_ms;

void clear_and_read_back(const qvl_rgba& colour)
{
    qvl_offscreen_target target(4, 4);
    target.bind();
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(target.pixel(2, 2), colour);
}

class gl_before_the_program : public qvl_gl_test {};
class gl_after_the_program : public qvl_gl_test {};

} // namespace

TEST_F(gl_before_the_program, a_cleared_target_reads_back_its_colour)
{
    clear_and_read_back(qvl_test_colours::green);
}

TEST(program_after_gl, the_program_draws_frames_and_shuts_down)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    ASSERT_EQ(qvl_run_app([] {
                  EXPECT_TRUE(qvl_run_frames(3));
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

TEST_F(gl_after_the_program, a_cleared_target_reads_back_its_colour)
{
    clear_and_read_back(qvl_test_colours::blue);
}

TEST(fresh_process, the_program_runs_between_tests_that_draw_with_gl_in_one_process)
{
    const pid_t child = qvl_start_program(
        {"/proc/self/exe",
         "--gtest_filter=gl_before_the_program.*:program_after_gl.*:gl_after_the_program.*"});
    EXPECT_EQ(qvl_child_result_within(child, three_tests_limit_ms), 0);
}
