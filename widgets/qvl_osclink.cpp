/*
 * Reaches the server through the shared atomic link and admits any path while none is linked.
 */
#include "widgets/qvl_osclink.h"

bool qvl_osclink::admits_path(const wxString& path)
{
    const qvl_osclink* server = instance();
    return !server || server->admits_dispatched_path(path);
}

void qvl_osclink::unlink()
{
    // A copy is needed because a failed exchange writes the current link into it. The link is
    // cleared only if it still names this object, so a server linked later stays.
    qvl_osclink* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}
