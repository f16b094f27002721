/*
 * Turns 32-bit pixels into DXT blocks, split over worker threads. compress_dxt_threaded cuts the
 * picture into bands and starts one joinable thread per band; Entry runs the routine picked for
 * the mode, which ends in compress_band. There each 4 x 4 block goes through read_block and
 * bounding_box, then the writers append its bytes at a moving output pointer. The workers need no
 * lock: they share just the input, which they read, and write to separate output ranges and
 * separate qvl_dxt_work entries. The byte counts may be read after Wait.
 */
#include "media/qvl_dxtthread.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// wxThread priorities run from 0 to 100 with 50 as default, so the workers yield to normal
// threads.
const int worker_priority = 10;
const int block_size = 4;

// The alignment is required: the rows are read through __m128i pointers, which load from 16-byte
// boundaries. Pixel p starts at byte p * 4.
struct alignas(16) pixel_block {
    unsigned char bytes[64];
};

// Corners of the box, channel by channel in pixel byte order. Channels are taken independently, so
// a corner need not be the colour of a real pixel.
struct end_points {
    unsigned char upper[4];
    unsigned char lower[4];
};

void read_block(const unsigned char* source, int stride, pixel_block& block)
{
    for (int row = 0; row < block_size; ++row)
        std::memcpy(block.bytes + row * 16, source + row * stride, 16);
}

// The minimum and maximum over four rows leave four candidate pixels; the two shuffles fold these
// until the lowest 32-bit lane holds the result for all 16 pixels.
end_points bounding_box(const pixel_block& block)
{
    const __m128i* rows = reinterpret_cast<const __m128i*>(block.bytes);
    __m128i low = _mm_min_epu8(_mm_min_epu8(rows[0], rows[1]), _mm_min_epu8(rows[2], rows[3]));
    __m128i high = _mm_max_epu8(_mm_max_epu8(rows[0], rows[1]), _mm_max_epu8(rows[2], rows[3]));
    low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
    high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
    // SSE2 has no byte shift, so the low nibbles are cleared first; otherwise the 16-bit shift
    // would push bits into the neighbouring byte. Channel values from 40 to 200 give 160 >> 4 =
    // 10, hence end points 50 and 190. A range below 16 gives no inset.
    const __m128i inset = _mm_srli_epi16(
        _mm_and_si128(_mm_subs_epu8(high, low), _mm_set1_epi8(char(0xF0))), 4);
    end_points points;
    const int upper = _mm_cvtsi128_si32(_mm_subs_epu8(high, inset));
    const int lower = _mm_cvtsi128_si32(_mm_adds_epu8(low, inset));
    std::memcpy(points.upper, &upper, 4);
    std::memcpy(points.lower, &lower, 4);
    return points;
}

