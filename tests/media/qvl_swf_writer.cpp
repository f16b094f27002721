/*
 * Builds SWF movies in memory, bit by bit. The constructor and the add methods append finished
 * tags to one byte vector, so the order of calls is the order of the movie. The file methods put
 * stage size, frame rate and frame count before those tags, an end tag after them and a file
 * header in front of it all. They leave the writer unchanged, so one writer can give several
 * files.
 */
#include "tests/media/qvl_swf_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace {

// The bits a signed field needs to hold the value.
int signed_bits(int value)
{
    // n bits hold -2^(n-1) to 2^(n-1) - 1: 320 is past the 255 of 9 bits and needs 10, while 0 and
    // -1 need one.
    int bits = 1;
    while (value >= (1 << (bits - 1)) || value < -(1 << (bits - 1)))
        ++bits;
    return bits;
}

// Fields of bits go in from the highest bit down, whole numbers byte by byte with the low byte
// first. The count of used bits belongs to the last byte; 0 means that the next bit opens a new
// one.
class bit_writer {
public:
    void bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 0)
                bytes.push_back(0);
            // The first bit lands at the top of the byte: 5 written in 3 bits into an empty writer
            // gives 0xA0.
            bytes.back() |= uint8_t(((value >> i) & 1) << (7 - used));
            used = (used + 1) % 8;
        }
    }
    // The unused bits of the last byte stay zero.
    void align() { used = 0; }
    void u8(int value)
    {
        align();
        bytes.push_back(uint8_t(value));
    }
    void u16(int value)
    {
        u8(value & 0xFF);
        u8((value >> 8) & 0xFF);
    }
    void rect(int xmax, int ymax)
    {
        // All four numbers share one width, itself written in 5 bits. A side of 16 pixels is 320
        // units and needs 10 bits, so the rectangle takes 45 bits, padded to 6 bytes.
        const int n = std::max(signed_bits(xmax), signed_bits(ymax));
        align();
        bits(uint32_t(n), 5);
        bits(0, n);
        bits(uint32_t(xmax), n);
        bits(0, n);
        bits(uint32_t(ymax), n);
        align();
    }

    std::vector<unsigned char> bytes;
    int used = 0;
};

void add_tag(std::vector<unsigned char>& tags, int code, const std::vector<unsigned char>& body)
{
    bit_writer header;
    // Low six bits all set announce a 32-bit length after the code, so bodies of different sizes,
    // even empty ones, share one form. Code 9 gives 0x27F, stored as 7F 02.
    header.u16((code << 6) | 0x3F);
    header.u16(int(body.size() & 0xFFFF));
    header.u16(int(body.size() >> 16));
    tags.insert(tags.end(), header.bytes.begin(), header.bytes.end());
    tags.insert(tags.end(), body.begin(), body.end());
}

} // namespace

qvl_swf_writer::qvl_swf_writer(int movie_width, int movie_height, int movie_fps, uint8_t r,
                               uint8_t g, uint8_t b)
    : width(movie_width), height(movie_height), fps(movie_fps)
{
    add_tag(tags, 9, {r, g, b});
}

void qvl_swf_writer::add_frame(const qvl_swf_rect& rect)
{
    // Empty frames count too, so ids stay unique but may have gaps: after one rectangle and one
    // empty frame the next id is 3.
    const int id = frames + 1;
    bit_writer shape;
    shape.u16(id);
    // SWF measures in twentieths of a pixel.
    shape.rect(rect.width * 20, rect.height * 20);
    shape.u8(1); // one solid fill
    shape.u8(0);
    shape.u8(rect.r);
    shape.u8(rect.g);
    shape.u8(rect.b);
    shape.u8(0); // no lines
    shape.bits(1, 4); // fill bits
    shape.bits(0, 4); // line bits
    shape.bits(0, 1); // style change: move to (0, 0), fill 1
    // 0x05 is 00101: a fill for the right-hand side and a move follow. The move is a width of 1
    // bit and two zero coordinates; the fill index comes last, in the single bit announced above.
    shape.bits(0x05, 5);
    shape.bits(1, 5);
    shape.bits(0, 1);
    shape.bits(0, 1);
    shape.bits(1, 1);
    const int w = rect.width * 20, h = rect.height * 20;
    // Right, down, left, up with y pointing down: the inside stays on the right of the pen, where
    // the fill applies, and the last edge closes the outline.
    const int deltas[4][2] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
    // An edge holds at most 17 bits: a side of up to 3276 pixels.
    const int edge_bits = std::max(signed_bits(w), signed_bits(h));
    for (const auto& d : deltas) {
        shape.bits(1, 1); // straight edge
        shape.bits(1, 1);
        // The format stores the width less 2, so 10 bits are written as 8.
        shape.bits(uint32_t(edge_bits - 2), 4);
        shape.bits(0, 1); // vertical or horizontal
        shape.bits(d[0] == 0 ? 1 : 0, 1);
        shape.bits(uint32_t(d[0] == 0 ? d[1] : d[0]), edge_bits);
    }
    shape.bits(0, 6); // end of shape
    add_tag(tags, 2, shape.bytes);

    bit_writer place;
    // Without the move flag a new character is placed at the depth; with it, the character there
    // is replaced.
    place.u8(frames == 0 ? 0x06 : 0x07); // character and matrix (and move)
    place.u16(1);
    place.u16(id);
    place.bits(0, 1); // matrix: no scale, no rotation
    place.bits(0, 1);
    // Positions may be negative: -1 pixel is -20 units and takes 6 bits, of which the writer keeps
    // just the low ones.
    const int translate_bits = std::max(signed_bits(rect.x * 20), signed_bits(rect.y * 20));
    place.bits(uint32_t(translate_bits), 5);
    place.bits(uint32_t(rect.x * 20), translate_bits);
    place.bits(uint32_t(rect.y * 20), translate_bits);
    add_tag(tags, 26, place.bytes);
    add_empty_frame();
}

