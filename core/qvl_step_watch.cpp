#include "core/qvl_step_watch.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_processor_time.h"

#include <wx/thread.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr double ns_per_s = 1e9;
const char* const cause_separator = " > ";
const char* const own_work = "the frame step's own work";

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Work of the main thread that has begun and not ended, innermost last.
// Work timed on the thread's processor time (and all work in it) counts
// what the thread did, not what it waited for; other work is timed on the
// steady clock alone.
struct work {
    std::function<wxString()> what;
    bool on_processor_time;
    int64_t started_ns;
    int64_t started_processor_ns;
    // What work nested in it took, on its own clock.
    int64_t inner_ns;
};
std::vector<work> doing;

// Watches begun and not ended: a step inside a step (an event loop run
// from inside one) counts in the outer one.
int watching = 0;
// The work of the step that took longest by itself, with the work it was
// part of, and what the work outside any other took together.
wxString longest_cause;
int64_t longest_ns = 0;
int64_t outermost_ns = 0;
int64_t step_started_ns = 0;

// The causes told, with the time (program clock) they were told.
std::map<wxString, int64_t> told;

// Whether the cause is to be told at the time; forgets causes told a
// minute ago or more, so that the list holds a minute of long steps.
bool tell_now(const wxString& cause, int64_t now_ms)
{
    for (auto entry = told.begin(); entry != told.end();) {
        if (std::llabs(now_ms - entry->second) >= qvl_step_watch::told_every_ms)
            entry = told.erase(entry);
        else
            ++entry;
    }
    return told.emplace(cause, now_ms).second;
}

} // namespace

qvl_step_watch::qvl_step_watch() : started_ns_(qvl_thread_processor_ns())
{
    if (watching++ > 0)
        return;
    longest_cause.clear();
    longest_ns = 0;
    outermost_ns = 0;
    step_started_ns = steady_ns();
}

qvl_step_watch::~qvl_step_watch()
{
    if (--watching > 0)
        return;
    const int64_t held_ns = qvl_thread_processor_ns() - started_ns_;
    if (held_ns <= long_step_ns)
        return;
    const int64_t own_ns = steady_ns() - step_started_ns - outermost_ns;
    const wxString cause = own_ns > longest_ns ? wxString(own_work) : longest_cause;
    if (!tell_now(cause, global_clock.load()))
        return;
    QVL_INFO(told_start + wxString::Format("%.2f s of its processor time; what took longest: %s. The output "
                                           "stood still meanwhile.",
                                           static_cast<double>(held_ns) / ns_per_s, cause));
}

void qvl_step_watch::begin_work(std::function<wxString()> what, bool on_processor_time)
{
    const bool processor = on_processor_time || (!doing.empty() && doing.back().on_processor_time);
    doing.push_back({std::move(what), processor, steady_ns(), processor ? qvl_thread_processor_ns() : 0, 0});
}

void qvl_step_watch::end_work()
{
    if (doing.empty())
        return;
    const work& ending = doing.back();
    const int64_t took_ns = steady_ns() - ending.started_ns;
    const int64_t own_clock_took_ns =
        ending.on_processor_time ? qvl_thread_processor_ns() - ending.started_processor_ns : took_ns;
    const int64_t by_itself_ns = own_clock_took_ns - ending.inner_ns;
    if (by_itself_ns > longest_ns) {
        longest_ns = by_itself_ns;
        longest_cause = current_cause();
    }
    doing.pop_back();
    if (doing.empty())
        outermost_ns += took_ns;
    else
        doing.back().inner_ns += doing.back().on_processor_time ? own_clock_took_ns : took_ns;
}

wxString qvl_step_watch::current_cause()
{
    if (!wxThread::IsMain())
        return wxString();
    wxString cause;
    for (const work& part : doing)
        cause += (cause.empty() ? "" : cause_separator) + part.what();
    return cause;
}
