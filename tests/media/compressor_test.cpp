/*
 * Runs the compressor's thread on generated media and checks what it leaves behind: chunk files
 * compared frame by frame with blocks encoded here, status replies received over UDP, and the
 * state after a stop or a file that cannot be created. The fixture directs the replies to a
 * listener on a local port. Each test queues frames with enqueue_chunk, then calls
 * manager->update() until the cache is complete or polls the thread's progress until a time limit.
 * The job list and the name of the chunk being written are shared with that thread, so they are
 * read under their mutexes.
 */
#include "tests/media/qvl_media_test.h"

#include "core/qvl_utils.h"
#include "io/qvl_osc.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_compressthread.h"
#include "mixer/qvl_editor.h"
#include "tests/media/qvl_test_chunks.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_udp_receiver.h"

#include <liblzf/lzf.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <squish.h>
#include <stb/stb_dxt.h>
#include <wx/filefn.h>


#include <chrono>
#include <cstring>
#include <string>

namespace {

using bytes_t = std::vector<unsigned char>;

// Collects the compressor's status replies on a free port of 127.0.0.1.
class reply_listener {
public:
    // The fraction of the next "compressionstatus" reply for the path; -1
    // when none came within the timeout.
    float next_status(const std::string& path)
    {
        const std::vector<char> datagram = receiver.receive(100);
        if (datagram.empty())
            return -1;
        // The packet, and the strings read from it, point into the datagram's bytes, so the
        // datagram has to live until the last argument is read.
        const osc::ReceivedPacket packet(datagram.data(), osc::osc_bundle_element_size_t(datagram.size()));
        EXPECT_TRUE(packet.IsBundle());
        const osc::ReceivedBundle bundle(packet);
        // A time tag of 1 is OSC's special value for "immediately".
        EXPECT_EQ(bundle.TimeTag(), 1u);
        const osc::ReceivedMessage message(*bundle.ElementsBegin());
        EXPECT_STREQ(message.AddressPattern(), "/qvl/reply");
        auto argument = message.ArgumentsBegin();
        EXPECT_EQ((argument++)->AsTimeTag(), 1u);
        EXPECT_STREQ((argument++)->AsString(), "compressionstatus");
        EXPECT_EQ((argument++)->AsString(), path);
        return (argument++)->AsFloat();
    }

    qvl_udp_receiver receiver;
};

class compressor : public qvl_media_test {
protected:
    compressor()
    {
        settings->set_bool("/osc/", "sendingreply", true);
        settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
        // The constructor's body runs after the members are built, so the listener already has its
        // port.
        settings->set_int("/osc/sendingreply/", "port", listener.receiver.port());
    }
    // Without this reset the editor, a member of this class, would be destroyed while the manager
    // and its compressor still exist.
    ~compressor() override { manager.reset(); } // the compressor reports to the editor

    // Waits until the medium's cache is complete.
    bool wait_until_complete(qvl_cached_media& medium)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (!medium.cache_complete && std::chrono::steady_clock::now() < end) {
            manager->update();
            wxMilliSleep(20);
        }
        // Returns the flag and not whether time ran out, so a cache completed during the last
        // sleep still counts.
        return medium.cache_complete;
    }

    reply_listener listener;
    qvl_osc osc;
    qvl_editor editor;
};

// The DXT blocks of stb_dxt for R, G, B, A pixels.
bytes_t stb_blocks(const bytes_t& rgba, int width, int height, bool dxt5)
{
    bytes_t blocks;
    unsigned char block[64];
    unsigned char out[16];
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            // Copies one row of four pixels, 16 bytes. With width 64, by 8, bx 4 and y 1 it starts
            // at byte (9 * 64 + 4) * 4 = 2320.
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + y * 16, rgba.data() + (size_t(by + y) * width + bx) * 4, 16);
            stb_compress_dxt_block(out, block, dxt5, STB_DXT_NORMAL);
            blocks.insert(blocks.end(), out, out + (dxt5 ? 16 : 8));
        }
    return blocks;
}

bytes_t squish_blocks(bytes_t rgba, int width, int height)
{
    // In DXT1 mode squish treats pixels of low alpha as transparent and encodes them differently,
    // so alpha is made opaque first. The picture is passed by value, which keeps the caller's
    // pixels as they were.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    bytes_t blocks(size_t(squish::GetStorageRequirements(width, height, squish::kDxt1)));
    squish::CompressImage(rgba.data(), width, height, blocks.data(),
                          squish::kDxt1 | squish::kColourClusterFit);
    return blocks;
}

bytes_t unpack(const bytes_t& file, int64_t offset, int64_t next, size_t size)
{
    bytes_t frame(size);
    // A record is the 4-byte offset of the next record followed by LZF data up to there: from 365
    // to 1000 that is 631 bytes starting at 369. lzf_decompress returns 0 when it fails, which the
    // size check catches.
    const unsigned int n = lzf_decompress(file.data() + offset + 4, unsigned(next - offset - 4),
                                          frame.data(), unsigned(size));
    EXPECT_EQ(n, size);
    return frame;
}

} // namespace