void qvl_swf_writer::add_script()
{
    const int do_action = 12;
    add_tag(tags, do_action, {0});
}

void qvl_swf_writer::add_empty_frame()
{
    // Tag 1 shows the frame, which closes it: what is added later belongs to the next one.
    add_tag(tags, 1, {});
    ++frames;
}

std::vector<unsigned char> qvl_swf_writer::body(int frame_count) const
{
    bit_writer body;
    body.rect(width * 20, height * 20);
    // The rate is fixed point with 8 fraction bits: 25 becomes 0x1900. The frame count is the
    // caller's, not checked against the tags, so a test can claim 0 frames.
    body.u16(fps * 256);
    body.u16(frame_count);
    body.bytes.insert(body.bytes.end(), tags.begin(), tags.end());
    body.bytes.push_back(0); // end tag
    body.bytes.push_back(0);
    return body.bytes;
}

namespace {

std::vector<unsigned char> file_header(char kind, size_t body_size)
{
    // The length is that of the unpacked file with its 8 header bytes, for packed kinds as well: a
    // body of 100 bytes gives 108.
    const uint32_t length = uint32_t(body_size + 8);
    return {uint8_t(kind),         'W', 'S', 10, uint8_t(length), uint8_t(length >> 8),
            uint8_t(length >> 16), uint8_t(length >> 24)};
}

} // namespace

std::vector<unsigned char> qvl_swf_writer::file(bool compressed, int frame_count) const
{
    const std::vector<unsigned char> plain = body(frame_count);
    std::vector<unsigned char> out = file_header(compressed ? 'C' : 'F', plain.size());
    if (!compressed) {
        out.insert(out.end(), plain.begin(), plain.end());
        return out;
    }
    std::vector<unsigned char> packed(compressBound(uLong(plain.size())));
    // Goes in as the room available and comes back as the bytes written.
    uLongf packed_size = uLongf(packed.size());
    compress(packed.data(), &packed_size, plain.data(), uLong(plain.size()));
    out.insert(out.end(), packed.begin(), packed.begin() + long(packed_size));
    return out;
}

std::vector<unsigned char> qvl_swf_writer::lzma_file() const
{
    const std::vector<unsigned char> plain = body(frames);
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return {};
    std::vector<unsigned char> alone(plain.size() + 1024);
    stream.next_in = plain.data();
    stream.avail_in = plain.size();
    stream.next_out = alone.data();
    stream.avail_out = alone.size();
    // The whole body goes through in one call; LZMA_STREAM_END means that all output fitted.
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    alone.resize(result == LZMA_STREAM_END ? stream.total_out : 0);
    lzma_end(&stream);
    // The alone format: 5 property bytes, 8 size bytes, the data.
    std::vector<unsigned char> out = file_header('Z', plain.size());
    // The ZWS length leaves out the 13 bytes of properties and size: 113 bytes from the encoder
    // give 100. The properties are kept and the size is dropped, as the file header already holds
    // a length.
    const uint32_t packed = uint32_t(alone.size() - 13);
    out.insert(out.end(), {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                           uint8_t(packed >> 24)});
    out.insert(out.end(), alone.begin(), alone.begin() + 5);
    out.insert(out.end(), alone.begin() + 13, alone.end());
    return out;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
