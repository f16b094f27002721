/*
 * Feeds hand-made chunk files to the chunk reader and checks which it accepts, what the frames
 * then hold and how memory is counted. A test writes the bytes of a chunk, alters them where
 * needed, and calls read_chunk with any frame of that chunk. Reading attaches packed data to the
 * frames, and a frame unpacks it only when its own read is called, so damage can show at either
 * stage. The markers for chunks being read or written and the list of loaded chunks are shared
 * with other threads and are accessed under their mutexes.
 */
#include "tests/media/qvl_media_test.h"

#include "media/qvl_cachechunk.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"
#include "tests/media/qvl_test_chunks.h"
#include "tests/media/qvl_test_medium.h"

#include <wx/filefn.h>

#include <cstring>
#include <functional>

namespace {

using bytes_t = std::vector<unsigned char>;

// Provides a medium of 120 frames, which gives two full chunks at 0 and 50 and a short one at 100
// with 20 frames.
class chunk_reader : public qvl_media_test {
protected:
    qvl_test_medium* medium = add_medium(std::make_unique<qvl_test_medium>(16, 8, 120, false, true),
                                         "frames/f_0001.png");

    // The frame has to be the first of its chunk, as the file is named after it.
    wxString chunk_path(int64_t frame) const
    {
        return chunk_file_name(medium->cache_folder, *medium, frame);
    }

    // Frames of the medium that hold chunk data.
    int resident_frames() const
    {
        int count = 0;
        for (uint32_t frame = 0; frame < medium->frame_count; ++frame)
            count += is_chunk_format(medium->get_frame_buffer(frame)->get_format());
        return count;
    }
};

} // namespace

TEST_F(chunk_reader, reads_good_chunks_and_refuses_spoilt_ones)
{
    struct reader_case {
        const char* what;
        std::function<void(bytes_t&)> spoil;
        bool read;
        int frames;
        bool kept;
    };
    // Each case alters one thing in a good chunk, then states whether the read succeeds, how many
    // frames hold data and whether the file survives. Records count from 0, so cutting at record
    // 30 leaves 30 of them and is refused, while losing just the last one is accepted with 49
    // frames. A file that ends inside the last record's header, or is empty, is deleted; other
    // refused files stay.
    const reader_case cases[] = {
        {"good", [](bytes_t&) {}, true, 50, true},
        {"magic in capitals", [](bytes_t& b) { std::memcpy(b.data(), "QUORVELLE", 9); }, false, 0,
         true},
        {"version 5", [](bytes_t& b) { put_le(b, 32, 8, 5); }, false, 0, true},
        {"revision 1000", [](bytes_t& b) { put_le(b, 40, 8, 1000); }, true, 50, true},
        {"cut after record 30", [](bytes_t& b) { b.resize(size_t(record_offset(b, 30))); }, false,
         0, true},
        {"50th record missing", [](bytes_t& b) { b.resize(size_t(record_offset(b, 49))); }, true,
         49, true},
        {"cut after the 30th offset",
         [](bytes_t& b) { b.resize(size_t(record_offset(b, 29) + 4)); }, false, 0, false},
        {"offset past the end",
         [](bytes_t& b) { put_le(b, size_t(record_offset(b, 10)), 4, b.size() + 100); }, false, 0,
         true},
        {"offset before its record",
         [](bytes_t& b) { put_le(b, size_t(record_offset(b, 10)), 4, 100); }, false, 0, true},
        {"count above 50", [](bytes_t& b) { put_le(b, 56, 8, 5000); }, false, 0, true},
        {"frame time 0", [](bytes_t& b) { put_le(b, 92, 8, 0); }, false, 0, true},
        {"negative frame time", [](bytes_t& b) { put_le(b, 92, 8, uint64_t(-40000)); }, false, 0, true},
        {"empty file", [](bytes_t& b) { b.clear(); }, false, 0, false},
    };
    const bytes_t good = chunk_bytes(*medium, 0);
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes_t bytes = good;
        c.spoil(bytes);
        write_file(chunk_path(0), bytes);
        // Cleared before each read, so a raw medium afterwards can only have learnt it from the
        // chunk.
        medium->set_raw(false);
        // Frame 7 stands for the whole chunk from 0 to 49.
        EXPECT_EQ(read_chunk(medium, 7), c.read);
        EXPECT_EQ(resident_frames(), c.frames);
        EXPECT_EQ(wxFileExists(chunk_path(0)), c.kept);
        EXPECT_GT(medium->ms_per_frame, 0) << "a frame always lasts";
        {
            // The marker must be reset after a refused read too, or the chunk would count as being
            // read from then on.
            wxMutexLocker lock(chunk_marker_mutex);
            EXPECT_EQ(chunk_being_read, no_chunk_read);
        }
        if (c.read) { // the "qvl4" tag counts only from revision 1544 on
            EXPECT_EQ(medium->is_raw(), std::string(c.what) != "revision 1000");
        }
        // Also called after refused reads, where there is nothing to release and it must do no
        // harm.
        release_chunk(medium, 0);
        EXPECT_EQ(resident_frames(), 0);
    }
}

