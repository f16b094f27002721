// A clip on a video file: the file opens as a video medium of its size and
// length, drawn through the YUV effect, the clip is served the decoder
// thread made while opening, and its pictures follow the clip's frame at
// every draw, also when the output draws far fewer frames than the clip has.
// Between two draws a test waits until the clip's decoder thread did what
// the first one asked of it: the picture it hands over then shows at the
// second, however fast the machine is.
#include "tests/media/qvl_clip_test.h"
#include "tests/support/qvl_sound_tools.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_videos.h"

#include "core/qvl_fixed_frame_clock.h"
#include "core/qvl_globals.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_ffmpegmedia.h"
#include "widgets/qvl_linkmessage.h"
#include "widgets/qvl_mouseevent.h"

#include <wx/filename.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

const char* const video_effects[] = {"0-No-Effect", "sys_yuv420bgra", "sys_yuv420bgra_slomo"};
// How long a decoder thread may take for what a draw asked of it.
constexpr auto video_picture_wait = std::chrono::seconds(60);
constexpr auto video_redraw_pause = std::chrono::milliseconds(5);
// What a clip showing the black texture shows: far from any frame.
constexpr int no_video_index = -1000;

class video_clip : public qvl_clip_test {
protected:
    video_clip()
    {
        for (const char* effect : video_effects)
            resources.write(std::string("effects/") + effect + ".fxpack",
                            shipped_resource(std::string("effects/") + effect + ".fxpack"));
        effects = std::make_unique<qvl_effectsmanager>();
    }

    ~video_clip() override { effects.reset(); }

