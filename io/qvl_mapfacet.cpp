#include "io/qvl_mapfacet.h"

#include "app/qvl_globals.h"
#include "io/qvl_iobase.h"

qvl_mapfacet::qvl_mapfacet(qvl_iobase& device, int key_a, int key_b)
    : device_(&device), key_a_(key_a), key_b_(key_b)
{
    device.add_facet(this, key_a, key_b);
}

qvl_mapfacet::~qvl_mapfacet()
{
    if (device_)
        device_->remove_facet(this, key_a_, key_b_);
}

void qvl_mapfacet::note_event(float value)
{
    last_event_time_ = global_clock;
    last_value_ = value;
}
