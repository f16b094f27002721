#include "io/qvl_iodmx.h"

qvl_iodmx* the_dmx_device = nullptr;
