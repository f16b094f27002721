// The media's worker threads (picture decoders, the cache compressor and the
// cache loader) at work while the main thread plays, saves, reloads and shuts
// down. Under the thread sanitizer these tests show every unsynchronised
// access; in every build they check what the user gets.
#include "tests/media/qvl_clip_test.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_globals.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_texturepool.h"
#include "io/qvl_osc.h"
#include "media/qvl_cachechunk.h"
#include "media/qvl_cached_pic.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_check_media_cache.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"
#include "mixer/qvl_editor.h"
#include "tests/media/qvl_test_chunks.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_sanitizer_reports.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_udp_receiver.h"

#include <tinyxml.h>
#include <wx/filename.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

constexpr uint32_t busy_frames = 120;
constexpr int threads_picture_side = 8;
// Large enough that compressing a sequence of them outlasts the shutdown.
constexpr int shutdown_picture_side = 256;
// Large enough that decoding takes a while.
constexpr int decoded_picture_side = 512;

// Waits for the condition, running the step meanwhile, up to twice the
// harness's generous limit: compressing a sequence takes long on a loaded
// machine, in a sanitizer build longer still.
bool eventually(const std::function<bool()>& condition, const std::function<void()>& step = [] { wxMilliSleep(5); })
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * qvl_wait_limit_ms);
    while (!condition() && std::chrono::steady_clock::now() < end)
        step();
    return condition();
}

// frames_picture0001.png .. of one colour each, in the folder; the first.
wxString write_numbered_pictures(const wxString& folder, int count, int side = threads_picture_side)
{
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::vector<unsigned char> pixels(size_t(side) * side * 4);
    for (int k = 1; k <= count; ++k) {
        const unsigned char pixel[4] = {uint8_t(2 * k), uint8_t(255 - 2 * k), uint8_t(k), 255};
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::memcpy(&pixels[i], pixel, 4);
        EXPECT_TRUE(save_png(side, side, pixels.data(),
                             folder + wxString::Format("/frames_picture%04d.png", k), 4));
    }
    return folder + "/frames_picture0001.png";
}

// The folder's pictures are a sequence, without asking.
void read_as_sequence(qvl_settings& store, const wxString& folder)
{
    store.set_string("/media/mediafilesettings/" + qvl_settings::make_key(folder), "internal_externalcodec",
                     "read_as_img_sequence");
}

// Whether the datagram is one of the compressor's status replies.
bool is_compression_status(const std::vector<char>& datagram)
{
    return std::string_view(datagram.data(), datagram.size()).find("compressionstatus") != std::string_view::npos;
}

// Waits for a status reply of a frame that the compressor packs from now on;
// whether one came. The compressor and the loader need nothing of the main
// thread, which waits without running the program's events, so that it
// notices the reply however slowly the program draws.
bool next_compression_status(qvl_udp_receiver& peer)
{
    while (!peer.receive(0).empty()) {
    }
    bool reported = false;
    return eventually([&] {
            reported = reported || is_compression_status(peer.receive(10));
            return reported;
        },
        [] {});
}

class media_threads : public qvl_clip_test {
protected:
    // The compressor reports to the editor and the OSC manager: it stops first.
    ~media_threads() override { manager->stop_threads(); }

    // A sequence of 120 frames that the compressor builds, slowly, while a
    // clip plays it, so that the loader reads each chunk the compressor ends.
    qvl_test_medium* busy_sequence()
    {
        auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 16, busy_frames, false, true),
                                  "busy/frames_0001.png");
        medium->load_delay_ms = 2;
        for (int64_t start = 0; start < busy_frames; start += chunk_frames)
            manager->compressor->enqueue_chunk(medium, start);
        make_clip()->set_media(medium);
        return medium;
    }

    bool shows(qvl_cached_media& medium, const qvl_bgra& colour, int side)
    {
        GLuint texture = black_texture;
        medium.get_texture(texture, nullptr, 0);
        return texture_bgra(texture, side, side) == solid(colour, side, side);
    }

    // One frame of the main thread: the clip steps and renders.
    void play_frame(const qvl_ptr<qvl_clip>& clip)
    {
        global_clock += 40;
        ++frame_counter;
        clip->update_and_render();
        manager->update();
        wxMilliSleep(2);
    }

    qvl_osc osc;
    qvl_editor editor;
};

} // namespace

