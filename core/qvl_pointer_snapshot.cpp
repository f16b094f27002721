/*
 * Snapshots form a chain through outer_ with innermost as its head, so they have to end in the
 * reverse order of their making.
 */
#include "core/qvl_pointer_snapshot.h"

#include "core/qvl_utils.h"

namespace {

const qvl_pointer_snapshot* innermost = nullptr;

} // namespace

qvl_pointer_snapshot::qvl_pointer_snapshot() : pixels_(mouse_pos_pixels()), outer_(innermost)
{
    innermost = this;
}

qvl_pointer_snapshot::~qvl_pointer_snapshot()
{
    innermost = outer_;
}

const wxPoint* qvl_pointer_snapshot::current()
{
    return innermost ? &innermost->pixels_ : nullptr;
}
