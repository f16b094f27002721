#include "io/qvl_iomidi.h"

qvl_iomidi* the_midi_device = nullptr;
