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
// When the load that runs now was asked for.
std::optional<uint64_t> running_load;

// The load that runs now, until it ends however it ends.
class load_running {
public:
    explicit load_running(uint64_t asked) { running_load = asked; }
    ~load_running() { running_load.reset(); }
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
    loads.insert(later, {kind, asked, std::move(action), qvl_step_watch::current_cause()});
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
    const load_running now(loads.front().asked);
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