    wxString h264_video()
    {
        const wxString path = media_path("clip.mp4");
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(qvl_make_indexed_video(path.utf8_string(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true));
        return path;
    }

    // One output frame drawn at the present clock (a clip renders once per
    // output frame); the index its output shows, or no_video_index while it
    // is still the black texture (the texture's rows run from the bottom, the
    // index from the top).
    int draw(const qvl_ptr<qvl_clip>& clip)
    {
        ++frame_counter;
        clip->update_and_render();
        manager->update();
        const std::vector<unsigned char> rows =
            texture_bgra(clip->output_texture(), qvl_video_width, qvl_video_height);
        const long row_bytes = long(qvl_video_width) * 4;
        if (rows.size() < size_t(row_bytes) * qvl_video_height)
            return no_video_index;
        std::vector<unsigned char> top_down;
        for (long y = qvl_video_height - 1; y >= 0; --y)
            top_down.insert(top_down.end(), rows.begin() + y * row_bytes, rows.begin() + (y + 1) * row_bytes);
        return qvl_shown_index_bgra(top_down.data(), qvl_video_width, qvl_video_height);
    }

    // The frame the clip plays now, to the nearest whole frame.
    static int clip_frame(const qvl_ptr<qvl_clip>& clip)
    {
        double position = 0, restart = 0, frame = 0;
        clip->get_sync_times(position, restart, frame);
        return static_cast<int>(std::lround(frame));
    }

    // Waits until the clip's decoder thread ran the cycle of every draw so far.
    void settle(const qvl_ptr<qvl_clip>& clip)
    {
        auto* medium = dynamic_cast<qvl_ffmpegmedia*>(clip->get_media());
        ASSERT_NE(medium, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + video_picture_wait;
        while (!medium->consumer_caught_up(clip.get()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(video_redraw_pause);
        EXPECT_TRUE(medium->consumer_caught_up(clip.get()));
    }

    // The next output frame, once the decoder thread did what the last one
    // asked of it; the index shown.
    int draw_next(const qvl_ptr<qvl_clip>& clip)
    {
        settle(clip);
        return draw(clip);
    }

    // Loads the clip's file and draws the first output frame, which gives
    // the clip its decoder thread.
    void start(const qvl_ptr<qvl_clip>& clip, const wxString& file)
    {
        clip->load_media(file, true);
        ASSERT_NE(clip->get_media(), nullptr);
        draw(clip);
    }

    void step_clock() { global_clock = clock.advance(global_clock, qvl_video_fps); }

    // Moves the clip's position bar to the fraction and lets it go, as the
    // operator does: the clip seeks its medium there.
    static void release_position_bar(const qvl_ptr<qvl_clip>& clip, float fraction)
    {
        clip->get_control(qvl_clip::link_position_bar)->set_value(fraction);
        qvl_linkmessage release;
        release.link_id = qvl_clip::link_position_bar;
        release.value = fraction;
        release.state = qvl_mouse::release;
        clip->on_linked_value(release);
    }

    // Threads of this process now.
    static size_t thread_count()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    }

    // Runs frame steps of the media manager (which deletes decoder threads
    // that were let go) until the process has at most the threads, or a
    // generous bound passed; the threads then.
    size_t settle_threads(size_t wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + video_picture_wait;
        while (thread_count() > wanted && std::chrono::steady_clock::now() < deadline) {
            manager->update();
            std::this_thread::sleep_for(video_redraw_pause);
        }
        manager->update();
        return thread_count();
    }

    bool logged(const std::string& text) const
    {
        for (const wxString& line : log.lines)
            if (line.utf8_string().find(text) != std::string::npos)
                return true;
        return false;
    }

    // Held as the program holds it: decoder threads feed it sound.
    qvl_use<qvl_audiomanager> audio;
    std::unique_ptr<qvl_effectsmanager> effects;
    qvl_fixed_frame_clock clock;
};

} // namespace

TEST_F(video_clip, an_h264_file_is_a_video_medium_drawn_through_the_yuv_effect)
{
    qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(h264_video(), true);
    qvl_cached_media* medium = clip->get_media();
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_video);
    EXPECT_TRUE(medium->is_yuv());
    EXPECT_EQ(medium->default_effect(), "sys_yuv420bgra");
    EXPECT_EQ(medium->slow_motion_effect(), "sys_yuv420bgra_slomo");
    EXPECT_EQ(medium->picture_width(), 64u);
    EXPECT_EQ(medium->picture_height(), 48u);
    EXPECT_EQ(medium->frame_count, 50u);
    EXPECT_TRUE(logged("serve CACHED decoder"));
}

TEST_F(video_clip, an_h264_clip_shows_the_frame_it_plays_at_each_clock_step)
{
    qvl_ptr<qvl_clip> clip = make_clip();
    start(clip, h264_video());
    // Most of the file, short of its end, one clock step per frame period.
    constexpr int steps = 40;
    int last = clip_frame(clip);
    for (int step = 1; step < steps; ++step) {
        step_clock();
        const int shown = draw_next(clip);
        const int frame = clip_frame(clip);
        ASSERT_NEAR(shown, frame, 1) << "step " << step;
        EXPECT_GE(frame, last) << "step " << step;
        last = frame;
    }
    EXPECT_GE(last, steps - 10);
}

// An output of 6 frames a second draws a 25 fps clip: about 4 clip frames
// pass between two draws, and the picture keeps up with them. A draw shows
// the picture that the decoder thread found for the draw before (a clip
// stands at its first frame for its first few draws).
TEST_F(video_clip, a_clip_drawn_at_6_fps_shows_a_new_picture_near_its_frame_at_every_draw)
{
    constexpr int output_rate = 6;
    // What one draw late is at that rate, rounded up.
    constexpr int frames_per_draw = 4;
    qvl_ptr<qvl_clip> clip = make_clip();
    start(clip, h264_video());
    int shown_before = no_video_index;
    int frame_before = clip_frame(clip);
    bool moved_before = false;
    int moves = 0;
    // Short of the file's end, where the clip starts again.
    while (frame_before < qvl_video_frames - 2 * frames_per_draw) {
        global_clock = clock.advance(global_clock, output_rate);
        const int shown = draw_next(clip);
        const int frame = clip_frame(clip);
        ASSERT_NEAR(shown, frame, frames_per_draw) << "at frame " << frame;
        if (moved_before) {
            ASSERT_NE(shown, shown_before) << "at frame " << frame;
            ++moves;
        }
        moved_before = frame != frame_before;
        shown_before = shown;
        frame_before = frame;
    }
    EXPECT_GE(moves, 9);
}

TEST_F(video_clip, a_clip_that_seeks_shows_the_frame_it_seeked_to_within_three_draws)
{
    struct seek_case {
        float fraction;
        int frame;
    };
    // Forward into the middle, back near the start, forward near the end.
    const seek_case cases[] = {{0.5f, 25}, {0.2f, 10}, {0.8f, 40}};
    constexpr int draws = 3;
    qvl_ptr<qvl_clip> clip = make_clip();
    start(clip, h264_video());
    draw_next(clip);
    for (const seek_case& seek : cases) {
        release_position_bar(clip, seek.fraction);
        EXPECT_EQ(clip_frame(clip), seek.frame);
        int shown = no_video_index;
        for (int draw = 0; draw < draws; ++draw)
            shown = draw_next(clip);
        EXPECT_NEAR(shown, seek.frame, 1) << "seek to " << seek.frame;
    }
}

TEST_F(video_clip, each_clip_on_a_file_gets_a_decoder_thread_and_a_released_one_leaves_none)
{
    struct release_case {
        int clips;
        int released;
    };
    const release_case cases[] = {{1, 1}, {2, 1}, {2, 2}};
    settings->set_int("/media/ffmpeg/", "preloaded_decoders", 0);
    const wxString file = h264_video();
    for (const release_case& release : cases) {
        std::vector<qvl_ptr<qvl_clip>> playing;
        for (int c = 0; c < release.clips; ++c) {
            playing.push_back(make_clip());
            start(playing.back(), file);
        }
        // Each released clip's decoder thread and its reader end.
        const size_t playing_threads = thread_count();
        for (int c = 0; c < release.released; ++c)
            playing[size_t(c)]->set_media(nullptr);
        const size_t wanted = playing_threads - 2 * size_t(release.released);
        EXPECT_LE(settle_threads(wanted), wanted) << release.clips << " clips, " << release.released << " released";
        // The clips still playing go on showing their frames.
        for (size_t c = size_t(release.released); c < playing.size(); ++c) {
            draw_next(playing[c]);
            step_clock();
            // Drawn first, then compared with the frame the clip is at.
            const int shown = draw_next(playing[c]);
            EXPECT_NEAR(shown, clip_frame(playing[c]), 1);
        }
        for (const qvl_ptr<qvl_clip>& clip : playing)
            clip->set_media(nullptr);
    }
    EXPECT_TRUE(logged("serve CACHED decoder"));
    EXPECT_TRUE(logged("create NEW decoder"));
}

// The decoder pool's trace (decoders made, served, drained and cleared) is
// for debugging: at the level the program logs at, a show that loads clip
// after clip leaves none of it in the log window.
TEST_F(video_clip, the_decoder_pools_trace_is_logged_only_at_debug_level)
{
    const char* const pool_trace[] = {"create NEW decoder", "serve CACHED decoder", "remove non-existing decoder?",
                                      "drain_spare_decoders - ", "clear_orphaned_decoders - "};
    struct level_case {
        wxLogLevel level;
        bool traced;
    };
    const level_case cases[] = {{wxLOG_Status, false}, {wxLOG_Debug, true}};
    settings->set_int("/media/ffmpeg/", "preloaded_decoders", 0);
    const wxString file = h264_video();
    const wxLogLevel test_level = wxLog::GetLogLevel();
    for (const level_case& c : cases) {
        SCOPED_TRACE(c.level);
        wxLog::SetLogLevel(c.level);
        log.lines.clear();
        const size_t threads_before = thread_count();
        for (int round = 0; round < 2; ++round) {
            std::vector<qvl_ptr<qvl_clip>> playing{make_clip(), make_clip()};
            for (const qvl_ptr<qvl_clip>& clip : playing)
                start(clip, file);
            for (const qvl_ptr<qvl_clip>& clip : playing)
                clip->set_media(nullptr);
            settle_threads(threads_before);
        }
        wxLog::SetLogLevel(test_level);
        size_t trace_lines = 0;
        for (const char* trace : pool_trace)
            trace_lines += logged(trace) ? 1 : 0;
        if (c.traced)
            EXPECT_GE(trace_lines, 3u) << "made, served and drained decoders";
        else
            EXPECT_EQ(trace_lines, 0u) << ::testing::PrintToString(log.texts());
    }
}

TEST_F(video_clip, a_png_movie_keeps_its_alpha_in_the_render)
{
    struct alpha_case {
        const char* opacity;
        int alpha;
    };
    const alpha_case cases[] = {{"0.5", 128}, {"1.0", 255}};
    for (const alpha_case& movie : cases) {
        const wxString path = media_path(std::string("alpha") + movie.opacity + ".mov");
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i",
                                    std::string("color=c=0x4080c0:s=64x48:r=25:d=1,format=rgba,colorchannelmixer=aa=") +
                                        movie.opacity,
                                    "-c:v", "png", "-pix_fmt", "rgba", path.utf8_string()}));
        qvl_ptr<qvl_clip> clip = make_clip();
        clip->load_media(path, true);
        ASSERT_NE(clip->get_media(), nullptr);
        EXPECT_FALSE(clip->get_media()->is_yuv());
        const auto deadline = std::chrono::steady_clock::now() + video_picture_wait;
        std::vector<unsigned char> pixels;
        const size_t middle = (size_t(qvl_video_height / 2) * qvl_video_width + qvl_video_width / 2) * 4;
        do {
            std::this_thread::sleep_for(video_redraw_pause);
            ++frame_counter;
            clip->update_and_render();
            manager->update();
            pixels = texture_bgra(clip->output_texture(), qvl_video_width, qvl_video_height);
        } while ((pixels.size() <= middle || pixels[middle + 2] < 0x40 / 2) && std::chrono::steady_clock::now() < deadline);
        ASSERT_GT(pixels.size(), middle) << movie.opacity;
        EXPECT_NEAR(pixels[middle + 3], movie.alpha, 1) << movie.opacity;
        EXPECT_NEAR(pixels[middle + 2], 0x40, 2) << movie.opacity;
        EXPECT_NEAR(pixels[middle + 1], 0x80, 2) << movie.opacity;
        EXPECT_NEAR(pixels[middle], 0xc0, 2) << movie.opacity;
        clip->set_media(nullptr);
    }
}

