/*
 * Packs the frames of queued media into cache files of up to chunk_frames frames on a background
 * thread. enqueue_chunk notes the chunk starts per medium in jobs; Entry takes them one at a time
 * and calls build_chunk for those that read_chunk does not accept. build_chunk loads, compresses
 * and writes frame after frame, reporting each to the progress list and over OSC. Media whose
 * queued frames are all written collect in completed until take_completed fetches them. jobs and
 * completed are guarded by jobs_mutex, the two file markers by a mutex of their own.
 */
#include "media/qvl_compressthread.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_compressionprogress.h"
#include "media/qvl_queueingcacheloader.h"
#include "widgets/qvl_osclink.h"

#include <liblzf/lzf.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <squish.h>
#include <stb/stb_dxt.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

// While build_chunk works this holds the final path of the chunk, not the .tmp path; afterwards it
// holds no_chunk_written.
wxString chunk_being_written;
wxString chunk_being_read;
wxMutex chunk_marker_mutex{wxMUTEX_RECURSIVE};
const char* const no_chunk_written = "nowritelockedfile";
const char* const no_chunk_read = "noreadlockedfile";

namespace {

const unsigned long idle_sleep_ms = 10;
const unsigned long frame_poll_ms = 100;
const long frame_wait_limit_us = 4999999;
const int load_priority = 4;
const int32_t free_after_packing_bytes = 0x200000;
const int squish_quality = 2;
const size_t reply_buffer_size = 8192;

enum chunk_outcome { chunk_done, chunk_failed, chunk_stopped };

// Stores the lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 and six zero
// bytes.
void put_int64(unsigned char* header, int offset, int64_t value)
{
    for (int i = 0; i < 8; ++i)
        header[offset + i] = uint8_t(uint64_t(value) >> (8 * i));
}

void set_marker(wxString& marker, const wxString& value)
{
    wxMutexLocker lock(chunk_marker_mutex);
    marker = value;
}

// stb_dxt, one block per 4 x 4 pixels, edge blocks padded by repeating the
// last row and column.
void compress_with_stb(const unsigned char* rgba, int width, int height, unsigned char* out,
                       bool dxt5)
{
    unsigned char block[64];
    // A DXT1 block takes 8 bytes, a DXT5 block 16; out moves on by that much per block.
    const int block_bytes = dxt5 ? 16 : 8;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            for (int y = 0; y < 4; ++y) {
                // Clamping repeats the edge: at height 6 the second block row reads the rows 4, 5,
                // 5, 5.
                const int sy = std::min(by + y, height - 1);
                for (int x = 0; x < 4; ++x) {
                    const int sx = std::min(bx + x, width - 1);
                    std::memcpy(block + (y * 4 + x) * 4, rgba + (size_t(sy) * width + sx) * 4, 4);
                }
            }
            stb_compress_dxt_block(out, block, dxt5 ? 1 : 0, STB_DXT_NORMAL);
            out += block_bytes;
        }
    }
}

void compress_with_squish(unsigned char* rgba, int width, int height, unsigned char* out,
                          bool dxt5)
{
    // squish encodes DXT1 pixels with an alpha below 128 as transparent, so alpha is dealt with
    // first. This changes the caller's buffer.
    if (!dxt5)
        set_alpha_opaque(rgba, size_t(width) * height * 4);
    squish::CompressImage(rgba, width, height, out,
                          (dxt5 ? squish::kDxt5 : squish::kDxt1) | squish::kColourClusterFit);
}