// Cutting the low bits keeps the order of the end points: upper is at least lower in each channel,
// so its packed value is too. 255, 128, 0 packs to 0xFC00.
uint16_t rgb565(const unsigned char* c)
{
    return uint16_t(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

// Writes the low byte first, whatever the host's byte order, and moves the caller's pointer on.
void put16(unsigned char*& out, uint16_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out += 2;
}

void put32(unsigned char*& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
    out += 4;
}

// 21846 is 65536 / 3 rounded up; for sums up to 3 x 255 = 765 the result equals x / 3 rounded
// down.
int divide_by_3(int x)
{
    return (x * 21846) >> 16;
}

// A palette colour with alpha 0, in both low words of a 64-bit lane pair.
__m128i palette_lane(int r, int g, int b)
{
    // Red sits in the low byte, as in a pixel loaded from memory. The zero words between the two
    // copies let one sum of differences cover exactly one pixel.
    const int colour = r | (g << 8) | (b << 16);
    return _mm_set_epi32(0, colour, 0, colour);
}

uint32_t colour_indices(const pixel_block& block, const end_points& points)
{
    const unsigned char* u = points.upper;
    const unsigned char* l = points.lower;
    // With equal end points DXT1 decodes in its three-colour mode, where index 3 is black; index 0
    // gives the end point itself in both modes.
    if (rgb565(u) == rgb565(l))
        return 0;
    // Widens the 5 and 6 bit channels as a decoder does, by repeating the top bits at the bottom:
    // 200 becomes 200 | 6 = 206. Distances are thus measured to the decoded colours.
    const int c0[3] = {(u[0] & 0xF8) | (u[0] >> 5), (u[1] & 0xFC) | (u[1] >> 6),
                       (u[2] & 0xF8) | (u[2] >> 5)};
    const int c1[3] = {(l[0] & 0xF8) | (l[0] >> 5), (l[1] & 0xFC) | (l[1] >> 6),
                       (l[2] & 0xF8) | (l[2] >> 5)};
    int c2[3], c3[3];
    for (int i = 0; i < 3; ++i) {
        c2[i] = divide_by_3(2 * c0[i] + c1[i]);
        c3[i] = divide_by_3(c0[i] + 2 * c1[i]);
    }
    const __m128i p0 = palette_lane(c0[0], c0[1], c0[2]);
    const __m128i p1 = palette_lane(c1[0], c1[1], c1[2]);
    const __m128i p2 = palette_lane(c2[0], c2[1], c2[2]);
    const __m128i p3 = palette_lane(c3[0], c3[1], c3[2]);
    const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i* rows = reinterpret_cast<const __m128i*>(block.bytes);
    uint32_t indices = 0;
    // Each round takes two pixels, the left or right half of a row, spread so that each fills its
    // own 64-bit half with alpha masked out.
    for (int pair = 0; pair < 8; ++pair) {
        const __m128i row = _mm_and_si128(rows[pair / 2], colour_mask);
        const __m128i pixels =
            pair % 2 == 0 ? _mm_unpacklo_epi32(row, zero) : _mm_unpackhi_epi32(row, zero);
        const __m128i d0 = _mm_sad_epu8(pixels, p0);
        const __m128i d1 = _mm_sad_epu8(pixels, p1);
        const __m128i d2 = _mm_sad_epu8(pixels, p2);
        const __m128i d3 = _mm_sad_epu8(pixels, p3);
        const __m128i b0 = _mm_cmpgt_epi32(d0, d3);
        const __m128i b1 = _mm_cmpgt_epi32(d1, d2);
        const __m128i b2 = _mm_cmpgt_epi32(d0, d2);
        const __m128i b3 = _mm_cmpgt_epi32(d1, d3);
        const __m128i b4 = _mm_cmpgt_epi32(d2, d3);
        // The comparisons yield the palette index without branches. For one channel with palette
        // 190, 50, 143, 96 and pixel 100 the distances are 90, 50, 43, 4: both bits are set, index
        // 3. Pixel 50 has 140, 0, 93, 46: just the low bit, index 1.
        const __m128i low_bit = _mm_and_si128(_mm_and_si128(b0, b4), one);
        const __m128i high_bit = _mm_and_si128(
            _mm_or_si128(_mm_and_si128(b1, b2), _mm_and_si128(b0, b3)), one);
        const __m128i index = _mm_or_si128(low_bit, _mm_slli_epi32(high_bit, 1));
        const uint32_t first = uint32_t(_mm_cvtsi128_si32(index));
        const uint32_t second = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(index, 8)));
        // Two bits per pixel, the top left pixel lowest.
        indices |= (first | (second << 2)) << (4 * pair);
    }
    return indices;
}

