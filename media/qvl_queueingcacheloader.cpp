/*
 * Reads chunk files of cached media into memory ahead of the clips that play them. The thread
 * walks a snapshot of the manager's media, asks the clips of each one which chunk starts they
 * need, and passes those to read_chunk. That call claims the file through the shared chunk
 * markers, reads it whole, checks the header, walks the frame records, registers the range with
 * the manager and attaches the chunk. A chunk that fails on the way is dropped, and the thread
 * simply meets it again on a later pass.
 */
#include "media/qvl_queueingcacheloader.h"

#include "core/qvl_log.h"
#include "core/qvl_show_file.h"
#include "media/qvl_cachechunk.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_clip.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_mediamanager.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const unsigned long idle_sleep_ms = 10;
const int64_t revision_with_format = 1544;

// Builds the value from the highest byte down, so the header is little-endian on every machine:
// bytes 2C 01 followed by six zeros give 300.
int64_t get_int64(const unsigned char* header, int offset)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | header[offset + i];
    return int64_t(value);
}

uint32_t get_uint32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// Opens the chunk file for reading unless the other thread reads or writes
// it; marks it as being read.
FILE* open_unlocked(const wxString& path)
{
    // The check and the marking share one lock; apart, two threads could both find the file free.
    // Null means busy as well as not opened, and the caller treats both as not loaded for now.
    wxMutexLocker lock(chunk_marker_mutex);
    if (path == chunk_being_written || path == chunk_being_read)
        return nullptr;
    FILE* file = qvl_show_file(path).stream();
    if (file)
        chunk_being_read = path;
    return file;
}

void end_reading()
{
    wxMutexLocker lock(chunk_marker_mutex);
    chunk_being_read = no_chunk_read;
}

// Reads the whole file into a new chunk; none when it is empty (then
// deleted), has no block or cannot be read.
std::unique_ptr<qvl_cachechunk> read_file(FILE* file, const wxString& path,
                                          qvl_cached_media* medium)
{
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size <= 0) {
        fclose(file);
        wxRemoveFile(path);
        return nullptr;
    }
    // From here the unique pointer owns the chunk, so a short read frees it on return.
    auto chunk = std::make_unique<qvl_cachechunk>(size, medium);
    const bool complete = chunk->block && fread(chunk->block, 1, size_t(size), file) == size_t(size);
    fclose(file);
    if (!complete)
        return nullptr;
    return chunk;
}

enum record_result { records_read, records_unusable, records_cut };

// Walks the frame records of the block into the chunk's lists.
record_result read_records(qvl_cachechunk& chunk, int64_t count, int64_t offset, int64_t first,
                           int64_t& bytes)
{
    qvl_cached_media& medium = *chunk.owner;
    const int64_t size = chunk.block_size;
    // Index within the chunk of the last frame the medium has there. If chunks held 25 frames, a
    // medium of 110 frames with first at 100 would give min(10, 25) - 1 = 9.
    const int64_t last = std::min<int64_t>(int64_t(medium.frame_count) - first, chunk_frames) - 1;
    if (count > chunk_frames)
        return records_unusable;
    for (int64_t i = 0; i < count && first + i < int64_t(medium.frame_count); ++i) {
        int64_t next = offset;
        // A record is a 4-byte position of the next record followed by the frame's data. Where
        // that field does not fit in the block, next stays equal to offset and the test below ends
        // the walk.
        if (offset >= 0 && offset + 4 <= size)
            next = get_uint32(chunk.block + offset);
        // A record that leads nowhere is accepted only as the last one announced; earlier it makes
        // the whole chunk unusable.
        if (next == offset) {
            if (count - i < 2)
                return records_read;
            return records_unusable;
        }
        if (offset + 4 >= size && i < last)
            return records_cut;
        // The next record must lie past this one's field and inside the block, so the lengths
        // stored below are never negative and never reach past the end.
        if (offset < 0 || next < offset + 4 || next > size)
            return records_unusable;
        // With offset 200 and next 1200 the data starts at 204 and is 996 bytes long, while bytes
        // grows by the full 1000.
        chunk.offsets.push_back(offset + 4);
        chunk.lengths.push_back(next - offset - 4);
        chunk.frames.push_back(first + int64_t(chunk.offsets.size()) - 1);
        bytes += next - offset;
        offset = next;
    }
    return records_read;
}

} // namespace

