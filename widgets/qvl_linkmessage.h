#pragma once
// What a widget passes to the widget it is linked to (qvl_widget::on_linked_value).
// State 4 marks a programmatic change (OSC, a setter, a route); mouse-driven
// messages carry the mouse state code; widget classes add codes of their own.

struct qvl_linkmessage {
    float link_id = -33;
    float value = 0;
    float state = 4;
};

// Link states of widget classes, beside the mouse states and 4.
enum qvl_link_state : int {
    qvl_link_programmatic = 4,
    qvl_link_caption_changed = 9,
    qvl_link_pivot_published = 12,
    qvl_link_spin_key = 15,
};
