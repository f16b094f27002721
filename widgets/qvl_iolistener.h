#pragma once
// An object that sees every input event of a device it is registered with,
// before the device's mapping lines run. What it answers does not stop them.
#include "widgets/qvl_iovalue.h"

class qvl_iolistener {
public:
    // The modifier bits that the keyboard gives its keys' events.
    enum key_modifier : int { modifier_shift = 1, modifier_control = 2 };

    virtual ~qvl_iolistener() = default;
    virtual bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) = 0;
};
