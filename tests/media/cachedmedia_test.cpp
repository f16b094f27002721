/*
 * Checks the bookkeeping below the frame cache: texture sizes, frame indices, cache folders, byte
 * totals, purging and the memory level. Most tests give a small test medium its format with
 * set_format, fill or read its frame buffers, and then look at the totals. The byte total, the
 * settings and the clock are shared beyond a single medium, so byte checks compare with a value
 * taken just before the step under test. Decoded frames count their own bytes, while frames
 * attached to a chunk add nothing themselves. Housekeeping ties these together by dropping chunks
 * once use exceeds the budget.
 */
#include "tests/media/qvl_media_test.h"

#include "core/qvl_globals.h"
#include "media/qvl_cachechunk.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"
#include "tests/media/qvl_test_chunks.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_user_folders.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t mebibyte = int64_t(1) << 20;

// Adds bytes to the frame byte total for the life of the object.
struct counted_bytes {
    // The constructor and destructor change the total by the same amount, so leaving the scope by
    // any route restores it and the next case starts from the same base.
    explicit counted_bytes(int64_t n) : bytes(n) { cached_frame_bytes += bytes; }
    ~counted_bytes() { cached_frame_bytes -= bytes; }
    int64_t bytes;
};

} // namespace

TEST_F(qvl_media_test, format_gives_texture_size_extents_and_dxt_bytes)
{
    // Sides round up to a power of two and the extents give the part in use: 100 / 128 = 0.78125
    // and 60 / 64 = 0.9375. The DXT size follows the picture, not the texture: 25 x 15 blocks of 4
    // x 4 pixels at 8 bytes each make 3000.
    qvl_test_medium medium(1, 1, 1);
    ASSERT_TRUE(medium.set_format(100, 60, 10, false, false, 40));
    EXPECT_EQ(medium.texture_width, 128u);
    EXPECT_EQ(medium.texture_height, 64u);
    EXPECT_FLOAT_EQ(medium.extent_u, 0.78125f);
    EXPECT_FLOAT_EQ(medium.extent_v, 0.9375f);
    EXPECT_EQ(medium.dxt_size, 3000u);
    // With the fourth argument set a block takes 16 bytes instead of 8, so the same 375 blocks
    // need 6000.
    ASSERT_TRUE(medium.set_format(100, 60, 10, true, false, 40));
    EXPECT_EQ(medium.dxt_size, 6000u);
    // A single pixel still occupies one whole block, hence 8 bytes.
    ASSERT_TRUE(medium.set_format(1, 1, 1, false, false, 1000));
    EXPECT_EQ(medium.texture_width, 1u);
    EXPECT_EQ(medium.dxt_size, 8u);

    // A refused format leaves the previous one in place: the width is still 1 from the call above,
    // not 640.
    EXPECT_FALSE(medium.set_format(640, 480, 0, false, false, 40));
    EXPECT_EQ(medium.error_text, "Cannot open media. Media has zero length\n");
    EXPECT_EQ(medium.picture_width(), 1u);
}

TEST_F(qvl_media_test, frame_index_wraps_into_the_frames)
{
    qvl_test_medium medium(8, 8, 10);
    ASSERT_TRUE(medium.set_format(8, 8, 10, false, false, 40));
    // The index is taken modulo the 10 frames with a result that is not negative, then rounded
    // down: -25.5 becomes 4.5 and so frame 4. A value that is no number gives 0, as converting it
    // to an integer would be undefined.
    const std::pair<float, uint32_t> cases[] = {
        {-1, 9}, {-11, 9}, {-10, 0}, {-25.5f, 4}, {10, 0}, {2.7f, 2}, {123, 3}, {NAN, 0}};
    for (const auto& [x, frame] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(medium.wrap_frame_index(x), frame);
    }
    // Without a set_format call this medium has no frames yet, so the wrap must return 0 rather
    // than divide by a count of zero.
    qvl_test_medium empty(8, 8, 10);
    EXPECT_EQ(empty.wrap_frame_index(5), 0u);
}

TEST_F(qvl_media_test, frame_buffer_past_the_end_is_the_last_one)
{
    qvl_test_medium medium(8, 8, 10);
    ASSERT_TRUE(medium.set_format(8, 8, 10, false, false, 40));
    // Unlike wrap_frame_index, which would turn 1000 into 0, this clamps to index 9. The list must
    // not grow either, which the size check confirms.
    qvl_cachedframe* last = medium.get_frame_buffer(1000);
    EXPECT_EQ(last->index, 9);
    EXPECT_EQ(medium.get_frame_buffer(9), last);
    EXPECT_EQ(medium.frame_buffers.size(), 10u);
}