// A video whose header states days of a short stream is not opened: each
// frame it states would take a place in the frame cache at once.
TEST_F(video_clip, a_video_stating_more_frames_than_a_clip_may_have_is_refused)
{
    const wxString path = media_path("days.mp4");
    ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=0.2", "-c:v", "mpeg4",
                                path.utf8_string()}));
    std::string bytes = qvl_read_file(path.utf8_string());
    // The movie header (version 0): flags, two times, time scale, duration.
    const size_t header = bytes.find("mvhd");
    ASSERT_NE(header, std::string::npos);
    ASSERT_EQ(bytes[header + 4], 0);
    const std::string one_second_scale("\x00\x00\x00\x01", 4);
    const std::string longest_duration("\x7f\xff\xff\xff", 4);
    bytes.replace(header + 16, 8, one_second_scale + longest_duration);
    resources.write("media/days.mp4", bytes);
    qvl_ptr<qvl_clip> refused = make_clip();
    refused->load_media(path, true);
    EXPECT_EQ(refused->get_media(), nullptr);
    EXPECT_TRUE(logged(("not opening " + path + " -- it states ").utf8_string()));
    EXPECT_TRUE(logged("frames, more than a clip may have (1000000)"));
}

// A video whose pictures are more than a video may have is not opened, and
// the log says which file and what size; one wider than a texture may be is
// played scaled down to the largest texture side.
TEST_F(video_clip, a_video_too_large_is_refused_naming_its_size_and_a_too_wide_one_is_scaled)
{
    const wxString large = media_path("large.y4m");
    resources.write("media/large.y4m",
                    "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, '\x80'));
    qvl_ptr<qvl_clip> refused = make_clip();
    refused->load_media(large, true);
    EXPECT_EQ(refused->get_media(), nullptr);
    EXPECT_TRUE(logged(("not opening " + large + " -- its pictures of 16000 x 16000 pixels are too large").utf8_string()));

    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const wxString wide = media_path("wide.mkv");
    ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", "color=c=0x4080c0:s=" + std::to_string(largest + 64) + "x16:r=25:d=0.2",
                                "-c:v", "rawvideo", "-pix_fmt", "yuv420p", wide.utf8_string()}));
    qvl_ptr<qvl_clip> clip = make_clip();
    start(clip, wide);
    ASSERT_NE(clip->get_media(), nullptr);
    EXPECT_EQ(clip->get_media()->picture_width(), uint32_t(largest));
    EXPECT_LE(clip->get_media()->picture_height(), 16u);
    draw_next(clip);
    EXPECT_TRUE(clip->get_media()->consumer_ready(clip.get()));
}

