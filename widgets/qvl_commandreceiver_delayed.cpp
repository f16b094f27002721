/*
 * Parks each arriving value with the clock time, and update applies it once the wait is over. With
 * a delay of 500, a value set at 1000 is still held at 1500 and goes out at 1501.
 */
#include "widgets/qvl_commandreceiver_delayed.h"

#include "core/qvl_globals.h"
#include "widgets/qvl_oscmessage.h"

#include <variant>

qvl_commandreceiver_delayed::qvl_commandreceiver_delayed(int64_t delay) : delay_(delay)
{
    join_update_set();
}

void qvl_commandreceiver_delayed::update()
{
    if (pending_ && global_clock - pending_since_ > delay_) {
        // Cleared before the target is called, so a value it sets in response starts a new wait.
        pending_ = false;
        // The base setter is named explicitly, because the override would only park the value
        // again.
        qvl_widget::set_value(pending_value_);
        if (const qvl_ptr<qvl_widget>& target = get_link_target())
            target->on_linked_value({static_cast<float>(get_link_id()), pending_value_, 4});
    }
    qvl_widget::update();
}

bool qvl_commandreceiver_delayed::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    float value = 1.0f;
    if (!message.arguments.empty() && !message.value_argument(!message_id.empty(), value))
        return false;
    set_value(value);
    return true;
}

void qvl_commandreceiver_delayed::set_value(float value)
{
    pending_since_ = global_clock;
    pending_value_ = value;
    pending_ = true;
}
