#pragma once
// The value that an input event carries, and the codes that say what kind of
// value it is and which device path it came from.

// The key and value that stand for "none" in the input code.
constexpr int qvl_no_key = -33;

struct qvl_iovalue {
    // Only decrement changes what a mapping line does: it negates the line's
    // delta. Increment is carried for listeners and forwarding.
    enum mode_kind : int { mode_set = 1, mode_increment = 2, mode_decrement = 3 };

    float value = 0;
    int mode = mode_set;
};

// Where an input event came from.
enum qvl_iosource : int {
    source_facet = 1, // a click on the device map picture
    source_keyboard = 2,
    source_midi = 3,
    source_dmx = 4,
    source_wii = 5, // the Wii word of an IO command
    source_timer = 6,
    source_tuio = 7,
};