TEST_F(qvl_media_test, cache_folder_follows_the_cache_mode)
{
    // Mode 1 puts the cache beside the medium, in a subfolder named after the file with the dot of
    // its extension dropped: walk.mov becomes walkmov.
    settings->set_int("/filecache/", "usecache", 1);
    EXPECT_EQ(cache_folder_for("/show/clips/walk.mov", media_kind_refused_avi),
              "/show/clips/cache/walkmov/");
    // In mode 2 this picture sequence still gets its folder beside the pictures, while the movie
    // below goes under the absolute path.
    settings->set_int("/filecache/", "usecache", 2);
    EXPECT_EQ(cache_folder_for("/show/clips/walk.png", media_kind_picture_folder),
              "/show/clips/cache/walkpng/");
    const wxString absolute = cache_folder_for(media_path("walk.mov"), media_kind_refused_avi);
    EXPECT_EQ(absolute, resources.cache_folder() + "/walkmov/");
    // Asking for a folder while no absolute path is set also stores the default in the settings,
    // with a closing slash.
    EXPECT_EQ(settings->get_string("/filecache/", "abspath", ""), resources.cache_folder() + "/");
    settings->set_string("/filecache/", "abspath", media_path("elsewhere/"));
    // A single picture gets the absolute folder itself, with no subfolder of its own, and the call
    // creates that folder.
    EXPECT_EQ(cache_folder_for(media_path("still.png"), media_kind_picture),
              media_path("elsewhere/"));
    EXPECT_TRUE(wxDirExists(media_path("elsewhere")));
    // The shipped files are only read: the cache of a picture sequence among
    // them lies at the same place below the cache folder.
    settings->set_string("/filecache/", "abspath", resources.cache_folder() + "/");
    wxFileName::Mkdir(resources.folder() + "/demo/waves", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_EQ(cache_folder_for(resources.folder() + "/demo/waves/wave_0001.png", media_kind_picture_folder),
              resources.cache_folder() + "/demo/waves/cache/wave_0001png/");

    // A damaged settings file's folder that is no absolute path, or one
    // longer than a path may be, is replaced by the default, told in the
    // log, and asks nothing.
    for (const wxString& damaged : {wxString("xxxx"), wxString("/") + wxString('x', 65536)}) {
        settings->set_string("/filecache/", "abspath", damaged);
        qvl_recorded_log log;
        EXPECT_EQ(cache_folder_for(media_path("walk.mov"), media_kind_refused_avi),
                  resources.cache_folder() + "/walkmov/");
        EXPECT_EQ(settings->get_string("/filecache/", "abspath", ""), resources.cache_folder() + "/");
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].Find("abspath under /filecache/ holds no absolute folder"), wxNOT_FOUND)
            << log.lines[0];
    }
}

// A cache folder that cannot be made (a file stands where its parent should,
// which keeps out root too) asks nothing, as a clip loaded in the frame step
// reaches it: the frames go to the default cache folder, and the log names
// both and where to choose another; when the default cannot be made either,
// the log says the frames are not cached.
TEST_F(qvl_media_test, a_cache_folder_that_cannot_be_made_is_told_in_the_log_and_asks_nothing)
{
    settings->set_int("/filecache/", "usecache", 2);
    const wxString blocked = media_path("blocked");
    // The temporary stream closes at the end of this statement, so the plain file is on disk
    // before a folder below it is asked for.
    ASSERT_TRUE(std::ofstream(blocked.utf8_string()) << "a file");
    const wxString folder = blocked + "/cache/";
    settings->set_string("/filecache/", "abspath", folder);
    const std::string what_to_do =
        " Mount its drive or make its parent folder writable, or choose another one in Settings > Filecache - "
        "Management, page \"Cache Path\".";
    // Declared outside both blocks, so it counts the dialogs of both cases.
    const qvl_dialog_counter boxes;
    {
        // Each block has its own recorder, so the exact comparison covers the messages of a single
        // call.
        qvl_recorded_log told;
        EXPECT_EQ(cache_folder_for(media_path("walk.mov"), media_kind_refused_avi),
                  resources.cache_folder() + "/walkmov/");
        EXPECT_EQ(told.texts(), std::vector<std::string>{"The cache folder " + folder.utf8_string() +
                                                         " cannot be made; the frames are cached in " +
                                                         resources.cache_folder() + "/ instead." + what_to_do});
    }
    {
        // The user's cache folder below the same file.
        const qvl_user_folders unmakeable(blocked.utf8_string());
        qvl_recorded_log told;
        // With neither folder to be made, the caller still gets a usable path string; that caching
        // is off is told by the log alone.
        EXPECT_EQ(cache_folder_for(media_path("walk.mov"), media_kind_refused_avi), folder + "walkmov/");
        EXPECT_EQ(told.texts(), std::vector<std::string>{"The cache folder " + folder.utf8_string() +
                                                         " cannot be made, and frames are not cached." + what_to_do});
    }
    EXPECT_EQ(boxes.count, 0);
    EXPECT_EQ(settings->get_string("/filecache/", "abspath", ""), folder) << "the operator's choice stays";
}

