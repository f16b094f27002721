/*
 * Unpacks an SWF file and turns its tags into shapes and per-frame lists of display changes. The
 * bytes go through movie_body, which checks the signature and unpacks, then read_header, then a
 * loop in parse that hands the tags to their readers. Fields follow one another without markers,
 * so the order of reads is the format itself, and a value that is not kept must still be consumed.
 * A bad header gives no movie; data that ends early after it leaves a movie of what was read so
 * far.
 */
#include "platform/qvl_swfdefinition.h"

#include "platform/qvl_swfbits.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

const size_t max_body_bytes = size_t(64) << 20; // unpacked movies are capped here
const size_t max_file_bytes = size_t(256) << 20;
const int curve_steps = 8;

enum tag_code {
    tag_end = 0,
    tag_show_frame = 1,
    tag_define_shape = 2,
    tag_place_object = 4,
    tag_remove_object = 5,
    tag_set_background_color = 9,
    tag_define_shape2 = 22,
    tag_place_object2 = 26,
    tag_remove_object2 = 28,
    tag_define_shape3 = 32,
    tag_define_shape4 = 83
};

enum fill_type { fill_solid = 0x00, fill_linear = 0x10, fill_radial = 0x12, fill_focal = 0x13 };

qvl_swflog log_callback = nullptr;
qvl_swfopener file_opener = nullptr;

void log_line(bool error, const std::string& text)
{
    if (log_callback)
        log_callback(error, text.c_str());
}

// A file that cannot be opened gives no bytes, which movie_body refuses as too short. The FILE of
// a registered opener is closed here, so the opener must not close it too.
std::vector<unsigned char> read_whole_file(const std::string& path)
{
    FILE* file = file_opener ? file_opener(path.c_str()) : fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (!file)
        return bytes;
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < max_file_bytes)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return bytes;
}

// The size of out on entry is the room for the result; out then shrinks to what was unpacked. A
// full buffer or input that ends early counts as success, so a truncated movie can still yield its
// first frames.
bool inflate_zlib(const unsigned char* in, size_t size, std::vector<unsigned char>& out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK;
}

bool inflate_lzma(const unsigned char* in, size_t size, std::vector<unsigned char>& out)
{
    const size_t props_size = 5;
    // Four bytes, passed over here, and the five LZMA property bytes precede the packed data. That
    // is no container liblzma knows, hence the raw decoder.
    if (size < 4 + props_size)
        return false;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, in + 4, props_size) != LZMA_OK)
        return false;
    // No dictionary larger than the capped output: a file may ask for 4 GiB.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    options->dict_size = std::min<uint32_t>(
        options->dict_size, std::max<uint32_t>(uint32_t(out.size()), LZMA_DICT_SIZE_MIN));
    lzma_stream stream = LZMA_STREAM_INIT;
    const bool ready = lzma_raw_decoder(&stream, filters) == LZMA_OK;
    free(filters[0].options);
    if (!ready)
        return false;
    stream.next_in = in + 4 + props_size;
    stream.avail_in = size - 4 - props_size;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    out.resize(stream.total_out);
    lzma_end(&stream);
    return result == LZMA_OK || result == LZMA_STREAM_END || result == LZMA_BUF_ERROR;
}

// The movie's bytes after the 8-byte file header; false when the file is
// not an SWF movie or does not unpack.
bool movie_body(const std::vector<unsigned char>& file, int& version,
                std::vector<unsigned char>& body)
{
    if (file.size() < 8)
        return false;
    const char kind = char(file[0]);
    if (file[1] != 'W' || file[2] != 'S' || (kind != 'F' && kind != 'C' && kind != 'Z'))
        return false;
    version = file[3];
    const uint32_t length = uint32_t(file[4]) | uint32_t(file[5]) << 8 |
                            uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    if (length < 8)
        return false;
    // The stated length covers the unpacked movie with its 8-byte header: 1008 makes a body of
    // 1000 bytes. It sizes the output buffer, so without the cap a file could claim almost 4 GiB.
    const size_t body_size = std::min<size_t>(length - 8, max_body_bytes);
    if (kind == 'F') {
        body.assign(file.begin() + 8, file.begin() + 8 + long(std::min(body_size, file.size() - 8)));
        return true;
    }
    body.resize(body_size);
    return kind == 'C' ? inflate_zlib(file.data() + 8, file.size() - 8, body)
                       : inflate_lzma(file.data() + 8, file.size() - 8, body);
}