TEST_F(compressor, builds_the_queued_chunks_with_each_encoder_and_reports_them)
{
    struct encoder_case {
        const char* name;
        int quality;
        bool raw;
    };
    const encoder_case cases[] = {{"stb", 0, false}, {"squish", 2, false}, {"raw", 0, true}};
    for (const encoder_case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->set_int("/compression/", "quality", c.quality);
        auto* medium = add_medium(std::make_unique<qvl_test_medium>(64, 48, 120, false, c.raw),
                                  std::string(c.name) + "/walk_0001.png");
        // Chunks hold 50 frames, so these four requests fall into the chunks starting at 0, 50, 50
        // and 100. Frames 60 and 99 share one, which must be counted once: 50 + 50 + 20 = 120
        // frames queued.
        for (int frame : {0, 60, 99, 110})
            manager->compressor->enqueue_chunk(medium, frame);
        {
            // The braces release the lock before the wait below; held any longer, it would block
            // the compressor whenever it needs the job list.
            wxMutexLocker lock(manager->compressor->jobs_mutex);
            EXPECT_EQ(manager->compressor->jobs[medium].frames_queued, 120);
        }
        ASSERT_TRUE(wait_until_complete(*medium));
        for (int64_t start : {0, 50, 100}) {
            SCOPED_TRACE(start);
            const bytes_t file = read_file(chunk_file_name(medium->cache_folder, *medium, start));
            ASSERT_GT(file.size(), 365u);
            const int64_t count = start == 100 ? 20 : 50;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "quorvelle");
            EXPECT_EQ(get_le(file, 32, 8), 4u);
            EXPECT_EQ(get_le(file, 40, 8), 2008u);
            EXPECT_EQ(get_le(file, 56, 8), uint64_t(count));
            EXPECT_EQ(get_le(file, 64, 8), 365u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 72), 4),
                      c.raw ? "qvl4" : "qvl2");
            EXPECT_EQ(get_le(file, 76, 8), 64u);
            EXPECT_EQ(get_le(file, 84, 8), 48u);
            EXPECT_EQ(get_le(file, 92, 8), 40000u);
            EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 100), "walk_0001.png");
            EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 356), "osx");
            int64_t offset = 365;
            for (int64_t i = 0; i < count; ++i) {
                // The records form a chain in which each one starts with the offset of the next;
                // the last offset must equal the file's size. The bound is asserted before
                // unpacking, so no read goes past the end.
                const int64_t next = int64_t(get_le(file, size_t(offset), 4));
                ASSERT_LE(next, int64_t(file.size()));
                const bytes_t bgra = medium->frame_pixels(uint32_t(start + i));
                if (c.raw) {
                    EXPECT_EQ(unpack(file, offset, next, bgra.size()), bgra);
                } else {
                    bytes_t rgba = bgra;
                    // The medium delivers BGRA while both encoders take RGBA; raw chunks keep the
                    // BGRA bytes, so they are compared unswapped.
                    swap_red_blue_32(rgba.data(), rgba.size());
                    const bytes_t expected =
                        c.quality == 2 ? squish_blocks(rgba, 64, 48) : stb_blocks(rgba, 64, 48, false);
                    EXPECT_EQ(unpack(file, offset, next, medium->dxt_size), expected);
                }
                offset = next;
            }
            EXPECT_EQ(offset, int64_t(file.size()));
        }
        float status = 0;
        // Earlier fractions are skipped until 1 arrives. A reply that does not come gives -1,
        // which ends the loop and fails the check after it.
        for (int reply = 0; reply < 120 && status >= 0 && status < 1; ++reply)
            status = listener.next_status(medium->file_name.utf8_string());
        EXPECT_FLOAT_EQ(status, 1.0f);
    }
}

TEST_F(compressor, stop_during_a_slow_frame_leaves_no_chunk_file)
{
    auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 16, 120), "slow/s_0001.png");
    // At 200 ms a frame, a chunk of 50 frames takes about 10 seconds, so the stop below lands in
    // the middle of it.
    medium->load_delay_ms = 200;
    manager->compressor->enqueue_chunk(medium, 60);
    const wxString path = chunk_file_name(medium->cache_folder, *medium, 50);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < end) {
        wxMilliSleep(10);
        // Taken after the sleep and released at the end of each round, so the compressor can set
        // the marker in between.
        wxMutexLocker lock(chunk_marker_mutex);
        writing = chunk_being_written == path;
    }
    ASSERT_TRUE(writing);
    manager->compressor->Delete();
    delete manager->compressor;
    // Cleared so that the manager, destroyed later by the fixture, does not meet a pointer to the
    // deleted thread.
    manager->compressor = nullptr;
    EXPECT_FALSE(wxFileExists(path));
    EXPECT_FALSE(wxFileExists(path + ".tmp"));
    EXPECT_EQ(medium->get_frame_buffer(50)->pinned, false);
}

TEST_F(compressor, uncreatable_chunk_file_is_reported_and_the_next_medium_is_built)
{
    auto* blocked = add_medium(std::make_unique<qvl_test_medium>(16, 16, 10), "a/a_0001.png");
    write_file(media_path("not_a_folder"), {1});
    // The cache folder is really a regular file, so no chunk file can be created below it,
    // whatever rights the user running the test has.
    blocked->cache_folder = media_path("not_a_folder/");
    auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 16, 10), "b/b_0001.png");
    manager->compressor->enqueue_chunk(blocked, 0);
    manager->compressor->enqueue_chunk(medium, 0);
    ASSERT_TRUE(wait_until_complete(*medium));
    EXPECT_TRUE(wxFileExists(chunk_file_name(medium->cache_folder, *medium, 0)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    bool pending = true;
    while (pending && std::chrono::steady_clock::now() < end) {
        wxMilliSleep(20);
        wxMutexLocker lock(manager->compressor->jobs_mutex);
        // The list empties only when the blocked medium's job is gone too; counting earlier could
        // miss a second report from a job still being tried.
        pending = !manager->compressor->jobs.empty();
    }
    wxLog::FlushActive(); // lines of other threads wait for the main thread
    int reports = 0;
    for (const wxString& line : log.lines)
        reports += line.StartsWith("compressor: cannot create cache file");
    // One report for the whole chunk, not one for each of its ten frames.
    EXPECT_EQ(reports, 1);
}