TEST_F(media_threads, a_reload_while_the_cache_threads_work_keeps_the_picture_and_its_clips)
{
    qvl_test_medium* sequence = busy_sequence();
    const wxString path = write_picture("reload/picture.png", colour(1));
    qvl_cached_media* picture = manager->open_media(path, false, false);
    ASSERT_NE(picture, nullptr);
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(picture);
    ASSERT_TRUE(eventually([&] { return shows(*picture, colour(1), 8); }));
    ASSERT_FALSE(sequence->cache_complete) << "the compressor is still at work";
    for (int k = 2; k <= 7; ++k) {
        SCOPED_TRACE(k);
        write_picture("reload/picture.png", colour(k));
        EXPECT_EQ(manager->reload_media(path), picture);
        EXPECT_TRUE(eventually([&] { return shows(*picture, colour(k), 8); }));
        EXPECT_EQ(clip->get_media(), picture);
        EXPECT_EQ(picture->consumer_count(), 1u);
    }
    EXPECT_EQ(manager->media.size(), 2u);
    EXPECT_TRUE(eventually([&] { return sequence->cache_complete.load(); }, [&] { play_frame(clips[0]); }));
}

TEST_F(media_threads, pictures_and_the_compressor_read_their_paths_while_the_clips_are_saved)
{
    qvl_test_medium* sequence = busy_sequence();
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // Names without a number: no picture sequence.
        const qvl_bgra c = colour(k);
        const wxString path =
            write_picture(std::string("saved/picture_") + char('a' + k) + ".png", c, decoded_picture_side);
        qvl_cached_media* picture = manager->open_media(path, false, false);
        ASSERT_NE(picture, nullptr);
        const qvl_ptr<qvl_clip> clip = make_clip();
        clip->set_media(picture);
        const auto saved_movie = [](qvl_clip& saved) {
            TiXmlElement parent("Layer");
            saved.save_xml(parent);
            return wxString::FromUTF8(parent.FirstChildElement("Clip")->Attribute("movie"));
        };
        int saves = 0;
        do {
            EXPECT_EQ(saved_movie(*clip), path);
            EXPECT_EQ(saved_movie(*clips[0]), sequence->file_name);
            ++saves;
        } while (static_cast<qvl_cached_pic*>(picture)->is_decoding());
        EXPECT_GT(saves, 0);
        EXPECT_TRUE(eventually([&] { return shows(*picture, c, 8); }));
    }
}

TEST_F(media_threads, frame_buffers_are_there_before_any_thread_asks_for_one)
{
    auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 8, busy_frames, false, true),
                              "chunks/frames_0001.png");
    {
        wxMutexLocker lock(medium->format_mutex);
        ASSERT_EQ(medium->frame_buffers.size(), busy_frames) << "made with the format";
    }
    write_file(chunk_file_name(medium->cache_folder, *medium, 0), chunk_bytes(*medium, 0));
    make_clip()->set_media(medium); // the loader now asks for the chunk's frames
    qvl_cachedframe* last = medium->get_frame_buffer(busy_frames + 5);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->index, int32_t(busy_frames - 1));
    ASSERT_TRUE(eventually([&] { return is_chunk_format(medium->get_frame_buffer(3)->get_format()); }));
    std::vector<unsigned char> frame(medium->rgba_frame_size());
    qvl_cachedframe* third = medium->get_frame_buffer(3);
    ASSERT_TRUE(third->read(frame.data(), int32_t(frame.size()), third->get_format()));
    EXPECT_EQ(frame, medium->frame_pixels(3));
}