// Packs the frame's pixels, read as held in the format, into packed (DXT or
// raw bytes) and those with LZF into pixels, whose length it sets; false when
// the frame cannot be read so.
bool pack_frame(qvl_cached_media& medium, qvl_cachedframe& frame, int32_t format,
                unsigned char* packed, unsigned char* pixels, int quality, unsigned int& length)
{
    const int w = int(medium.width), h = int(medium.height);
    const int32_t raw_size = w * h * 4;
    // n is the number of bytes in packed that go to LZF: the DXT size, or the full pixel size for
    // raw media.
    int32_t n = int32_t(medium.dxt_size);
    if (medium.is_raw()) {
        if (!frame.read(packed, raw_size, format))
            return false;
        n = raw_size;
    } else if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ||
               format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) {
        if (!frame.read(packed, n, format))
            return false;
    } else {
        if (!frame.read(pixels, raw_size, format))
            return false;
        // Both encoders expect red first, so the exchange has to come before them. Frames that
        // already hold DXT data never get here.
        if (medium.kind == media_kind_picture_folder || medium.kind == media_kind_last_file_cached)
            swap_red_blue_32(pixels, size_t(raw_size));
        if (quality == squish_quality)
            compress_with_squish(pixels, w, h, packed, medium.is_dxt5());
        else
            compress_with_stb(pixels, w, h, packed, medium.is_dxt5());
    }
    // pixels serves twice: as source for the DXT encoder above and, once that is done, as output
    // for LZF. The limit passed is the size that build_chunk allocates for it.
    length = lzf_compress(packed, unsigned(n), pixels, unsigned(packed_room(raw_size)));
    return true;
}

// Packs the frame as it holds its data. When the chunk's file is in place
// (a re-build), the loader may attach it over the frame's decoded pixels
// between the format and the read: the second attempt packs what the frame
// holds then.
bool pack_held_frame(qvl_cached_media& medium, qvl_cachedframe& frame, unsigned char* packed,
                     unsigned char* pixels, int quality, unsigned int& length)
{
    return pack_frame(medium, frame, frame.get_format(), packed, pixels, quality, length) ||
           pack_frame(medium, frame, frame.get_format(), packed, pixels, quality, length);
}

wxString base_name(const wxString& path)
{
    return wxFileName(path).GetName();
}

// Waits up to 5 s for the frame to hold data; false when it stays empty or
// a stop was asked for (stopped then set).
bool wait_for_frame(wxThread& thread, qvl_cachedframe& frame, bool& stopped)
{
    wxStopWatch watch;
    // A frame that already holds data returns without a sleep. The stop request is looked at after
    // every 100 ms poll, so a stop does not have to wait out the full limit.
    while (frame.get_format() == 0 && watch.TimeInMicro() <= frame_wait_limit_us) {
        wxMilliSleep(frame_poll_ms);
        if (thread.TestDestroy()) {
            stopped = true;
            return false;
        }
    }
    // Asked once more, so that data which came during the last sleep still counts.
    return frame.get_format() != 0;
}

} // namespace

// Any frame of a chunk gives the same name, as the number is rounded down: if chunk_frames were
// 100, frame 250 would give __200.qvx. The medium does not enter the name, so chunks of different
// media are kept apart by their folder alone.
wxString chunk_file_name(const wxString& folder, const qvl_cached_media&, int64_t frame)
{
    wxFileName name(folder, "");
    name.SetName(wxString::Format("__%lld", (long long)(frame - frame % chunk_frames)));
    name.SetExt("qvx");
    return name.GetFullPath();
}

