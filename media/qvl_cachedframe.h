#pragma once
// One frame of a medium: decoded pixels in a buffer-pool block of its own,
// or LZF-packed DXT or raw data inside a resident chunk (not owned). The
// process-wide byte total of decoded pixels and resident chunks is what the
// media manager weighs against its memory budget.
#include <GL/glew.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>

class qvl_cached_media;

// Chunk formats besides the DXT ones: LZF-packed raw 32-bit pixels.
constexpr int32_t frame_format_raw_chunk = 0xFFFF;

// True for the three formats of data inside a chunk.
bool is_chunk_format(int32_t format);

// Bytes of decoded pixels in all frames plus bytes of all resident chunks.
extern std::atomic<int64_t> cached_frame_bytes;

class qvl_cachedframe {
public:
    qvl_cachedframe(qvl_cached_media* owner, int32_t index);
    ~qvl_cachedframe();
    qvl_cachedframe(const qvl_cachedframe&) = delete;
    qvl_cachedframe& operator=(const qvl_cachedframe&) = delete;

    // Stores a copy of n decoded bytes (GL_RGB or GL_BGRA); n 0 empties the frame.
    void set_data(const unsigned char* source, int32_t n, int32_t pixel_format);
    // Refers to packed data inside a chunk block.
    void set_chunk_data(const unsigned char* packed, int32_t n, int32_t chunk_format);
    // Empties the frame when it holds decoded pixels; chunk data stays.
    void drop_decoded();
    // Empties the frame; the byte total is the caller's business.
    void clear();
    // Copies decoded pixels (n bytes) or unpacks chunk data into at most n
    // bytes, n sized by the caller for the format it saw the frame hold;
    // false when the frame is empty, holds another format by now (another
    // thread attached its chunk or emptied it: the caller asks again) or its
    // packed data does not unpack to exactly n bytes.
    bool read(unsigned char* destination, int32_t n, int32_t held_format);
    // The format of what the frame holds (0 when empty).
    int32_t get_format() const;
    int32_t get_length() const;

    std::atomic<bool> pinned{false};
    qvl_cached_media* const owner;
    const int32_t index;

private:
    void empty_fields();

    mutable wxMutex frame_mutex{wxMUTEX_RECURSIVE};
    unsigned char* data = nullptr;
    int32_t length = 0;
    int32_t format = 0;
};

// Frees decoded frames (not pinned, not of live media) until the byte total
// is below the limit or nothing is left to free.
void purge_decoded_frames(int64_t limit);