qvl_swfcolor read_color(qvl_swfbits& bits, bool alpha)
{
    qvl_swfcolor color;
    color.r = bits.u8() / 255.0f;
    color.g = bits.u8() / 255.0f;
    color.b = bits.u8() / 255.0f;
    color.a = alpha ? bits.u8() / 255.0f : 1.0f;
    return color;
}

void read_rect(qvl_swfbits& bits, int32_t& xmin, int32_t& xmax, int32_t& ymin, int32_t& ymax)
{
    bits.align();
    const int n = int(bits.ubits(5));
    xmin = bits.sbits(n);
    xmax = bits.sbits(n);
    ymin = bits.sbits(n);
    ymax = bits.sbits(n);
    bits.align();
}

// The scale and rotation pairs are present when the bit before them is set; otherwise the
// identity's values stay. The translation is always there, in whole twips rather than 16.16.
qvl_swfmatrix read_matrix(qvl_swfbits& bits)
{
    qvl_swfmatrix m;
    bits.align();
    if (bits.ubits(1)) {
        const int n = int(bits.ubits(5));
        m.a = bits.fbits(n);
        m.d = bits.fbits(n);
    }
    if (bits.ubits(1)) {
        const int n = int(bits.ubits(5));
        m.b = bits.fbits(n);
        m.c = bits.fbits(n);
    }
    const int n = int(bits.ubits(5));
    m.tx = bits.sbits(n);
    m.ty = bits.sbits(n);
    bits.align();
    return m;
}

qvl_swfcxform read_cxform(qvl_swfbits& bits, bool alpha)
{
    qvl_swfcxform cx;
    bits.align();
    const bool has_add = bits.ubits(1);
    const bool has_mult = bits.ubits(1);
    const int n = int(bits.ubits(4));
    const int channels = alpha ? 4 : 3;
    // The add flag comes before the multiply flag, yet the multipliers are stored first, so these
    // loops must keep their order. A multiplier of 256 is 1.0, as is an addend of 255.
    if (has_mult)
        for (int i = 0; i < channels; ++i)
            cx.mult[i] = bits.sbits(n) / 256.0f;
    if (has_add)
        for (int i = 0; i < channels; ++i)
            cx.add[i] = bits.sbits(n) / 255.0f;
    bits.align();
    return cx;
}

// Consumes the whole style, since the next one begins right behind it. A bitmap fill becomes
// transparent but still takes its place in the list, so that the style numbers after it stay
// right.
qvl_swfcolor read_fill(qvl_swfbits& bits, int shape_tag)
{
    const bool alpha = shape_tag >= tag_define_shape3;
    const int type = bits.u8();
    if (type == fill_solid)
        return read_color(bits, alpha);
    if (type == fill_linear || type == fill_radial || type == fill_focal) {
        read_matrix(bits);
        const int count = bits.u8() & 0x0F;
        qvl_swfcolor first{0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            bits.u8(); // ratio
            const qvl_swfcolor color = read_color(bits, alpha);
            if (i == 0)
                first = color;
        }
        if (type == fill_focal)
            bits.u16();
        return first;
    }
    bits.u16(); // a bitmap fill: not drawn
    read_matrix(bits);
    return qvl_swfcolor{0, 0, 0, 0};
}

// The first shape tag has no 16-bit extension, so there 0xFF simply means 255 styles.
size_t read_count(qvl_swfbits& bits, int shape_tag)
{
    size_t count = bits.u8();
    if (count == 0xFF && shape_tag != tag_define_shape)
        count = bits.u16();
    return count;
}