int64_t write_chunk_header(FILE* stream, const qvl_cached_media& medium, int64_t start)
{
    // Zeroed first, so bytes that no field covers are written as 0.
    unsigned char header[chunk_header_size] = {};
    std::memcpy(header, "quorvelle", 10);
    put_int64(header, 32, chunk_version);
    put_int64(header, 40, chunk_revision);
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // Reading the local time as if it were UTC stores the wall clock: in a zone two hours ahead,
    // the value is 7200 larger than time() gave.
    put_int64(header, 48, int64_t(timegm(&local)));
    // The last chunk may be shorter: one that starts 30 frames before the end stores 30 if
    // chunk_frames is larger.
    put_int64(header, 56, std::min<int64_t>(chunk_frames, int64_t(medium.frame_count) - start));
    put_int64(header, 64, chunk_first_record);
    const char* tag = medium.is_raw() ? "qvl4" : medium.is_dxt5() ? "qvl3" : "qvl2";
    // Four characters without a terminator; the width follows directly at 76.
    std::memcpy(header + 72, tag, 4);
    put_int64(header, 76, medium.width);
    put_int64(header, 84, medium.height);
    // Milliseconds to whole microseconds: 40 ms is stored as 40000.
    put_int64(header, 92, int64_t(medium.ms_per_frame * 1000));
    const wxCharBuffer name = wxFileName(medium.file_name).GetFullName().Left(255).mb_str();
    // Left counts characters but this limit counts bytes, and a name may need several bytes per
    // character. At most 255 are copied, so byte 355 stays 0 and ends the name before the next
    // field at 356.
    std::strncpy(reinterpret_cast<char*>(header + 100), name.data() ? name.data() : "", 255);
    std::memcpy(header + 356, "osx", 4);
    fseek(stream, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, stream);
    return chunk_first_record;
}

// A joinable wxThread does not delete itself: its owner has to wait for its end and then delete
// it.
qvl_compressthread::qvl_compressthread() : wxThread(wxTHREAD_JOINABLE) {}

void qvl_compressthread::enqueue_chunk(qvl_cached_media* medium, int64_t frame)
{
    if (medium->get_kind() > media_kind_last_file_cached)
        return;
    wxMutexLocker lock(jobs_mutex);
    qvl_compressjob& job = jobs[medium];
    if (job.path_utf8.empty())
        job.path_utf8 = medium->file_name.utf8_string();
    const int64_t start = frame - frame % chunk_frames;
    // Frames are counted only when the chunk is new to the set. With 250 frames and chunks of 100,
    // frames 201 and 249 both give start 200: the first adds 50, the second nothing.
    if (job.pending_chunks.insert(start).second)
        job.frames_queued +=
            int32_t(std::min<int64_t>(int64_t(medium->frame_count) - start, chunk_frames));
    hand_list_to_editor();
}

void qvl_compressthread::remove_media(qvl_cached_media* medium)
{
    wxMutexLocker lock(jobs_mutex);
    jobs.erase(medium);
    hand_list_to_editor();
}

// A medium whose last chunk is being built still counts, since its job is erased only on a later
// pass of take_next_chunk.
int qvl_compressthread::count_pending_media()
{
    wxMutexLocker lock(jobs_mutex);
    return int(std::count_if(jobs.begin(), jobs.end(),
                             [](const auto& job) { return !job.second.suspended; }));
}

void qvl_compressthread::toggle_suspended(qvl_cached_media* medium)
{
    wxMutexLocker lock(jobs_mutex);
    jobs[medium].suspended = !jobs[medium].suspended;
}

std::set<qvl_cached_media*> qvl_compressthread::take_completed()
{
    wxMutexLocker lock(jobs_mutex);
    std::set<qvl_cached_media*> taken;
    // The swap empties completed, so a finished medium is handed out once.
    taken.swap(completed);
    return taken;
}

// Called with jobs_mutex held; set_media then takes rows_mutex. report_progress locks in the same
// order, and it must stay so, or the two threads could block each other.
void qvl_compressthread::hand_list_to_editor()
{
    if (qvl_compressionprogress* list = qvl_compressionprogress::shown())
        list->set_media(jobs);
}

