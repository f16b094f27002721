#pragma once
// What a widget passes to the widget it is linked to (qvl_widget::on_linked_value).
// State 4 marks a programmatic change (OSC, a setter, a route); mouse-driven
// messages carry the mouse state code; widget classes add codes of their own.

struct qvl_linkmessage {
    float link_id = -33;
    float value = 0;
    float state = 4;
};
