#include "io/qvl_iokeyboard.h"

qvl_iokeyboard* the_keyboard_device = nullptr;
