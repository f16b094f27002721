/*
 * Passes the raw float, for example row 12, to the link target with the link id, after the base
 * class has stored its own copy; an unreadable OSC argument changes nothing.
 */
#include "playlist/qvl_internalvalueforwarding_textbutton.h"

#include "widgets/qvl_oscmessage.h"

void qvl_internalvalueforwarding_textbutton::set_value(float value)
{
    qvl_widget::set_value(value);
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), value, qvl_link_programmatic});
}

bool qvl_internalvalueforwarding_textbutton::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    float value = 1;
    if (!message.arguments.empty() && !message.value_argument(!message_id.empty(), value))
        return false;
    set_value(value);
    return true;
}
