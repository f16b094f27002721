/*
 * Reports its own widget kind and leaves drawing empty.
 */
#include "widgets/qvl_commandreceiver.h"

int qvl_commandreceiver::get_type() const
{
    return qvl_kind_commandreceiver;
}

void qvl_commandreceiver::draw()
{
}
