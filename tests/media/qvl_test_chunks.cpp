/*
 * Builds chunk files as byte vectors that tests can compare or damage. The header comes from the
 * media code itself; the records are packed here, each led by the offset where it ends, and
 * record_offset follows these links.
 */
#include "tests/media/qvl_test_chunks.h"

#include "media/qvl_compressthread.h"
#include "tests/media/qvl_test_medium.h"

#include <liblzf/lzf.h>

#include <cstdio>
#include <fstream>
#include <iterator>

std::vector<unsigned char> chunk_bytes(qvl_test_medium& medium, int64_t start)
{
    // The header function writes to a FILE, so its bytes take a detour through a temporary file,
    // which vanishes when closed.
    FILE* file = tmpfile();
    write_chunk_header(file, medium, start);
    std::vector<unsigned char> bytes(chunk_first_record, 0);
    fseek(file, 0, SEEK_SET);
    fread(bytes.data(), 1, chunk_header_size, file);
    fclose(file);
    // The last chunk of a medium may hold fewer frames.
    const int64_t end = std::min<int64_t>(start + chunk_frames, medium.frame_count);
    for (int64_t frame = start; frame < end; ++frame) {
        std::vector<unsigned char> pixels = medium.frame_pixels(uint32_t(frame));
        if (!medium.is_raw())
            pixels.resize(medium.dxt_size);
        // Noise hardly packs and may grow, hence the generous room; lzf_compress returns 0 when
        // the output does not fit.
        std::vector<unsigned char> packed(pixels.size() * 2 + 64);
        const unsigned int length = lzf_compress(pixels.data(), unsigned(pixels.size()),
                                                 packed.data(), unsigned(packed.size()));
        const size_t record = bytes.size();
        bytes.resize(record + 4);
        // The offset counts from the start of the file: a record at 1000 with 50 packed bytes
        // stores 1054, where the next begins.
        put_le(bytes, record, 4, record + 4 + length);
        bytes.insert(bytes.end(), packed.begin(), packed.begin() + length);
    }
    return bytes;
}

void write_file(const wxString& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path.utf8_string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> read_file(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

int64_t record_offset(const std::vector<unsigned char>& bytes, int i)
{
    int64_t offset = chunk_first_record;
    for (int k = 0; k < i; ++k)
        offset = int64_t(get_le(bytes, size_t(offset), 4));
    return offset;
}

uint64_t get_le(const std::vector<unsigned char>& bytes, size_t offset, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + size_t(i)];
    return value;
}

void put_le(std::vector<unsigned char>& bytes, size_t offset, int size, uint64_t value)
{
    // Low byte first: 0x1234 in 2 bytes is stored as 34 12.
    for (int i = 0; i < size; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}
