#pragma once
// Art-Net datagrams as the DMX device's node reads and writes them: ArtDmx
// (DMX data of one universe), ArtPoll (a controller looking for nodes) and
// ArtPollReply (what the node says of itself).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvl_artnetpacket {

constexpr uint16_t udp_port = 6454;
constexpr uint16_t op_poll = 0x2000;
constexpr uint16_t op_poll_reply = 0x2100;
constexpr uint16_t op_dmx = 0x5000;
constexpr size_t max_channels = 512;
// A sub-net holds sixteen universes: the high four bits of an 8-bit universe.
constexpr int universes_per_sub_net = 16;
// The 8-bit universes a node addresses.
constexpr int node_universes = 256;
// The fixed part of an ArtDmx datagram ahead of its channels.
constexpr size_t dmx_header_size = 18;
constexpr size_t poll_reply_size = 239;
// Port type of a port that outputs DMX data from the network.
constexpr uint8_t port_outputs_dmx = 0x80;
// Style code of a node.
constexpr uint8_t style_node = 0;
constexpr size_t short_name_size = 18;
constexpr size_t long_name_size = 64;

// The operation code of a datagram; 0 when it is no Art-Net datagram.
uint16_t op_code(const uint8_t* data, size_t size);

struct dmx_data {
    int port_address = 0; // net (7 bits), sub-net and universe (4 bits each)
    std::vector<uint8_t> channels;
};
// The universe and channels of an ArtDmx datagram; false when it is none
// or its length does not fit the datagram.
bool parse_dmx(const uint8_t* data, size_t size, dmx_data& dmx);
// An ArtDmx datagram of 1 to 512 channels (an odd count gets a zero byte;
// more than 512 are cut).
std::vector<uint8_t> build_dmx(int port_address, const uint8_t* channels, size_t count, uint8_t sequence);

struct node_description {
    std::array<uint8_t, 4> address{};
    uint8_t universe = 0; // sub-net (high four bits) and universe of the output port
    std::string short_name;
    std::string long_name;
};
// The reply of a node with one output port: the sub-net in its sub-net
// switch, and sub-net and universe in the port's output switch, as lighting
// controllers write and match them.
std::vector<uint8_t> build_poll_reply(const node_description& node);

} // namespace qvl_artnetpacket