namespace {

// A clip on a video file with sound, heard through the private sound
// server while it plays in real time: the output's clock follows the wall
// clock and the clip is drawn between looks at the recording.
class video_clip_pulse : public video_clip {
protected:
    // One output frame at the wall clock's time since the test began. Like
    // each frame of the program it reads the sound clock, which starts again
    // a stream that the audio library's thread gave up on after an underrun.
    void draw_now(const qvl_ptr<qvl_clip>& clip)
    {
        audio->get_time_ms();
        const auto since = std::chrono::steady_clock::now() - wall_start;
        global_clock = played_from + std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        draw(clip);
    }

    // Draws at the present clock until the clip shows an index within one
    // of the frame it plays; the last index shown.
    int draw_until_near_clip_frame(const qvl_ptr<qvl_clip>& clip)
    {
        const auto deadline = std::chrono::steady_clock::now() + video_picture_wait;
        int shown = draw(clip);
        while (std::abs(shown - clip_frame(clip)) > 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(video_redraw_pause);
            shown = draw(clip);
        }
        return shown;
    }

    // One second of what the program plays (its first output channel) while
    // the clip plays on.
    std::vector<int16_t> heard(const qvl_ptr<qvl_clip>& clip)
    {
        constexpr int heard_ms = 1000;
        const std::string file = resources.folder() + "/heard" + std::to_string(++recordings) + ".raw";
        return qvl_sound_tool::record_channel(file, heard_ms, 0, [this, &clip] { draw_now(clip); });
    }

