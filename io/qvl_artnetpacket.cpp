/*
 * Translates between raw bytes and the structures the node works with, keeping no state. The
 * builders size a zero-filled packet first, let start write the common head, then fill in fields
 * by offset, so a field left alone reads 0. Parsing goes through op_code first, then checks the
 * lengths before any channel is copied.
 */
#include "io/qvl_artnetpacket.h"

#include <algorithm>
#include <cstring>

namespace qvl_artnetpacket {

namespace {

// The closing zero belongs to the identifier: all eight bytes are written and compared.
const char id[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr uint8_t protocol_version = 14;
// Offsets of fields.
constexpr size_t at_op_code = 8;
constexpr size_t at_version = 10;
constexpr size_t at_sequence = 12;
constexpr size_t at_sub_universe = 14;
constexpr size_t at_net = 15;
constexpr size_t at_length = 16;
// The reply carries the address straight after the operation code, where ArtDmx has its version.
constexpr size_t reply_at_address = 10;
constexpr size_t reply_at_port = 14;
constexpr size_t reply_at_sub_switch = 19;
constexpr size_t reply_at_status = 23;
constexpr size_t reply_at_short_name = 26;
constexpr size_t reply_at_long_name = 44;
constexpr size_t reply_at_port_count = 173;
constexpr size_t reply_at_port_types = 174;
constexpr size_t reply_at_good_output = 182;
constexpr size_t reply_at_switch_out = 190;
constexpr size_t reply_at_style = 200;
constexpr uint8_t status_normal = 0xD0;
constexpr uint8_t output_transmitting = 0x80;

// The packet must already hold at least 10 bytes. The operation code goes low byte first: 0x5000
// becomes 0x00, 0x50.
void start(std::vector<uint8_t>& packet, uint16_t op)
{
    std::memcpy(packet.data(), id, sizeof id);
    packet[at_op_code] = op & 0xFF;
    packet[at_op_code + 1] = op >> 8;
}

void put_text(std::vector<uint8_t>& packet, size_t at, size_t size, const std::string& text)
{
    // Copies at most size - 1 bytes, so the zero already in the packet ends the text: an 18-byte
    // field takes 17.
    std::memcpy(packet.data() + at, text.data(), std::min(text.size(), size - 1));
}

} // namespace

uint16_t op_code(const uint8_t* data, size_t size)
{
    if (size < at_version || std::memcmp(data, id, sizeof id) != 0)
        return 0;
    return static_cast<uint16_t>(data[at_op_code] | data[at_op_code + 1] << 8);
}

bool parse_dmx(const uint8_t* data, size_t size, dmx_data& dmx)
{
    if (op_code(data, size) != op_dmx || size < dmx_header_size)
        return false;
    // High byte first, unlike the operation code: 2 and 0 give 512.
    const size_t length = static_cast<size_t>(data[at_length]) << 8 | data[at_length + 1];
    // The subtraction cannot wrap, as size is at least the header size here. Bytes beyond the
    // stated length are ignored.
    if (length == 0 || length > max_channels || length > size - dmx_header_size)
        return false;
    // Net 1 with sub-net and universe byte 0x23 gives 0x0123, or 291.
    dmx.port_address = (data[at_net] & 0x7F) << 8 | data[at_sub_universe];
    dmx.channels.assign(data + dmx_header_size, data + dmx_header_size + length);
    return true;
}

std::vector<uint8_t> build_dmx(int port_address, const uint8_t* channels, size_t count, uint8_t sequence)
{
    count = std::min(count, max_channels);
    // Three channels give a length of 4 and a packet of 22 bytes. The limit of 512 is even, so
    // rounding up cannot pass it.
    const size_t length = count + count % 2;
    std::vector<uint8_t> packet(dmx_header_size + length, 0);
    start(packet, op_dmx);
    packet[at_version + 1] = protocol_version;
    packet[at_sequence] = sequence;
    packet[at_sub_universe] = port_address & 0xFF;
    packet[at_net] = (port_address >> 8) & 0x7F;
    packet[at_length] = static_cast<uint8_t>(length >> 8);
    packet[at_length + 1] = length & 0xFF;
    std::copy_n(channels, count, packet.begin() + dmx_header_size);
    return packet;
}

std::vector<uint8_t> build_poll_reply(const node_description& node)
{
    std::vector<uint8_t> packet(poll_reply_size, 0);
    start(packet, op_poll_reply);
    std::copy(node.address.begin(), node.address.end(), packet.begin() + reply_at_address);
    // Low byte first: 6454 is 0x1936, sent as 0x36, 0x19.
    packet[reply_at_port] = udp_port & 0xFF;
    packet[reply_at_port + 1] = udp_port >> 8;
    // Universe 35 gives sub-net 2 here, while the output switch below carries the whole 35.
    packet[reply_at_sub_switch] = node.universe / universes_per_sub_net;
    packet[reply_at_status] = status_normal;
    put_text(packet, reply_at_short_name, short_name_size, node.short_name);
    put_text(packet, reply_at_long_name, long_name_size, node.long_name);
    packet[reply_at_port_count] = 1;
    packet[reply_at_port_types] = port_outputs_dmx;
    packet[reply_at_good_output] = output_transmitting;
    packet[reply_at_switch_out] = node.universe;
    packet[reply_at_style] = style_node;
    return packet;
}

} // namespace qvl_artnetpacket
