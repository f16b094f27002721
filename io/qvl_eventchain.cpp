#include "io/qvl_eventchain.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"

#include <wx/intl.h>

namespace {

// The calling thread's place, the last chain it began and the last chain
// it cut (0: none).
thread_local qvl_eventchain::origin current;
thread_local uint64_t chains_begun = 0;
thread_local uint64_t cut_chain = 0;

} // namespace

qvl_eventchain::origin qvl_eventchain::here()
{
    return current;
}

qvl_eventchain::level::level(const std::function<wxString()>& what, origin from) : outer_(current)
{
    const uint64_t chain = from.depth == 0 ? ++chains_begun : from.chain;
    if (chain == cut_chain)
        return;
    if (from.depth >= max_depth) {
        cut_chain = chain;
        // Met in the frame step as often as not: into the log, never a box.
        const qvl_log_only_errors log_only;
        QVL_ERROR(wxString::Format(_("Events set one another off more than %d deep: dropped \"%s\" and what it "
                                     "would set off. Look for a playlist cell, mapping line or script that sets "
                                     "off itself."),
                                   max_depth, what()));
        return;
    }
    current = {from.depth + 1, chain};
    entered_ = true;
}

qvl_eventchain::level::~level()
{
    current = outer_;
}
