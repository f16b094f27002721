/*
 * Forwards each call to the function installed for it; a call without one does nothing, or answers
 * false.
 */
#include "keystone/qvl_dmx_output.h"

qvl_dmx_output::functions& qvl_dmx_output::current()
{
    // Made at the first call, so set() works however early it runs.
    static functions output;
    return output;
}

bool qvl_dmx_output::interface_open()
{
    return current().interface_open && current().interface_open();
}

void qvl_dmx_output::set_channel(int channel, uint8_t byte)
{
    if (current().set_channel)
        current().set_channel(channel, byte);
}

void qvl_dmx_output::queue_artnet(int start_universe, int64_t length, const uint8_t* bytes)
{
    if (current().queue_artnet)
        current().queue_artnet(start_universe, length, bytes);
}
