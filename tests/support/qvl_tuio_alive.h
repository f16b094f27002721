#pragma once
// "/tuio/2Dcur alive" of the given number of sessions, numbered from that
// number down to 1, in as many bytes as the OSC device takes in a datagram.
#include "io/qvl_osc.h"

#include <oscpack/osc/OscOutboundPacketStream.h>

#include <vector>

inline std::vector<char> qvl_tuio_alive(int sessions)
{
    std::vector<char> buffer(qvl_osc::datagram_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage("/tuio/2Dcur") << "alive";
    for (int i = 0; i < sessions; ++i)
        stream << osc::int32(sessions - i);
    stream << osc::EndMessage;
    return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
}