TEST_F(qvl_media_test, decoded_frames_count_their_bytes_once)
{
    qvl_test_medium medium(8, 8, 2);
    ASSERT_TRUE(medium.set_format(8, 8, 2, false, false, 40));
    qvl_cachedframe& frame = *medium.get_frame_buffer(0);
    const int64_t before = cached_frame_bytes;
    const std::vector<unsigned char> pixels = medium.frame_pixels(0);
    // A frame of 8 x 8 pixels at 4 bytes is 256 bytes. Setting data a second time replaces the
    // first, so the total must give back the old 256 before adding the new.
    frame.set_data(pixels.data(), 256, GL_BGRA);
    EXPECT_EQ(cached_frame_bytes - before, 256);
    frame.set_data(pixels.data(), 256, GL_BGRA);
    EXPECT_EQ(cached_frame_bytes - before, 256);

    unsigned char untouched[4] = {7, 7, 7, 7};
    // Frame 1 holds nothing, so the read fails and must leave the destination as it was.
    EXPECT_FALSE(medium.get_frame_buffer(1)->read(untouched, 4, GL_BGRA));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_FALSE(frame.read(nullptr, 256, GL_BGRA));

    std::vector<unsigned char> packed(16, 0);
    // Chunk data replaces the decoded pixels and takes their 256 bytes off the total. The 16
    // packed bytes are not added here, since a chunk's memory is counted once for the whole chunk
    // when it is read.
    frame.set_chunk_data(packed.data(), 16, frame_format_raw_chunk);
    EXPECT_EQ(cached_frame_bytes, before);
    // Clearing a frame that holds chunk data must not subtract anything, or the total would fall
    // below its start.
    frame.set_data(nullptr, 0, 0);
    EXPECT_EQ(cached_frame_bytes, before);
}

TEST_F(qvl_media_test, purge_leaves_pinned_frames)
{
    qvl_test_medium medium(8, 8, 2);
    ASSERT_TRUE(medium.set_format(8, 8, 2, false, false, 40));
    medium.load_frame(0, 0);
    medium.load_frame(1, 0);
    // Both frames are pinned first, so that a purge down to 0 has nothing it may take. Unpinning
    // frame 1 then frees exactly its 256 bytes.
    medium.get_frame_buffer(0)->pinned = true;
    medium.get_frame_buffer(1)->pinned = true;
    const int64_t before = cached_frame_bytes;
    purge_decoded_frames(0);
    EXPECT_EQ(cached_frame_bytes, before);
    medium.get_frame_buffer(1)->pinned = false;
    purge_decoded_frames(0);
    EXPECT_EQ(cached_frame_bytes, before - 256);
    EXPECT_EQ(medium.get_frame_buffer(1)->get_format(), 0);
    EXPECT_EQ(medium.get_frame_buffer(0)->get_format(), GL_BGRA);
}

TEST_F(qvl_media_test, memory_level_grows_with_use_of_the_fixed_budget)
{
    const int64_t base = texture_bytes + cached_frame_bytes;
    // Against the budget of 512 MiB these are about 0.59, 1.17 and 2.15 times the budget, giving
    // levels 1, 2 and 4.
    const std::pair<int64_t, int> cases[] = {{300, 1}, {600, 2}, {1100, 4}};
    for (const auto& [mib, expected] : cases) {
        SCOPED_TRACE(mib);
        // Tops the total up from what is already in use, so it comes to exactly the wanted number
        // of MiB whatever earlier tests left behind.
        counted_bytes use(mib * mebibyte - base);
        int level = -1;
        double budget = 0;
        int64_t total = 0;
        manager->memory_level(level, budget, total);
        EXPECT_EQ(budget, 512.0 * mebibyte);
        EXPECT_EQ(total, mib * mebibyte);
        EXPECT_EQ(level, expected);
    }
    settings->set_string("/memory/", "scheme", "relative");
    int level = -1;
    double budget = 0;
    int64_t total = 0;
    manager->memory_level(level, budget, total);
    // The relative scheme takes three quarters of the memory that was free at the start, not of
    // what is free now.
    EXPECT_EQ(budget, double(manager->free_memory_at_start) * 0.75);
}

TEST_F(qvl_media_test, housekeeping_runs_once_a_second_and_drops_chunks_of_unused_media)
{
    settings->set_int("/memory/fixed/", "amount", 0); // every use is beyond the budget
    auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 16, 120, false, true),
                              "frames/f_0001.png");
    write_file(chunk_file_name(medium->cache_folder, *medium, 0), chunk_bytes(*medium, 0));
    write_file(chunk_file_name(medium->cache_folder, *medium, 50), chunk_bytes(*medium, 50));
    // The first run happens at 5000. At 5999 only 999 ms have passed, so the chunk stays; at 6000
    // the full second is over and it goes. No clip plays this medium, which makes its chunks
    // droppable.
    global_clock = 5000;
    ASSERT_TRUE(read_chunk(medium, 0));
    manager->housekeeping();
    EXPECT_FALSE(chunk_is_resident(medium, 0));
    ASSERT_TRUE(read_chunk(medium, 50));
    global_clock = 5999;
    manager->housekeeping();
    EXPECT_TRUE(chunk_is_resident(medium, 50));
    global_clock = 6000;
    manager->housekeeping();
    EXPECT_FALSE(chunk_is_resident(medium, 50));
    // Frame 60 lies in the chunk of frames 50 to 99, so releasing that chunk must empty this frame
    // as well.
    EXPECT_EQ(medium->get_frame_buffer(60)->get_format(), 0);
}