// Appends to the shape's lists, because read_records calls this again for a new style set while
// earlier edges still refer to the old one. The overrun checks keep a count of up to 65535 from
// adding styles long after the data has ended.
void read_styles(qvl_swfbits& bits, int shape_tag, qvl_swfshape& shape)
{
    const size_t fills = read_count(bits, shape_tag);
    for (size_t i = 0; i < fills && !bits.overrun(); ++i)
        shape.fills.push_back(read_fill(bits, shape_tag));
    const size_t lines = read_count(bits, shape_tag);
    for (size_t i = 0; i < lines && !bits.overrun(); ++i) {
        qvl_swfline line;
        line.width = bits.u16();
        if (shape_tag == tag_define_shape4) {
            const int flags = bits.u16();
            if (((flags >> 12) & 3) == 2) // miter join
                bits.u16();
            line.color = (flags & 0x0800) ? read_fill(bits, shape_tag) : read_color(bits, true);
        } else {
            line.color = read_color(bits, shape_tag >= tag_define_shape3);
        }
        shape.lines.push_back(line);
    }
}

// Pen state while reading the records of a shape.
struct pen {
    float x = 0, y = 0;
    int fill0 = -1, fill1 = -1, line = -1;
    size_t fill_base = 0, line_base = 0; // styles of the current style set start here
};

// Turns a style number, counted from 1 within the current set, into an index of the shape's whole
// list. With base 4 and 6 styles, number 2 gives 5; number 3 is past the end and gives -1, as does
// 0, which means no style.
int style_index(uint32_t index, size_t base, size_t count)
{
    if (index == 0 || base + index - 1 >= count)
        return -1;
    return int(base + index - 1);
}

void add_edge(qvl_swfshape& shape, pen& p, float x, float y)
{
    shape.edges.push_back({p.x, p.y, x, y, p.fill0, p.fill1, p.line});
    p.x = x;
    p.y = y;
}

// Moves the pen from record to record; each piece drawn becomes an edge with the styles current at
// that moment. Edges read before the data runs out are kept.
void read_records(qvl_swfbits& bits, int shape_tag, qvl_swfshape& shape)
{
    int fill_bits = int(bits.ubits(4));
    int line_bits = int(bits.ubits(4));
    pen p;
    while (!bits.overrun()) {
        if (bits.ubits(1) == 0) {
            const uint32_t flags = bits.ubits(5);
            // A style change with no flag set is the record that ends the shape.
            if (flags == 0)
                return;
            if (flags & 0x01) {
                const int n = int(bits.ubits(5));
                // A move is measured from the shape's origin, unlike the edges below, which are
                // relative to the pen.
                p.x = float(bits.sbits(n));
                p.y = float(bits.sbits(n));
            }
            if (flags & 0x02)
                p.fill0 = style_index(bits.ubits(fill_bits), p.fill_base, shape.fills.size());
            if (flags & 0x04)
                p.fill1 = style_index(bits.ubits(fill_bits), p.fill_base, shape.fills.size());
            if (flags & 0x08)
                p.line = style_index(bits.ubits(line_bits), p.line_base, shape.lines.size());
            if ((flags & 0x10) && shape_tag != tag_define_shape) {
                // The bases are taken before read_styles appends, so that number 1 of the new set
                // means the first style added. The widths of the numbers are read anew, since the
                // new set may need more bits.
                p.fill_base = shape.fills.size();
                p.line_base = shape.lines.size();
                read_styles(bits, shape_tag, shape);
                fill_bits = int(bits.ubits(4));
                line_bits = int(bits.ubits(4));
                p.fill0 = p.fill1 = p.line = -1;
            }
            continue;
        }
        const bool straight = bits.ubits(1);
        // The width is stored less two: 3 stands for deltas of 5 bits.
        const int n = int(bits.ubits(4)) + 2;
        if (straight) {
            float dx = 0, dy = 0;
            if (bits.ubits(1)) {
                dx = float(bits.sbits(n));
                dy = float(bits.sbits(n));
            } else if (bits.ubits(1)) {
                dy = float(bits.sbits(n));
            } else {
                dx = float(bits.sbits(n));
            }
            add_edge(shape, p, p.x + dx, p.y + dy);
            continue;
        }
        const float cx = p.x + float(bits.sbits(n));
        const float cy = p.y + float(bits.sbits(n));
        const float ax = cx + float(bits.sbits(n));
        const float ay = cy + float(bits.sbits(n));
        // add_edge moves the pen at each step, so the curve's start is kept apart. Step 4 of 8
        // mixes a quarter of the start, half of the control point and a quarter of the end; the
        // last step has u = 0 and lands on the end itself, so the next edge joins without a gap.
        const float x0 = p.x, y0 = p.y;
        for (int step = 1; step <= curve_steps; ++step) {
            const float t = float(step) / curve_steps, u = 1 - t;
            add_edge(shape, p, u * u * x0 + 2 * u * t * cx + t * t * ax,
                     u * u * y0 + 2 * u * t * cy + t * t * ay);
        }
    }
}

