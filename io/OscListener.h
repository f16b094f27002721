#pragma once
// The packet listener of the receive thread: every datagram goes whole to
// the OSC manager's queue; nothing is parsed on the receive thread.
#include <oscpack/osc/OscPacketListener.h>

class OscListener : public osc::OscPacketListener {
public:
    void ProcessPacket(const char* data, int size, const IpEndpointName& sender) override;

protected:
    void ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& sender) override;
};
