#pragma once
// An object that sees every input event of a device it is registered with,
// before the device's mapping lines run. What it answers does not stop them.
#include "io/qvl_iovalue.h"

class qvl_iolistener {
public:
    virtual ~qvl_iolistener() = default;
    virtual bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) = 0;
};
