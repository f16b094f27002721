#pragma once
// The MIDI input device.
#include "io/qvl_iobase.h"

class qvl_iomidi : public qvl_iobase {
};

// The MIDI device of the object graph; none while it does not exist.
extern qvl_iomidi* the_midi_device;
