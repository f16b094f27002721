#pragma once
// A command receiver that holds a value back for a fixed time: the value is
// applied in the first frame whose global clock is more than the delay after
// the frame in which it arrived; then the linked target gets it, unclamped,
// with state 4. A value that arrives while another waits replaces it and
// starts the wait again.
#include "widgets/qvl_commandreceiver.h"

#include <cstdint>

class qvl_commandreceiver_delayed : public qvl_commandreceiver {
public:
    // Joins the registry's update set for its whole life.
    explicit qvl_commandreceiver_delayed(int64_t delay);

    // Applies a waiting value once its delay has passed, then the widget's
    // own per-frame step.
    void update() override;
    // As the widget's OSC input (no argument gives 1; a float or an integer,
    // the second argument after a message id), but the value waits and the
    // linked target hears of it only when it is applied.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    // Makes the value wait; the stored value and the target stay as they are.
    void set_value(float value) override;

private:
    int64_t pending_since_ = 0;
    int64_t delay_;
    float pending_value_ = 0;
    bool pending_ = false;
};
