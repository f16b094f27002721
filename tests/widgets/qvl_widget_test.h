#pragma once
// A registry for widgets of the test, with the global clock set back after
// each test, and mouse events over a target rectangle.
#include "core/qvl_globals.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_mouseevent.h"

#include <cstdint>

class widget_test : public qvl_registry_test {
protected:
    void TearDown() override
    {
        global_clock = 0;
        global_clock_real = 0;
        qvl_registry_test::TearDown();
    }
};

inline void set_clock(int64_t milliseconds)
{
    global_clock = milliseconds;
    global_clock_real = static_cast<double>(milliseconds);
}

// A move at pixel x of a target rectangle 100 .. 100 + width wide and 100
// high, y in its middle.
inline qvl_mouseevent move_at(int x, float width, int state = -2)
{
    qvl_mouseevent event;
    event.x = x;
    event.y = 150;
    event.x1 = 100;
    event.y1 = 100;
    event.x2 = 100 + width;
    event.y2 = 200;
    event.state = state;
    return event;
}
