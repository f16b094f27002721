#pragma once
// The mouse event that the widget registry hands to every widget. Positions
// are canvas pixels with y counted from the bottom.
//
// State codes: 0 left (or middle) press on the target, 1 release, 2 double
// click, 3 leave (another widget is the target; given once), 5 a press
// happened on another widget, 6 right press, 7 right release, -1 drag (move
// with a button held), -2 move without a button.
#include <cstdint>

struct qvl_mouseevent {
    int32_t canvas_width = 0;
    int32_t canvas_height = 0;
    int32_t x = 0;
    int32_t y = 0;
    // Screen rectangle of the event's target widget, the same for every receiver.
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    int32_t state = 0;
    // 0 left, 1 middle, 2 right; -1 for moves and drags.
    int32_t button = -1;
};

// The state codes by name: qvl_mouse::press and so on.
namespace qvl_mouse {
enum : int32_t {
    press = 0,
    release = 1,
    double_click = 2,
    leave = 3,
    press_elsewhere = 5,
    right_press = 6,
    right_release = 7,
    drag = -1,
    move = -2,
};
} // namespace qvl_mouse
