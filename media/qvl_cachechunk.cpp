/*
 * Keeps the chunks that are in memory in one map, by medium and then by the chunk's first frame.
 * attach puts a chunk into the map and points its frames into the block; erasing the entry runs
 * the destructor, which undoes both. One mutex guards the map.
 */
#include "media/qvl_cachechunk.h"

#include "core/qvl_bufferpool.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedframe.h"

#include <map>
#include <memory>

namespace {

using chunk_map = std::map<int64_t, std::unique_ptr<qvl_cachechunk>>;

std::map<qvl_cached_media*, chunk_map> resident_chunks;
// Recursive because the release functions erase chunks while holding it, and each chunk's
// destructor locks it again.
wxMutex resident_chunks_mutex{wxMUTEX_RECURSIVE};

int32_t chunk_format_of(const qvl_cached_media& medium)
{
    if (medium.is_raw())
        return frame_format_raw_chunk;
    return medium.is_dxt5() ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
}

} // namespace

qvl_cachechunk::qvl_cachechunk(int64_t size, qvl_cached_media* chunk_owner)
    : owner(chunk_owner), block_size(size)
{
    qvl_use<qvl_bufferpool> pool;
    block = static_cast<unsigned char*>(pool->alloc(size));
}

qvl_cachechunk::~qvl_cachechunk()
{
    wxMutexLocker lock(resident_chunks_mutex);
    // Only a registered chunk has frames pointing into its block. They are emptied before the
    // block returns to the pool, so that none refers to recycled memory.
    if (registered) {
        for (int64_t frame : frames)
            owner->get_frame_buffer(uint32_t(frame))->set_data(nullptr, 0, 0);
    }
    qvl_use<qvl_bufferpool> pool;
    pool->recycle(block);
    if (registered)
        cached_frame_bytes -= block_size;
}

qvl_cachechunk* qvl_cachechunk::attach(qvl_cachechunk* chunk)
{
    // Declared before the lock, so on the early return the mutex is released first and the
    // duplicate deleted after. Being unregistered, it leaves the frames and the byte count of the
    // resident chunk alone.
    std::unique_ptr<qvl_cachechunk> owned(chunk);
    wxMutexLocker lock(resident_chunks_mutex);
    std::unique_ptr<qvl_cachechunk>& slot = resident_chunks[chunk->owner][chunk->frames.front()];
    if (slot)
        return slot.get();
    const int32_t format = chunk_format_of(*chunk->owner);
    for (size_t i = 0; i < chunk->frames.size(); ++i) {
        qvl_cachedframe* frame = chunk->owner->get_frame_buffer(uint32_t(chunk->frames[i]));
        frame->set_chunk_data(chunk->block + chunk->offsets[i], int32_t(chunk->lengths[i]), format);
    }
    chunk->registered = true;
    cached_frame_bytes += chunk->block_size;
    slot = std::move(owned);
    return chunk;
}

void release_chunk(qvl_cached_media* medium, int64_t first)
{
    wxMutexLocker lock(resident_chunks_mutex);
    const auto found = resident_chunks.find(medium);
    if (found == resident_chunks.end())
        return;
    found->second.erase(first);
    if (found->second.empty())
        resident_chunks.erase(found);
}

void release_all_chunks()
{
    wxMutexLocker lock(resident_chunks_mutex);
    resident_chunks.clear();
}

bool chunk_is_resident(qvl_cached_media* medium, int64_t first)
{
    wxMutexLocker lock(resident_chunks_mutex);
    const auto found = resident_chunks.find(medium);
    return found != resident_chunks.end() && found->second.count(first) > 0;
}
