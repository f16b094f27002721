/*
 * Measures a pass in the thread's processor time and refuses new surfaces past the budget, except
 * the pass's first one.
 */
#include "keystone/qvl_first_draw_budget.h"

#include "core/qvl_processor_time.h"

qvl_first_draw_budget::qvl_first_draw_budget() : started_ns_(qvl_thread_processor_ns())
{
}

bool qvl_first_draw_budget::admits(bool drawn_before)
{
    if (drawn_before)
        return true;
    if (drew_first_ && qvl_thread_processor_ns() - started_ns_ > budget_ns)
        return false;
    drew_first_ = true;
    return true;
}