// The bounds are read just to get past them; DefineShape4 has a second rectangle and a flag byte
// before its styles. A later shape with the same id replaces the earlier one.
void read_shape(qvl_swfbits& bits, int tag, qvl_swfdefinition& movie)
{
    const uint16_t id = bits.u16();
    int32_t xmin, xmax, ymin, ymax;
    read_rect(bits, xmin, xmax, ymin, ymax);
    if (tag == tag_define_shape4) {
        read_rect(bits, xmin, xmax, ymin, ymax);
        bits.u8();
    }
    qvl_swfshape shape;
    read_styles(bits, tag, shape);
    read_records(bits, tag, shape);
    movie.shapes[id] = std::move(shape);
}

// Here end is counted from the start of the body, as position is. The older tag has no flags: a
// colour transform without alpha is there if bytes remain after the matrix. In the newer tag,
// fields behind the colour transform stay unread, as parse moves on to the tag's end by itself.
qvl_swfplace read_place(qvl_swfbits& bits, int tag, size_t end)
{
    qvl_swfplace place;
    if (tag == tag_place_object) {
        place.has_character = true;
        place.character = bits.u16();
        place.depth = bits.u16();
        place.has_matrix = true;
        place.matrix = read_matrix(bits);
        if (bits.position() < end) {
            place.has_cxform = true;
            place.cxform = read_cxform(bits, false);
        }
        return place;
    }
    const int flags = bits.u8();
    place.depth = bits.u16();
    place.move = flags & 0x01;
    place.has_character = flags & 0x02;
    if (place.has_character)
        place.character = bits.u16();
    place.has_matrix = flags & 0x04;
    if (place.has_matrix)
        place.matrix = read_matrix(bits);
    place.has_cxform = flags & 0x08;
    if (place.has_cxform)
        place.cxform = read_cxform(bits, true);
    return place;
}

qvl_swfheader unreadable(const char* problem)
{
    qvl_swfheader header;
    header.problem = problem;
    return header;
}

// The frame rectangle, rate and count that begin the movie; version 0 with
// the reason when they do not fit or the movie has no frame rate.
qvl_swfheader read_header(qvl_swfbits& bits, int version)
{
    int32_t xmin, xmax, ymin, ymax;
    read_rect(bits, xmin, xmax, ymin, ymax);
    const uint16_t rate = bits.u16();
    const uint16_t frame_count = bits.u16();
    // Checked first, since a header cut short reads as zeros and would otherwise be blamed on the
    // stage or the rate.
    if (bits.overrun())
        return unreadable("the movie's header is cut short");
    if (xmax <= xmin || ymax <= ymin)
        return unreadable("the movie's stage has no width or height");
    if (rate == 0)
        return unreadable("the movie's frame rate is 0");
    // A pixel is 20 twips and the rate is 8.8 fixed point: 11000 twips make 550 pixels, and 3072
    // makes 12 frames a second. A stage side under 20 twips becomes 0 pixels.
    return {version, (xmax - xmin) / 20, (ymax - ymin) / 20, rate / 256.0f, frame_count, {}};
}

