#include "io/OscListener.h"

#include "io/qvl_osc.h"

void OscListener::ProcessPacket(const char* data, int size, const IpEndpointName& sender)
{
    try {
        if (qvl_osc* manager = qvl_osc::instance(); manager && size > 0)
            manager->queue_packet(data, static_cast<size_t>(size), sender);
    } catch (...) {
        // A datagram that cannot be queued is lost; the loop goes on.
    }
}

void OscListener::ProcessMessage(const osc::ReceivedMessage&, const IpEndpointName&)
{
}
