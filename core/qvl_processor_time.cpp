/*
 * Joins the seconds and nanoseconds of the thread's processor clock into one number: 2 s and 5 ns
 * give 2000000005.
 */
#include "core/qvl_processor_time.h"

#include <ctime>

namespace {

constexpr int64_t ns_per_s = 1'000'000'000;

} // namespace

int64_t qvl_thread_processor_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * ns_per_s + now.tv_nsec;
}