void write_alpha(const pixel_block& block, const end_points& points, unsigned char*& out)
{
    const int upper = points.upper[3];
    const int lower = points.lower[3];
    *out++ = uint8_t(upper);
    *out++ = uint8_t(lower);
    // Half of one of the seven steps between the end points, which puts the thresholds midway
    // between neighbouring palette values.
    const int mid = (upper - lower) / 14;
    const int thresholds[7] = {lower + mid,
                               (6 * upper + lower) / 7 + mid,
                               (5 * upper + 2 * lower) / 7 + mid,
                               (4 * upper + 3 * lower) / 7 + mid,
                               (3 * upper + 4 * lower) / 7 + mid,
                               (2 * upper + 5 * lower) / 7 + mid,
                               (upper + 6 * lower) / 7 + mid};
    uint64_t bits = 0;
    for (int p = 0; p < 16; ++p) {
        const int alpha = block.bytes[p * 4 + 3];
        int s = 0;
        for (int threshold : thresholds)
            s += uint8_t(threshold) >= alpha;
        // Counting thresholds gives the rank from the top; DXT5 stores the two end points as 0 and
        // 1 and the steps as 2 to 7. With 240 and 30 the thresholds are 45, 225, 195, 165, 135,
        // 105, 75: alpha 200 counts one, index 2, which decodes to 210. Alpha 240 counts none and
        // ends at 0, alpha 30 counts seven and ends at 1.
        int index = (s + 1) % 8;
        if (index < 2)
            index ^= 1;
        bits |= uint64_t(index) << (3 * p);
    }
    for (int i = 0; i < 6; ++i)
        *out++ = uint8_t(bits >> (8 * i));
}

void compress_band(const unsigned char* input, unsigned char* output, int width, int height,
                   int32_t& out_size, int stride, bool with_alpha)
{
    out_size = 0;
    if (width <= 0 || height <= 0)
        return;
    if (stride == 0)
        stride = width * 4;
    unsigned char* out = output;
    pixel_block block;
    // Only whole blocks are encoded; left-over columns and rows add no bytes. 10 x 8 pixels give
    // four blocks, 32 bytes without alpha and 64 with it.
    for (int y = 0; y + block_size <= height; y += block_size) {
        for (int x = 0; x + block_size <= width; x += block_size) {
            read_block(input + size_t(y) * stride + size_t(x) * 4, stride, block);
            const end_points points = bounding_box(block);
            if (with_alpha)
                write_alpha(block, points, out);
            // The larger end point goes first, which selects the four-colour mode of DXT1 whenever
            // the two differ.
            put16(out, rgb565(points.upper));
            put16(out, rgb565(points.lower));
            put32(out, colour_indices(block, points));
        }
    }
    out_size = int32_t(out - output);
}

unsigned char clamp_byte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// Y goes into the alpha byte, where DXT5 has eight levels per block instead of four. 100, 120, 60
// gives co 40, t 80, cg 40, stored as 168, 136, 0, 100. A decoder has to subtract the same 128 and
// 96.
void to_ycocg(const unsigned char* source, unsigned char* target)
{
    const int r = source[0], g = source[1], b = source[2];
    const int co = r - b;
    const int t = b + co / 2;
    const int cg = g - t;
    target[0] = clamp_byte(co + 128);
    target[1] = clamp_byte(cg + 96);
    target[2] = 0;
    target[3] = clamp_byte(t + cg / 2);
}

void run_dxt1(qvl_dxt_work& work)
{
    compress_image_dxt1(work.input, work.output, work.width, work.rows, work.output_size,
                        work.stride);
}

void run_dxt5(qvl_dxt_work& work)
{
    compress_image_dxt5(work.input, work.output, work.width, work.rows, work.output_size,
                        work.stride);
}

void run_ycocg_dxt5(qvl_dxt_work& work)
{
    compress_image_ycocg_dxt5(work.input, work.output, work.width, work.rows, work.output_size,
                              work.stride);
}

// An unknown mode gives null; Entry then skips the work and the band's output_size stays 0.
qvl_dxt_routine routine_of(int mode)
{
    switch (mode) {
    case dxt_mode_dxt1:
        return run_dxt1;
    case dxt_mode_dxt5:
        return run_dxt5;
    case dxt_mode_ycocg_dxt5:
        return run_ycocg_dxt5;
    default:
        return nullptr;
    }
}

} // namespace