bool qvl_compressthread::take_next_chunk(qvl_cached_media*& medium, int64_t& start)
{
    wxMutexLocker lock(jobs_mutex);
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
        // Suspension takes effect here, between chunks: build_chunk does not look at it, so a
        // chunk under way is finished first.
        if (it->second.suspended)
            continue;
        if (it->second.pending_chunks.empty()) {
            // The job outlives its last pending chunk until this pass, because report_progress and
            // note_chunk_written still need its counts during the build. Erasing makes the
            // iterator invalid, so the pass ends and Entry tries again after its sleep.
            jobs.erase(it);
            return false;
        }
        // The chunk stays pending and is taken on a later pass, once the medium is no longer
        // opening.
        if (it->first->opening)
            return false;
        medium = it->first;
        start = *it->second.pending_chunks.begin();
        it->second.pending_chunks.erase(it->second.pending_chunks.begin());
        return true;
    }
    return false;
}

wxThread::ExitCode qvl_compressthread::Entry()
{
    qvl_use<qvl_settings> settings;
    qvl_use<qvl_bufferpool> pool;
    try {
        while (!TestDestroy()) {
            wxMilliSleep(idle_sleep_ms);
            // Without a registered list nothing is taken, and the queued chunks wait.
            if (!qvl_compressionprogress::shown())
                continue;
            qvl_cached_media* medium = nullptr;
            int64_t start = 0;
            if (!take_next_chunk(medium, start))
                continue;
            if (read_chunk(medium, start))
                continue;
            QVL_INFO("corrupt or missing cache, re-build");
            build_chunk(*medium, start);
        }
    } catch (...) {
    }
    return nullptr;
}

void qvl_compressthread::build_chunk(qvl_cached_media& medium, int64_t start)
{
    const wxString path = chunk_file_name(medium.cache_folder, medium, start);
    // Written under another name and renamed at the end, so a half-written chunk does not appear
    // under the name that readers look for.
    const wxString temporary = path + ".tmp";
    FILE* file = fopen(temporary.fn_str(), "wb");
    if (!file) {
        QVL_ERROR("compressor: cannot create cache file " + path);
        return;
    }
    set_marker(chunk_being_written, path);
    int64_t position = write_chunk_header(file, medium, start);
    const int64_t raw_size = int64_t(medium.width) * medium.height * 4;
    qvl_use<qvl_bufferpool> pool;
    auto* packed = static_cast<unsigned char*>(pool->alloc(raw_size));
    // Larger than the pixels themselves, since LZF output can outgrow data that does not compress.
    auto* pixels = static_cast<unsigned char*>(pool->alloc(packed_room(raw_size)));
    const int64_t end = std::min<int64_t>(start + chunk_frames, medium.frame_count);
    chunk_outcome outcome = chunk_done;
    if (!packed || !pixels) {
        QVL_ERROR("compressor: no memory allocable");
        outcome = chunk_failed;
    }
    // Pinned before the first load and released over the same range after the file is closed,
    // whatever the outcome.
    for (int64_t idx = start; idx < end; ++idx)
        medium.get_frame_buffer(uint32_t(idx))->pinned = true;
    const int quality = qvl_use<qvl_settings>()->get(qvl_ranges::compression_quality);
    for (int64_t idx = start; outcome == chunk_done && idx < end; ++idx) {
        // Leaves by break, not return, so that the file, the marker, the pins and both buffers are
        // still dealt with below.
        if (TestDestroy()) {
            outcome = chunk_stopped;
            break;
        }
        try {
            medium.load_frame(uint32_t(idx), load_priority);
        } catch (...) {
            QVL_ERROR("compressor: _crm->loadFrame crashed, restart recommended");
            outcome = chunk_failed;
            break;
        }
        qvl_cachedframe& frame = *medium.get_frame_buffer(uint32_t(idx));
        bool stopped = false;
        unsigned int length = 0;
        if (!wait_for_frame(*this, frame, stopped) ||
            !pack_held_frame(medium, frame, packed, pixels, quality, length)) {
            // Both ways to fail end up here; stopped tells a requested stop from a frame without
            // data, which is logged and fails the chunk.
            if (stopped) {
                outcome = chunk_stopped;
                break;
            }
            QVL_INFO(wxString::Format("no frame data during compression of frame / file %lld ",
                                      (long long)idx) + path);
            outcome = chunk_failed;
            break;
        }
        fseek(file, long(position), SEEK_SET);
        // Each record starts with the position of the next one, lowest byte first, so position
        // moves on before the write: a record at P with 1000 packed bytes stores P + 1004.
        position += 4 + length;
        const uint32_t next = uint32_t(position);
        const unsigned char next_bytes[4] = {uint8_t(next), uint8_t(next >> 8),
                                             uint8_t(next >> 16), uint8_t(next >> 24)};
        fwrite(next_bytes, 1, 4, file);
        fwrite(pixels, 1, length, file);
        // Frames above 2 MiB of pixels give up their data at once: 1920 x 1080 needs 8294400 bytes
        // and is dropped, 640 x 480 needs 1228800 and is kept.
        if (raw_size > free_after_packing_bytes)
            frame.set_data(nullptr, 0, 0);
        report_progress(medium);
    }
    // Closing flushes what is still buffered, so an error here also rejects the chunk. It has to
    // come before the rename.
    const bool written = fclose(file) == 0;
    set_marker(chunk_being_written, no_chunk_written);
    for (int64_t idx = start; idx < end; ++idx)
        medium.get_frame_buffer(uint32_t(idx))->pinned = false;
    pool->recycle(packed);
    pool->recycle(pixels);
    // true lets the rename replace a chunk file that is already there, as in a re-build.
    if (outcome == chunk_done && written && wxRenameFile(temporary, path, true)) {
        note_chunk_written(medium, end - start);
        return;
    }
    wxRemoveFile(temporary);
    // A requested stop is not a failure: the temporary file goes, but no error is logged.
    if (outcome == chunk_stopped)
        return;
    QVL_ERROR(wxString::Format("Compression of %s frames %lld-%lld failed.\n",
                               base_name(medium.file_name), (long long)start,
                               (long long)(start + chunk_frames - 1)) +
              "Built in encoder failed. Please use the standalone encoder.");
}

