#pragma once
// The keyboard input device.
#include "io/qvl_iobase.h"

class qvl_iokeyboard : public qvl_iobase {
};

// The keyboard device of the object graph; none while it does not exist.
extern qvl_iokeyboard* the_keyboard_device;
