#pragma once
// A text button that hands every value set on it to its link target as it
// was given (state 4), not clamped to 0..1: the playlist's "GoToCue" control,
// whose value is a row number. An OSC message reaches the target once.
#include "widgets/qvl_textbutton.h"

class qvl_internalvalueforwarding_textbutton : public qvl_textbutton {
public:
    // Stores the value clamped, passes it on unclamped.
    void set_value(float value) override;
    // The value of the message through set_value only; no argument is 1.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
};
