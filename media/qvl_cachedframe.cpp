/*
 * Stores one frame's bytes either as decoded pixels in a pool block or as a pointer into a chunk,
 * with the format telling which. Decoded frames are also listed in a process-wide set, from which
 * the purge picks what to free once cached_frame_bytes reaches the limit. Locks nest in one order,
 * a frame's mutex first and the set's second; the purge keeps to it by letting go of the set
 * before it empties the frame it picked.
 */
#include "media/qvl_cachedframe.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_log.h"
#include "media/qvl_cached_media.h"

#include <wx/utils.h>

#include <liblzf/lzf.h>

#include <algorithm>
#include <cstring>
#include <set>

std::atomic<int64_t> cached_frame_bytes{0};

namespace {

std::set<qvl_cachedframe*> decoded_frames;
wxMutex decoded_frames_mutex{wxMUTEX_RECURSIVE};

void set_decoded(qvl_cachedframe* frame, bool decoded)
{
    wxMutexLocker lock(decoded_frames_mutex);
    if (decoded)
        decoded_frames.insert(frame);
    else
        decoded_frames.erase(frame);
}

// The first decoded frame (address order) the purge may free, or none.
qvl_cachedframe* purgeable_frame()
{
    wxMutexLocker lock(decoded_frames_mutex);
    for (qvl_cachedframe* frame : decoded_frames) {
        if (!frame->pinned && frame->owner->get_kind() != media_kind_live)
            return frame;
    }
    return nullptr;
}

} // namespace

bool is_chunk_format(int32_t format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT || format == frame_format_raw_chunk;
}

qvl_cachedframe::qvl_cachedframe(qvl_cached_media* frame_owner, int32_t frame_index)
    : owner(frame_owner), index(frame_index)
{
}

qvl_cachedframe::~qvl_cachedframe()
{
    // Goes through set_data and not clear, so that decoded bytes also leave the process-wide
    // total.
    set_data(nullptr, 0, 0);
}

void qvl_cachedframe::set_data(const unsigned char* source, int32_t n, int32_t pixel_format)
{
    wxMutexLocker lock(frame_mutex);
    if (n <= 0) {
        // Worked out before clear, which zeroes length and format. Chunk bytes are not this
        // frame's to subtract.
        const int64_t change = is_chunk_format(format) ? 0 : -int64_t(length);
        clear();
        cached_frame_bytes += change;
        return;
    }
    int64_t change = 0;
    // A decoded block of the same length is overwritten in place. Chunk data is replaced by a
    // fresh pool block, because the frame does not own that memory and must not write into it.
    if (n != length || is_chunk_format(format)) {
        qvl_use<qvl_bufferpool> pool;
        const int64_t former = is_chunk_format(format) ? 0 : length;
        if (!is_chunk_format(format))
            pool->recycle(data);
        data = static_cast<unsigned char*>(pool->alloc(n));
        // The old block is already back in the pool, so a failed allocation leaves the frame empty
        // and takes its former bytes off the total.
        if (!data) {
            wxBell();
            empty_fields();
            set_decoded(this, false);
            cached_frame_bytes -= former;
            return;
        }
        length = n;
        change = n - former;
    }
    format = pixel_format;
    if (source)
        std::memcpy(data, source, size_t(n));
    set_decoded(this, true);
    cached_frame_bytes += change;
}

void qvl_cachedframe::set_chunk_data(const unsigned char* packed, int32_t n, int32_t chunk_format)
{
    wxMutexLocker lock(frame_mutex);
    // Decoded pixels are released and uncounted before the pointer is replaced, or their pool
    // block would be lost.
    if ((data || length || format) && !is_chunk_format(format))
        set_data(nullptr, 0, 0);
    format = chunk_format;
    data = const_cast<unsigned char*>(packed);
    length = n;
}

void qvl_cachedframe::drop_decoded()
{
    wxMutexLocker lock(frame_mutex);
    if (!is_chunk_format(format))
        set_data(nullptr, 0, 0);
}

void qvl_cachedframe::clear()
{
    wxMutexLocker lock(frame_mutex);
    if (!is_chunk_format(format)) {
        if (data) {
            qvl_use<qvl_bufferpool> pool;
            pool->recycle(data);
        }
        set_decoded(this, false);
    }
    empty_fields();
}

void qvl_cachedframe::empty_fields()
{
    format = 0;
    data = nullptr;
    length = 0;
    pinned = false;
}

bool qvl_cachedframe::read(unsigned char* destination, int32_t n, int32_t held_format)
{
    wxMutexLocker lock(frame_mutex);
    if (!destination || !data || n <= 0 || format != held_format)
        return false;
    if (!is_chunk_format(format)) {
        std::memcpy(destination, data, size_t(std::min(n, length)));
        return true;
    }
    const unsigned int unpacked = lzf_decompress(data, unsigned(length), destination, unsigned(n));
    // Any other size counts as corrupt, including the 0 that lzf_decompress returns on failure.
    // The frame then drops its pointer, so later reads find it empty.
    if (unpacked == unsigned(n))
        return true;
    QVL_ERROR(wxString::Format("corrupt cache frame %d of %s", index, owner->file_name));
    clear();
    return false;
}

int32_t qvl_cachedframe::get_format() const
{
    wxMutexLocker lock(frame_mutex);
    return format;
}

int32_t qvl_cachedframe::get_length() const
{
    wxMutexLocker lock(frame_mutex);
    return length;
}

void purge_decoded_frames(int64_t limit)
{
    // Chunk bytes count towards the total but are not freed here, so it may still be at or above
    // the limit on return.
    while (cached_frame_bytes >= limit) {
        qvl_cachedframe* frame = purgeable_frame();
        if (!frame)
            return;
        // Its chunk may have taken it over since it was picked: that stays.
        frame->drop_decoded();
    }
}
