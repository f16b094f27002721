/*
 * Books the work of a single frame step in the shared variables below: start_step judges how long
 * the step before took and clears the account, the admits functions compare the account with a
 * budget, and the count functions add to it. A grant by admits or admits_program is booked at
 * once, while admits_new_effect_program only looks, so its time has to be reported through
 * count_new_effect_program.
 */
#include "core/qvl_picture_work_budget.h"

#include "core/qvl_picture_reader.h"
#include "core/qvl_processor_time.h"


namespace {

int64_t step_started_ns = -1;
bool after_long_step = false;
int waited_steps = 0;

// What this frame step did so far.
struct step_work {
    int64_t spent_bytes = 0;
    bool new_work_done = false;
    int program_layers = 0;
    int64_t new_effect_programs_ns = 0;
};
step_work step;

// Outside the frame loop (no step has begun yet) the work has no step to
// wait for.
bool steps_begun()
{
    return step_started_ns >= 0;
}

} // namespace

void qvl_picture_work_budget::start_step()
{
    const int64_t now = qvl_thread_processor_ns();
    const bool long_before = steps_begun() && now - step_started_ns > long_step_ns;
    // With most_waiting_steps at 4, long steps in a row count 1, 2, 3, 4; after the next long one
    // the test fails, the count drops to 0 and that step gets the full budget.
    waited_steps = long_before && waited_steps < most_waiting_steps ? waited_steps + 1 : 0;
    after_long_step = waited_steps > 0;
    step_started_ns = now;
    step = step_work{};
}

bool qvl_picture_work_budget::admits(int64_t bytes)
{
    if (!steps_begun())
        return true;
    const int64_t budget = after_long_step ? bytes_after_long_step : qvl_picture_reader::frame_step_picture_bytes;
    // count leaves new_work_done alone, so repeated uploads that used up the budget do not keep
    // the first new work out.
    const bool first = !step.new_work_done && !after_long_step;
    if (!first && step.spent_bytes + bytes > budget)
        return false;
    step.spent_bytes += bytes;
    step.new_work_done = true;
    return true;
}

void qvl_picture_work_budget::count(int64_t bytes)
{
    step.spent_bytes += bytes;
}

bool qvl_picture_work_budget::admits_program(int layers)
{
    if (!steps_begun())
        return true;
    const int budget = after_long_step ? program_layers_after_long_step : program_layers_a_step;
    const bool first = step.program_layers == 0 && !after_long_step;
    if (!first && step.program_layers + layers > budget)
        return false;
    step.program_layers += layers;
    return true;
}

bool qvl_picture_work_budget::admits_new_effect_program()
{
    if (!steps_begun())
        return true;
    const int64_t budget = after_long_step ? new_effect_programs_after_long_step_ns : new_effect_programs_ns;
    // The cost is known only afterwards: at 49 ms spent one more program is admitted, whatever it
    // takes.
    return step.new_effect_programs_ns < budget;
}

void qvl_picture_work_budget::count_new_effect_program(int64_t ns)
{
    step.new_effect_programs_ns += ns;
}
