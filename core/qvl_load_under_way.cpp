/*
 * Counts the living scopes, so overlapping loads add up and the last to end clears it.
 */
#include "core/qvl_load_under_way.h"

namespace {

int loads_under_way = 0;

} // namespace

qvl_load_under_way::qvl_load_under_way()
{
    ++loads_under_way;
}

qvl_load_under_way::~qvl_load_under_way()
{
    --loads_under_way;
}

bool qvl_load_under_way::any()
{
    return loads_under_way > 0;
}
