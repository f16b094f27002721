#include "core/qvl_pending_loads.h"

#include "core/qvl_log_only_errors.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"

#include <list>
#include <utility>

namespace {

struct pending_load {
    std::string kind;
    qvl_pending_loads::load action;
    // What the main thread did when the load was asked for.
    wxString asked_by;
};

// Oldest request first; one load of each kind at most.
std::list<pending_load>& queue()
{
    static std::list<pending_load> loads;
    return loads;
}

} // namespace

void qvl_pending_loads::request(const std::string& kind, load action)
{
    std::list<pending_load>& loads = queue();
    loads.remove_if([&kind](const pending_load& waiting) { return waiting.kind == kind; });
    loads.push_back({kind, std::move(action), qvl_step_watch::current_cause()});
}

bool qvl_pending_loads::run_next()
{
    std::list<pending_load>& loads = queue();
    if (loads.empty())
        return false;
    // Taken off first: a request of its kind that the load makes waits.
    const load action = std::move(loads.front().action);
    const wxString asked_by = loads.front().asked_by;
    const qvl_step_cause cause([kind = loads.front().kind, asked_by] {
        return "the " + wxString::FromUTF8(kind) + " load" +
               (asked_by.empty() ? wxString() : " (asked for in: " + asked_by + ")");
    });
    loads.pop_front();
    const qvl_log_only_errors from_outside;
    action();
    return true;
}

size_t qvl_pending_loads::waiting()
{
    return queue().size();
}

void qvl_pending_loads::clear()
{
    queue().clear();
}