// The medium's cache is complete when the last of its queued chunks is in
// its place, not when its last frame is packed: the player then reads the
// chunk files.
void qvl_compressthread::note_chunk_written(qvl_cached_media& medium, int64_t frames)
{
    wxMutexLocker lock(jobs_mutex);
    const auto job = jobs.find(&medium);
    // remove_media may have dropped the job during the build.
    if (job == jobs.end())
        return;
    job->second.frames_written += int32_t(frames);
    // With chunks of 100 and 50 frames queued, 100 of 150 is not enough; the second chunk makes it
    // equal.
    if (job->second.frames_written == job->second.frames_queued)
        completed.insert(&medium);
}

void qvl_compressthread::report_progress(qvl_cached_media& medium)
{
    float fraction = 0;
    std::string path;
    {
        // The path and the fraction are copied out under the lock, so the packet is built and sent
        // without holding up threads that queue or remove media.
        wxMutexLocker lock(jobs_mutex);
        qvl_compressjob& job = jobs[&medium];
        path = job.path_utf8;
        ++job.frames_done;
        if (qvl_compressionprogress* list = qvl_compressionprogress::shown())
            list->set_progress(&medium, job.frames_queued, job.frames_done);
        // 50 frames done of 200 queued give 0.25.
        fraction = float(job.frames_done) / float(job.frames_queued);
    }
    qvl_osclink* osc = qvl_osclink::instance();
    if (!osc)
        return;
    std::vector<char> buffer(reply_buffer_size);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    try {
        packet << osc::BeginBundle(1) << osc::BeginMessage("/qvl/reply") << osc::TimeTag(1)
               << "compressionstatus" << path.c_str()
               << fraction << osc::EndMessage << osc::EndBundle;
    } catch (const osc::Exception&) {
        return; // a path too long for the reply
    }
    osc->send_reply(packet.Data(), packet.Size());
}