TEST_F(chunk_reader, frames_unpack_to_the_medium_frames_and_report_their_chunk)
{
    write_file(chunk_path(100), chunk_bytes(*medium, 100));
    // A value different from the chunk's, so that the 40 ms found afterwards must come from the
    // file.
    medium->ms_per_frame = 10;
    ASSERT_TRUE(read_chunk(medium, 110));
    EXPECT_FLOAT_EQ(medium->ms_per_frame, 40.0f);
    {
        // The loader thread uses the same list, so it is looked at under the lock, which is given
        // up before the frames are read.
        wxMutexLocker lock(manager->chunk_mutex);
        const std::vector<qvl_loadedchunk>& chunks = manager->loaded_chunks[medium];
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].first_frame, 100);
        EXPECT_EQ(chunks[0].last_frame, 119);
    }
    EXPECT_EQ(resident_frames(), 20);
    // The destination is sized for unpacked pixels, 16 x 8 x 4 = 512 bytes, not for the packed
    // data.
    bytes_t frame(medium->rgba_frame_size());
    qvl_cachedframe* read_frame = medium->get_frame_buffer(113);
    ASSERT_TRUE(read_frame->read(frame.data(), int32_t(frame.size()), read_frame->get_format()));
    EXPECT_EQ(frame, medium->frame_pixels(113));
}

TEST_F(chunk_reader, corrupt_packed_frame_stays_empty_and_is_reported)
{
    bytes_t bytes = chunk_bytes(*medium, 0);
    // A record starts with its 4-byte offset, so the packed data begins at byte 4.
    const int64_t record = record_offset(bytes, 3);
    bytes[size_t(record) + 4] = 0xFF; // a back reference before the start
    bytes[size_t(record) + 5] = 0xFF;
    write_file(chunk_path(0), bytes);
    // Reading the chunk succeeds because the packed bytes are not examined until the frame is
    // read.
    ASSERT_TRUE(read_chunk(medium, 0));
    bytes_t frame(medium->rgba_frame_size(), 9);
    qvl_cachedframe* spoilt = medium->get_frame_buffer(3);
    EXPECT_FALSE(spoilt->read(frame.data(), int32_t(frame.size()), spoilt->get_format()));
    // The failed frame is emptied, so later users see it as not loaded instead of unpacking the
    // same bad data again.
    EXPECT_EQ(medium->get_frame_buffer(3)->get_format(), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].StartsWith("corrupt cache frame 3 of "));
}

TEST_F(chunk_reader, re_read_chunk_counts_its_bytes_once)
{
    const bytes_t bytes = chunk_bytes(*medium, 50);
    write_file(chunk_path(50), bytes);
    const int64_t before = cached_frame_bytes;
    ASSERT_TRUE(read_chunk(medium, 50));
    // Frame 60 belongs to the chunk just read. The call succeeds, but the total must grow by one
    // file length, not two.
    ASSERT_TRUE(read_chunk(medium, 60));
    EXPECT_EQ(cached_frame_bytes - before, int64_t(bytes.size()));
    release_chunk(medium, 50);
    EXPECT_EQ(cached_frame_bytes, before);
}

TEST_F(chunk_reader, refuses_the_chunk_being_written)
{
    write_file(chunk_path(50), chunk_bytes(*medium, 50));
    {
        // Plays the part of the compressor, which names the file it is writing under this mutex.
        wxMutexLocker lock(chunk_marker_mutex);
        chunk_being_written = chunk_path(50);
    }
    EXPECT_FALSE(read_chunk(medium, 60));
    {
        wxMutexLocker lock(chunk_marker_mutex);
        // The marker is global and outlasts the test, so it is put back.
        chunk_being_written = no_chunk_written;
    }
    // Refusing must not delete the file, as happens to truncated ones: here it belongs to the
    // writer.
    EXPECT_TRUE(wxFileExists(chunk_path(50)));
    EXPECT_EQ(resident_frames(), 0);
}

// The loader attaches a chunk over the decoded pixels of a frame that the
// player is about to read, sized for those pixels: that read is refused
// quietly and the frame keeps its chunk data, which the next read, sized for
// the chunk's format, unpacks.
TEST_F(chunk_reader, a_frame_taken_over_by_its_chunk_during_a_read_keeps_it)
{
    // With the last argument false the chunk holds DXT1 blocks instead of raw pixels, so the two
    // formats of a frame differ in size: 512 bytes decoded, 4 x 2 blocks x 8 = 64 bytes packed.
    auto* dxt = add_medium(std::make_unique<qvl_test_medium>(16, 8, 20, false, false),
                           "dxt/f_0001.png");
    write_file(chunk_file_name(dxt->cache_folder, *dxt, 0), chunk_bytes(*dxt, 0));
    dxt->load_frame(3, 0);
    qvl_cachedframe* frame = dxt->get_frame_buffer(3);
    // Kept as the player would have seen it before the chunk arrived; the read below passes this
    // outdated format.
    const int32_t seen = frame->get_format();
    ASSERT_EQ(seen, GL_BGRA);
    ASSERT_TRUE(read_chunk(dxt, 3));
    bytes_t pixels(dxt->rgba_frame_size(), 9);
    EXPECT_FALSE(frame->read(pixels.data(), int32_t(pixels.size()), seen));
    EXPECT_EQ(log.lines.size(), 0u) << "no corrupt frame is reported";
    ASSERT_EQ(frame->get_format(), GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    bytes_t blocks(dxt->dxt_size);
    ASSERT_TRUE(frame->read(blocks.data(), int32_t(blocks.size()), frame->get_format()));
    bytes_t expected = dxt->frame_pixels(3);
    // The test chunk stores the first 64 bytes of the pixel pattern as its blocks, so the
    // comparison is with those bytes and not with real compressed colours.
    expected.resize(dxt->dxt_size);
    EXPECT_EQ(blocks, expected);
}