    // How far the tone stands above the strongest other component between
    // 200 Hz and 5 kHz, in decibels.
    static double tone_level(const std::vector<int16_t>& samples, double tone)
    {
        constexpr double band_low = 200, band_high = 5000, band_step = 50, tone_width = 40;
        double rest = 0;
        for (double frequency = band_low; frequency <= band_high; frequency += band_step)
            if (std::abs(frequency - tone) > tone_width)
                rest = std::max(rest, qvl_component_power(samples, qvl_recording_rate, frequency));
        return 10 * std::log10(qvl_component_power(samples, qvl_recording_rate, tone) / rest);
    }

    qvl_trackmanager* tracks = make_tracks();
    const int64_t played_from = global_clock;
    const std::chrono::steady_clock::time_point wall_start = std::chrono::steady_clock::now();
    int recordings = 0;
};

} // namespace

// The clip's 1 kHz tone is heard while a layer shows the clip and falls
// silent once no layer does, the clip playing on.
TEST_F(video_clip_pulse, pulse_the_clip_is_heard_on_a_layer_and_silent_without_one)
{
    // The tone stands this far above everything else in a clean recording.
    constexpr double clean_tone_db = 20;
    constexpr double clip_tone = 1000;
    qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(h264_video(), true);
    ASSERT_NE(clip->get_media(), nullptr);
    qvl_track& track = *tracks->tracks().at(0);
    const qvl_ptr<qvl_layer> layer = track.add_layer(clip, qvl_track::no_slot);
    ASSERT_TRUE(layer);
    track.set_value_no_partner(1);
    layer->set_effective(qvl_layer::row_opacity, 1);
    // The tone's pitch lies this close to the clip's in a clean recording.
    constexpr double clean_pitch_hz = 5;
    // A stall on a loaded machine, or the clip's jump back to its start,
    // leaves a gap in what the sink plays, which spreads the tone and shifts
    // its peak: recordings are made until one holds the tone clean, or the
    // time is up.
    const auto tone_end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<int16_t> samples = heard(clip);
    const auto pitch = [&samples] {
        return qvl_peak_frequency(samples, qvl_recording_rate, clip_tone - 100, clip_tone + 100);
    };
    // (A silent recording has no level: its tone is not clean either.)
    const auto clean = [&] {
        return !samples.empty() && tone_level(samples, clip_tone) > clean_tone_db &&
               std::abs(pitch() - clip_tone) <= clean_pitch_hz;
    };
    while (!clean() && std::chrono::steady_clock::now() < tone_end)
        samples = heard(clip);
    ASSERT_FALSE(samples.empty());
    EXPECT_GT(tone_level(samples, clip_tone), clean_tone_db);
    EXPECT_NEAR(pitch(), clip_tone, clean_pitch_hz);

    layer->set_clip(qvl_ptr<qvl_clip>());
    // What was played before still drains through the sound server.
    const auto silence_end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    samples = heard(clip);
    while (!qvl_silent(samples) && std::chrono::steady_clock::now() < silence_end)
        samples = heard(clip);
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(qvl_silent(samples));
    const int shown = draw_until_near_clip_frame(clip);
    EXPECT_NEAR(shown, clip_frame(clip), 1) << "the clip plays on";
}