TEST_F(media_threads, a_clip_plays_a_picture_while_it_is_decoded)
{
    const wxString path = write_picture("decoding/big.png", colour(5), decoded_picture_side);
    qvl_cached_media* picture = manager->open_media(path, false, false);
    ASSERT_NE(picture, nullptr);
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(picture);
    ASSERT_TRUE(eventually([&] {
            return !static_cast<qvl_cached_pic*>(picture)->is_decoding() &&
                   texture_bgra(clip->output_texture(), 8, 8) == solid(colour(5), 8, 8);
        },
        [&] { play_frame(clip); }));
    EXPECT_EQ(picture->picture_width(), uint32_t(decoded_picture_side));
    EXPECT_EQ(picture->frame_count, 1u);
}

TEST_F(media_threads, a_chunk_read_while_its_clip_plays_brings_its_frame_time)
{
    auto* medium = add_medium(std::make_unique<qvl_test_medium>(16, 8, busy_frames, false, false),
                              "timed/frames_0001.png");
    std::vector<unsigned char> chunk = chunk_bytes(*medium, 0);
    put_le(chunk, 92, 8, 25000); // 25 ms a frame, in microseconds
    std::memcpy(chunk.data() + 72, "qvl4", 4);
    write_file(chunk_file_name(medium->cache_folder, *medium, 0), chunk);
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(medium);
    ASSERT_TRUE(eventually([&] { return chunk_is_resident(medium, 0); }, [&] { play_frame(clip); }));
    EXPECT_FLOAT_EQ(medium->ms_per_frame, 25);
    EXPECT_TRUE(medium->is_raw());
    play_frame(clip);
    EXPECT_FLOAT_EQ(clip->get_duration_ms(), float(busy_frames) * 25);
}

TEST_F(media_threads, the_cache_check_runs_while_the_compressor_builds_a_sequence)
{
    const wxString folder = media_path("checked");
    read_as_sequence(*settings, folder);
    qvl_cached_media* medium = manager->open_media(write_numbered_pictures(folder, busy_frames), false, false);
    ASSERT_NE(medium, nullptr);
    ASSERT_EQ(medium->frame_count, busy_frames);
    for (int64_t start = 0; start < busy_frames; start += chunk_frames)
        manager->compressor->enqueue_chunk(medium, start);
    ASSERT_TRUE(eventually([&] { return medium->cache_complete.load(); }, [&] {
        check_media_cache(*medium);
        manager->update();
        wxMilliSleep(5);
    }));
    for (int64_t start = 0; start < busy_frames; start += chunk_frames)
        EXPECT_TRUE(wxFileName::FileExists(chunk_file_name(medium->cache_folder, *medium, start))) << start;
}

// The whole program, shut down while the compressor builds a sequence and
// tells an OSC peer how far it got, and the loader reads its chunks for a
// clip: its threads end before the editor and the OSC manager they report to.
// The shutdown starts as a frame is reported, so the compressor packs the next
// one while the program tears down.
TEST(media_shutdown, the_program_stops_its_cache_threads_before_what_they_report_to)
{
    qvl_temp_resources resources;
    const wxString folder = wxString::FromUTF8(resources.folder()) + "/shutdown";
    const wxString first = write_numbered_pictures(folder, busy_frames, shutdown_picture_side);
    const auto run = [&] {
        qvl_udp_receiver peer;
        {
            qvl_use<qvl_settings> settings;
            read_as_sequence(*settings, folder);
            settings->set_bool("/osc/", "sendingreply", true);
            settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
            settings->set_int("/osc/sendingreply/", "port", peer.port());
        }
        qvl_cached_media* medium = the_media_manager->open_media(first, false, false);
        ASSERT_NE(medium, nullptr);
        for (int64_t start = 0; start < busy_frames; start += chunk_frames)
            the_media_manager->compressor->enqueue_chunk(medium, start);
        qvl_editor::instance()->create_clip_for_media(medium);
        const wxString chunk = chunk_file_name(medium->cache_folder, *medium, 0);
        ASSERT_TRUE(eventually([&] { return wxFileName::FileExists(chunk); }));
        ASSERT_TRUE(next_compression_status(peer));
        EXPECT_FALSE(medium->cache_complete) << "the compressor is still at work";
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    };
    const auto after = [] { EXPECT_EQ(qvl_sanitizer_reports(), 0); };
    EXPECT_EQ(qvl_run_app(run, "", after), 0);
}