bool read_chunk(qvl_cached_media* medium, int64_t frame)
{
    const uint32_t idx = medium->wrap_frame_index(float(frame));
    const wxString path = chunk_file_name(medium->cache_folder, *medium, idx);
    if (!wxFileName::FileExists(path))
        return false;
    FILE* file = open_unlocked(path);
    if (!file)
        return false;
    std::unique_ptr<qvl_cachechunk> chunk = read_file(file, path, medium);
    end_reading();
    if (!chunk)
        return false;
    // The header is copied into a zeroed buffer, so a file shorter than the header yields zeros
    // for its absent fields instead of a read past the block.
    unsigned char header[chunk_header_size] = {};
    std::memcpy(header, chunk->block, size_t(std::min<int64_t>(chunk->block_size, sizeof header)));
    // Ten characters take in the terminating zero, so a longer word with the same beginning does
    // not pass.
    if (std::strncmp(reinterpret_cast<char*>(header), "quorvelle", 10) != 0 ||
        get_int64(header, 32) > chunk_version)
        return false;
    const int64_t count = get_int64(header, 56);
    const int64_t offset = get_int64(header, 64);
    // Files of a lower revision leave the medium's format and frame time as they are.
    if (get_int64(header, 40) >= revision_with_format && offset >= chunk_header_size) {
        // A frame lasts a positive time: the play position divides by it.
        const float ms = float(get_int64(header, 92) / 1000.0);
        if (!(ms > 0) || !std::isfinite(ms))
            return false;
        medium->set_raw(std::memcmp(header + 72, "qvl4", 4) == 0);
        medium->ms_per_frame = ms;
    }
    // Rounds down to the chunk's first frame: with chunks of 25 frames, index 37 would give 25.
    const int64_t first = idx - idx % chunk_frames;
    int64_t bytes = 0;
    const record_result result = read_records(*chunk, count, offset, first, bytes);
    // Once the cut file is gone, later calls stop at the existence check.
    if (result == records_cut)
        wxRemoveFile(path);
    if (result != records_read || chunk->frames.empty())
        return false;
    if (the_media_manager)
        the_media_manager->register_loaded_chunk(medium, int32_t(first),
                                                 int32_t(first + int64_t(chunk->frames.size()) - 1),
                                                 int32_t(bytes));
    // Ownership passes to attach here; every earlier return frees the chunk.
    qvl_cachechunk::attach(chunk.release());
    return true;
}

qvl_queueingcacheloader::qvl_queueingcacheloader() : wxThread(wxTHREAD_JOINABLE) {}

wxThread::ExitCode qvl_queueingcacheloader::Entry()
{
    while (!TestDestroy()) {
        wxMilliSleep(idle_sleep_ms);
        if (!the_media_manager)
            continue;
        // The snapshot's shared pointers keep each medium alive while its files are read.
        // TestDestroy is asked again before each medium, so that a stop request need not wait for
        // the whole round.
        for (const std::shared_ptr<qvl_cached_media>& medium : the_media_manager->media_snapshot()) {
            if (TestDestroy())
                break;
            wxMilliSleep(idle_sleep_ms);
            if (medium && medium->get_kind() <= media_kind_last_file_cached)
                load_needed_chunks(medium.get());
        }
    }
    return nullptr;
}

void qvl_queueingcacheloader::load_needed_chunks(qvl_cached_media* medium)
{
    // The starts are gathered under the consumer lock and the files read after it is released, so
    // slow disk access does not hold up others waiting for the consumers.
    std::vector<int64_t> starts;
    {
        wxMutexLocker lock(medium->consumer_mutex);
        for (auto it = medium->consumers.begin(); it != medium->consumers.end();) {
            if (!*it) {
                QVL_ERROR("qvl_queueingcacheloader::Entry(): clip null ref");
                it = medium->consumers.erase(it);
                continue;
            }
            (*it)->list_needed_chunks(starts, needed_chunks_per_clip);
            ++it;
        }
    }
    for (int64_t start : starts) {
        // A start whose frame buffer already has a chunk format is not read again.
        if (!is_chunk_format(medium->get_frame_buffer(uint32_t(start))->get_format()))
            read_chunk(medium, start);
    }
}