// Joinable, so the creator can Wait. The band is borrowed and must outlive the thread.
qvl_dxtthread::qvl_dxtthread(qvl_dxt_work* band, qvl_dxt_routine band_routine)
    : wxThread(wxTHREAD_JOINABLE), work(band), routine(band_routine)
{
}

wxThread::ExitCode qvl_dxtthread::Entry()
{
    if (work && routine)
        routine(*work);
    return nullptr;
}

void compress_image_dxt1(const unsigned char* input, unsigned char* output, int width, int height,
                         int32_t& out_size, int stride)
{
    compress_band(input, output, width, height, out_size, stride, false);
}

void compress_image_dxt5(const unsigned char* input, unsigned char* output, int width, int height,
                         int32_t& out_size, int stride)
{
    compress_band(input, output, width, height, out_size, stride, true);
}

void compress_image_ycocg_dxt5(const unsigned char* input, unsigned char* output, int width,
                               int height, int32_t& out_size, int stride)
{
    out_size = 0;
    if (width <= 0 || height <= 0)
        return;
    if (stride == 0)
        stride = width * 4;
    // The converted copy is tightly packed, so the call below leaves the stride at its default.
    std::vector<unsigned char> converted(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            to_ycocg(input + size_t(y) * stride + size_t(x) * 4,
                     converted.data() + (size_t(y) * width + x) * 4);
    compress_image_dxt5(converted.data(), output, width, height, out_size);
}

int32_t compress_dxt_threaded(const unsigned char* input, unsigned char* output, int width,
                              int height, int mode, int workers)
{
    if (workers != 1 && workers != 2 && workers != 4) {
        std::fputs("DXT> Errror, number of thread should be 1, 2 or 4\n", stderr);
        // 3 becomes 2 and 5 becomes 4; 0 and -1 end at 0 and return below.
        workers -= workers % 2;
    }
    if (workers <= 0)
        return 0;
    const int stride = width * 4;
    const int used_width = width - width % 4;
    // Bands start on block borders. 270 rows with 4 workers give 64 each, and 78 cut to 76 for the
    // last. With 8 rows the first three bands are empty and the last takes everything.
    const int rows = height / workers - (height / workers) % 4;
    const int bytes_per_block = mode == dxt_mode_dxt1 ? 8 : 16;
    // Sized before the loop because running threads keep pointers to the entries.
    std::vector<qvl_dxt_work> bands(static_cast<size_t>(workers));
    std::vector<std::unique_ptr<qvl_dxtthread>> threads;
    for (int i = 0; i < workers; ++i) {
        const int first_row = i * rows;
        int band_rows = rows;
        if (i == workers - 1) {
            band_rows = height - first_row;
            band_rows -= band_rows % 4;
        }
        // Earlier bands fill their ranges completely, so the output has no gaps: at width 640 in
        // DXT1 the band from row 64 starts at 16 x 160 x 8 = 20480. The stride keeps the full
        // width even when used_width is smaller.
        bands[size_t(i)] = {used_width, band_rows, 0, input + size_t(first_row) * stride,
                            output + size_t(first_row / 4) * (used_width / 4) * bytes_per_block,
                            stride};
        threads.push_back(std::make_unique<qvl_dxtthread>(&bands[size_t(i)], routine_of(mode)));
        // The priority is set between Create and Run, so the band starts with it.
        threads.back()->Create();
        threads.back()->SetPriority(worker_priority);
        threads.back()->Run();
    }
    int32_t total = 0;
    for (int i = 0; i < workers; ++i) {
        // output_size is written by the worker, so it may be read only after the join.
        threads[size_t(i)]->Wait();
        total += bands[size_t(i)].output_size;
    }
    return total;
}
