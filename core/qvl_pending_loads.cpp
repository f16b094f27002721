#include "core/qvl_pending_loads.h"

#include "core/qvl_log_only_errors.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

namespace {

struct pending_load {
    std::string kind;
    // When it was asked for, counted in requests.
    uint64_t asked;
    qvl_pending_loads::load action;
    // What the main thread did when the load was asked for.
    wxString asked_by;
};

// In the order asked for; one load of each kind at most.
std::list<pending_load>& queue()
{
    static std::list<pending_load> loads;
    return loads;
}

uint64_t requests_made = 0;
// When the load that runs now was asked for, and by what.
std::optional<uint64_t> running_load;
wxString running_asked_by;

// The load that runs now, until it ends however it ends.
class load_running {
public:
    load_running(uint64_t asked, const wxString& asked_by)
    {
        running_load = asked;
        running_asked_by = asked_by;
    }
    ~load_running()
    {
        running_load.reset();
        running_asked_by.clear();
    }
    load_running(const load_running&) = delete;
    load_running& operator=(const load_running&) = delete;
};

} // namespace

void qvl_pending_loads::request(const std::string& kind, load action)
{
    std::list<pending_load>& loads = queue();
    const uint64_t asked = running_load ? *running_load : ++requests_made;
    const auto same_kind =
        std::find_if(loads.begin(), loads.end(), [&kind](const pending_load& waiting) { return waiting.kind == kind; });
    if (same_kind != loads.end()) {
        if (same_kind->asked > asked)
            return;
        loads.erase(same_kind);
    }
    const auto later =
        std::find_if(loads.begin(), loads.end(), [asked](const pending_load& waiting) { return waiting.asked > asked; });
    // A load that the running one asks for (its next step, a member) was
    // asked for by what asked for that one.
    const wxString asked_by = running_load ? running_asked_by : qvl_step_watch::current_cause();
    loads.insert(later, {kind, asked, std::move(action), asked_by});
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
    const load_running now(loads.front().asked, asked_by);
    loads.pop_front();
    const qvl_log_only_errors from_outside;
    action();
    return true;
}

bool qvl_pending_loads::running()
{
    return running_load.has_value();
}

size_t qvl_pending_loads::waiting()
{
    return queue().size();
}

void qvl_pending_loads::clear()
{
    queue().clear();
}
