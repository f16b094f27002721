#pragma once
// The DMX input device.
#include "io/qvl_iobase.h"

class qvl_iodmx : public qvl_iobase {
};

// The DMX device of the object graph; none while it does not exist.
extern qvl_iodmx* the_dmx_device;