const char* tag_name(int code)
{
    switch (code) {
    case 12: return "DoAction";
    case 6: case 20: case 21: case 35: case 36: case 90: return "bitmap";
    case 10: case 11: case 33: case 37: case 48: case 75: return "text or font";
    case 39: return "DefineSprite";
    case 14: case 15: case 18: case 19: case 45: return "sound";
    default: return "tag";
    }
}

} // namespace

std::shared_ptr<qvl_swfdefinition> qvl_swfdefinition::parse(const std::vector<unsigned char>& file,
                                                            const std::string& source)
{
    auto movie = std::make_shared<qvl_swfdefinition>();
    std::vector<unsigned char> body;
    int version = 0;
    if (!movie_body(file, version, body))
        return nullptr;
    qvl_swfbits bits(body.data(), body.size());
    movie->header = read_header(bits, version);
    if (movie->header.version == 0)
        return nullptr;
    std::set<int> named;
    std::vector<qvl_swfplace> frame;
    while (!bits.overrun() && bits.position() < bits.size()) {
        // The upper ten bits are the code, the lower six the length: 0x0243 is tag 9 with 3 bytes.
        // A length of 63 means that the real one follows in 32 bits.
        const uint16_t code_and_length = bits.u16();
        const int code = code_and_length >> 6;
        size_t length = code_and_length & 0x3F;
        if (length == 0x3F)
            length = bits.u32();
        const size_t start = bits.position();
        if (length > bits.size() - start)
            break; // a tag longer than the movie: the rest is cut off
        const size_t end = start + length;
        // The tag's own reader ends where the tag does, so a damaged tag reads zeros instead of
        // its neighbour's bytes, and its overrun does not stop the loop. It starts at the body's
        // first byte, so that positions mean the same in both readers.
        qvl_swfbits tag(body.data(), end);
        tag.seek(start);
        switch (code) {
        case tag_end:
            // Ends the loop through its condition; continue skips the seek below, which would move
            // back.
            bits.seek(bits.size());
            continue;
        case tag_show_frame:
            // A frame without changes is kept as an empty list, since it still takes its time on
            // screen.
            movie->frames.push_back(frame);
            frame.clear();
            break;
        case tag_define_shape:
        case tag_define_shape2:
        case tag_define_shape3:
        case tag_define_shape4:
            read_shape(tag, code, *movie);
            break;
        case tag_place_object:
        case tag_place_object2:
            frame.push_back(read_place(tag, code, end));
            break;
        case tag_remove_object:
            // The older tag names the character before the depth; removal goes by depth, so the id
            // is passed over.
            tag.u16();
            [[fallthrough]];
        case tag_remove_object2: {
            qvl_swfplace removal;
            removal.remove = true;
            removal.depth = tag.u16();
            frame.push_back(removal);
            break;
        }
        case tag_set_background_color:
            movie->background = read_color(tag, false);
            break;
        default:
            if (named.insert(code).second)
                log_line(false, source + ": skipping " + std::string(tag_name(code)) + " (tag " +
                                    std::to_string(code) + ")");
            break;
        }
        bits.seek(end);
    }
    // Changes with no ShowFrame after them still make a last frame.
    if (!frame.empty())
        movie->frames.push_back(frame);
    return movie;
}

std::shared_ptr<qvl_swfdefinition> qvl_swfdefinition::create(const std::string& path)
{
    return parse(read_whole_file(path), path);
}

// Unpacks the movie just as parse does, though only the header is wanted, so it is not cheap for a
// large file. Unlike parse it hands the reason for a failure to the caller.
qvl_swfheader swf_movie_info(const std::string& path)
{
    std::vector<unsigned char> file = read_whole_file(path);
    std::vector<unsigned char> body;
    int version = 0;
    if (!movie_body(file, version, body))
        return unreadable("the file is no Flash movie, or its packed content does not unpack");
    qvl_swfbits bits(body.data(), body.size());
    return read_header(bits, version);
}

void swf_set_log_callback(qvl_swflog callback)
{
    log_callback = callback;
}

void swf_register_file_opener(qvl_swfopener opener)
{
    file_opener = opener;
}
