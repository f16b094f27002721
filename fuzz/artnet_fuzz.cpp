// Art-Net datagrams of any content: the reader either refuses an ArtDmx
// datagram or gives at most 512 channels that lie inside it, and the node
// on the loopback address takes any datagram from a peer at another address.
#include "io/qvl_artnetnode.h"
#include "io/qvl_artnetpacket.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_artnetpacket::dmx_data dmx;
    if (qvl_artnetpacket::parse_dmx(data, size, dmx) &&
        (dmx.channels.empty() || dmx.channels.size() > qvl_artnetpacket::max_channels ||
         dmx.channels.size() + qvl_artnetpacket::dmx_header_size > size))
        std::abort();
    static qvl_artnetnode node;
    static const bool started = [] {
        std::string error;
        return node.open("127.0.0.1", error) && node.start([](const uint8_t*) {});
    }();
    if (!started)
        std::abort();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(qvl_artnetpacket::udp_port);
    inet_pton(AF_INET, "127.0.0.2", &peer.sin_addr);
    node.handle_datagram(data, size, peer);
    return 0;
}
