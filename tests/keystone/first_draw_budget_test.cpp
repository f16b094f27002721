// The output's keystone pass draws surfaces not drawn before only within
// its budget of the thread's processor time, and one of them in every pass,
// so that a layout just loaded comes in over a few frames. The test spends
// the thread's processor time itself.
#include "core/qvl_processor_time.h"
#include "keystone/qvl_first_draw_budget.h"

#include <gtest/gtest.h>

namespace {

void spend_past_budget()
{
    const int64_t until = qvl_thread_processor_ns() + qvl_first_draw_budget::budget_ns + 1'000'000;
    while (qvl_thread_processor_ns() < until) {
    }
}

} // namespace

TEST(first_draw_budget, surfaces_not_drawn_before_wait_once_a_pass_has_spent_its_budget)
{
    qvl_first_draw_budget pass;
    EXPECT_TRUE(pass.admits(false)) << "a first surface within the budget";
    EXPECT_TRUE(pass.admits(false)) << "a second surface within the budget";
    spend_past_budget();
    EXPECT_FALSE(pass.admits(false)) << "past the budget";
    EXPECT_TRUE(pass.admits(true)) << "a surface drawn before";
}

TEST(first_draw_budget, every_pass_draws_one_surface_not_drawn_before)
{
    qvl_first_draw_budget pass;
    spend_past_budget(); // the surfaces drawn before took the budget
    EXPECT_TRUE(pass.admits(true));
    EXPECT_TRUE(pass.admits(false)) << "the first new surface of the pass";
    EXPECT_FALSE(pass.admits(false)) << "the next waits";
}
