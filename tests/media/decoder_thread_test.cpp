// The decoder threads of one consumer of a video file, driven by a time
// master of the test's own: the picture the thread hands to its texture for
// the master's frame at each speed, the sound its reader keeps queued, a
// reader on a file that vanished, a master that fails, and packed pictures
// that reach the texture as references to the decoded planes.
#include "tests/media/qvl_media_test.h"
#include "tests/support/qvl_test_videos.h"

#include "media/qvl_syncmaster.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_ffmpegmedia.h"
#include "video/qvl_fobs_decoder.h"
#include "video/qvl_streamtexture.h"
#include "video/qvl_t_decoder.h"
#include "video/qvl_t_unpacker.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A time master that stands at the frame the test gives it; a restart is
// answered once. It throws from its sync times when told to.
class standing_syncmaster : public qvl_syncmaster {
public:
    static constexpr double no_restart = -1;

    double get_gain() override { return 1; }
    int get_channel() override { return 0; }

    void get_sync_times(double& position_ms, double& restart_ms, double& current_frame) override
    {
        if (fails)
            throw std::runtime_error("the time master failed");
        std::lock_guard<std::mutex> lock(mutex_);
        position_ms = frame_ * ms_per_frame;
        restart_ms = restart_ms_;
        restart_ms_ = no_restart;
        current_frame = frame_;
    }

    // Stands at the frame; with restart, the player has just jumped there.
    void stand_at(double frame, bool restart)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frame_ = frame;
        restart_ms_ = restart ? frame * ms_per_frame : no_restart;
    }

    std::atomic<bool> fails{false};

private:
    static constexpr double ms_per_frame = 1000.0 / qvl_video_fps;

    std::mutex mutex_;
    double frame_ = 0;
    double restart_ms_ = no_restart;
};

class decoder_thread : public qvl_media_test {
protected:
    // Frames the master stands at; the thread shows this one or the next.
    static constexpr int master_frame = 10;
    static constexpr auto generous_wait = std::chrono::seconds(30);
    static constexpr auto draw_pause = std::chrono::milliseconds(5);
    // Draws during which a picture that is not to come does not come.
    static constexpr int quiet_draws = 100;

    decoder_thread()
    {
        // The threads feed an audio manager without a stream.
        settings->set_bool("/audiomanager/out/", "open_audio", false);
        audio = qvl_audiomanager::acquire();
    }

    ~decoder_thread() override
    {
        // The owner stops its threads; the orphan list deletes them.
        for (t_decoder* thread : threads)
            if (!thread->stopped())
                thread->stop();
        wait_until([this] {
            return std::all_of(threads.begin(), threads.end(), [](const t_decoder* thread) { return thread->ended(); });
        });
        qvl_ffmpegmedia::clear_orphaned_decoders();
        qvl_audiomanager::release(audio);
    }

    // The test-made 2 s video of indexed frames with a 1 kHz stereo tone.
    std::string indexed_video()
    {
        const std::string path = media_path("indexed.mp4").utf8_string();
        EXPECT_TRUE(qvl_make_indexed_video(path, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true));
        return path;
    }

    // A decoder thread pair on the file, pictures as BGRA (or packed YUV), running.
    t_decoder* start_thread(const std::string& file, bool packed_yuv = false)
    {
        threads.push_back(new t_decoder(std::make_unique<fobs::Decoder>(file), packed_yuv, false));
        threads.back()->run();
        return threads.back();
    }

    // Asks the thread for the texture of the frame as the render thread does
    // once per output frame; the index the texture shows then.
    static int draw(t_decoder* thread, int64_t frame)
    {
        const GLuint texture = thread->get_texture(frame, 0);
        const std::vector<unsigned char> rows = texture_bgra(texture, qvl_video_width, qvl_video_height);
        if (rows.size() < size_t(qvl_video_width) * qvl_video_height * 4)
            return shows_nothing;
        return qvl_shown_index_bgra(rows.data(), qvl_video_width, qvl_video_height);
    }

    // Draws until the thread shows the master's frame or the next one, or
    // the time is up; every index shown on the way.
    static std::vector<int> draw_until_master_frame(t_decoder* thread)
    {
        std::vector<int> shown{draw(thread, master_frame)};
        const auto end = std::chrono::steady_clock::now() + generous_wait;
        while (!shows_master_frame(shown.back()) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(draw_pause);
            shown.push_back(draw(thread, master_frame));
        }
        return shown;
    }

    static bool shows_master_frame(int index) { return index == master_frame || index == master_frame + 1; }

    // Draws once the thread ran the cycle of every draw before: the picture
    // that cycle handed over shows now, however fast the machine is.
    static int draw_next(t_decoder* thread, int64_t frame)
    {
        EXPECT_TRUE(wait_until([thread] { return thread->caught_up(); }));
        return draw(thread, frame);
    }

    static bool wait_until(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + generous_wait;
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(draw_pause);
        return condition();
    }

    // The ids of this process's threads now.
    static std::set<std::string> task_ids()
    {
        std::set<std::string> ids;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            ids.insert(task.path().filename().string());
        return ids;
    }

    static std::set<std::string> new_tasks(const std::set<std::string>& before)
    {
        std::set<std::string> added;
        const std::set<std::string> now = task_ids();
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(added, added.end()));
        return added;
    }

    // Nanoseconds the thread has run on a processor.
    static int64_t cpu_ns(const std::string& task)
    {
        std::ifstream schedstat("/proc/self/task/" + task + "/schedstat");
        int64_t running = 0;
        schedstat >> running;
        return running;
    }

    bool logged(const std::string& text, size_t times) const
    {
        wxLog::FlushActive(); // lines of other threads wait for the main thread
        const std::vector<std::string> texts = log.texts();
        return size_t(std::count_if(texts.begin(), texts.end(), [&text](const std::string& line) {
                   return line.find(text) != std::string::npos;
               })) == times;
    }

    static constexpr int shows_nothing = -1000;

    qvl_audiomanager* audio = nullptr;
    standing_syncmaster master;
    std::vector<t_decoder*> threads;
};

} // namespace

// Forward, the picture of the master's frame or the next one is shown and
// the earlier ones are dropped unseen; later ones wait.
TEST_F(decoder_thread, the_masters_frame_is_shown_and_earlier_pictures_are_dropped)
{
    const std::string file = indexed_video();
    for (double speed : {1.0, 0.5}) {
        t_decoder* thread = start_thread(file);
        thread->set_speed(speed);
        // Without a master the first picture shows at once.
        EXPECT_TRUE(wait_until([thread] { return thread->has_received_frame(); })) << speed;
        master.stand_at(master_frame, false);
        thread->set_syncmaster(&master);
        const std::vector<int> shown = draw_until_master_frame(thread);
        EXPECT_TRUE(shows_master_frame(shown.back())) << speed << ": shows " << shown.back();
        for (int index : shown)
            EXPECT_TRUE(index == 0 || shows_master_frame(index)) << speed << ": showed " << index;
        for (int i = 0; i < quiet_draws; ++i) {
            std::this_thread::sleep_for(draw_pause);
            const int index = draw(thread, master_frame);
            ASSERT_TRUE(shows_master_frame(index)) << speed << ": then showed " << index;
        }
        thread->stop();
    }
}

// An output that stalled finds the clock far ahead of the pictures queued:
// the reader decodes its way there (or seeks, more than a second behind)
// without converting what lies between, and the next draw shows the
// master's frame.
TEST_F(decoder_thread, a_clock_far_ahead_of_the_reader_is_shown_at_the_next_draw)
{
    const std::string file = indexed_video();
    for (int frame : {8, 20, 40}) {
        t_decoder* thread = start_thread(file);
        EXPECT_TRUE(wait_until([thread] { return thread->has_received_frame(); })) << frame;
        master.stand_at(0, false);
        thread->set_syncmaster(&master);
        draw_next(thread, 0);
        draw_next(thread, 0);
        master.stand_at(frame, false);
        draw_next(thread, frame);
        const int shown = draw_next(thread, frame);
        EXPECT_TRUE(shown == frame || shown == frame + 1) << "clock at " << frame << ", shows " << shown;
        thread->stop();
    }
}

// Standing still the reader pauses, so a frame past the queued pictures
// never comes; backwards every picture is taken unseen, even the one of the
// master's frame. A jump at normal speed then brings the master's frame.
TEST_F(decoder_thread, standing_still_pauses_the_reader_and_backwards_pictures_are_discarded)
{
    struct speed_case {
        double speed;
        int frame; // the master's frame meanwhile
    };
    const speed_case cases[] = {{0.0, master_frame}, {-1.0, 1}, {-2.0, 1}};
    const std::string file = indexed_video();
    for (const speed_case& still : cases) {
        t_decoder* thread = start_thread(file);
        // The first picture (frame 0) shows at once, the next ones are queued.
        EXPECT_TRUE(wait_until([thread] { return thread->has_received_frame(); })) << still.speed;
        thread->set_speed(still.speed);
        master.stand_at(still.frame, false);
        thread->set_syncmaster(&master);
        for (int i = 0; i < quiet_draws; ++i) {
            std::this_thread::sleep_for(draw_pause);
            const int index = draw(thread, still.frame);
            ASSERT_LE(index, 0) << still.speed << ": draw " << i;
        }
        thread->set_speed(1);
        master.stand_at(master_frame, true);
        const std::vector<int> shown = draw_until_master_frame(thread);
        EXPECT_TRUE(shows_master_frame(shown.back())) << still.speed << ": shows " << shown.back() << " after " << shown.size() << " draws";
        thread->stop();
    }
}

// The reader keeps a quarter of a second of sound queued, in chunks of at
// most 1536 bytes: 2 x 44 x 250 bytes for stereo at 44100 Hz, 1 x 22 x 250
// for mono at 22050 Hz. It fills whole decoded frames of sound.
TEST_F(decoder_thread, the_reader_queues_a_quarter_second_of_sound_in_small_chunks)
{
    constexpr uint64_t aac_frame_samples = 1024;
    struct sound_case {
        const char* name;
        int rate;
        int channels;
        uint64_t queued;
    };
    const sound_case cases[] = {{"stereo.mp4", 44100, 2, 22000}, {"mono.m4a", 22050, 1, 5500}};
    for (const sound_case& sound : cases) {
        const std::string file = media_path(sound.name).utf8_string();
        if (sound.channels == 2)
            ASSERT_TRUE(qvl_make_indexed_video(file, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true));
        else
            ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i",
                                        "sine=frequency=1000:sample_rate=" + std::to_string(sound.rate), "-t", "2",
                                        "-c:a", "aac", "-ac", "1", file}));
        fobs::Decoder decoder(file);
        ASSERT_EQ(decoder.open(), fobs::OkCode) << sound.name;
        t_unpacker reader(false, false);
        reader.start();
        reader.hand_over(&decoder);
        // The reader fills under the queue's lock: sound seen is a whole fill.
        const auto queued = [&reader] {
            std::lock_guard<std::recursive_mutex> lock(reader.audio_mutex);
            std::vector<uint64_t> lengths;
            for (const qvl_queuerecord& chunk : reader.audio_queue)
                lengths.push_back(chunk.length());
            return lengths;
        };
        EXPECT_TRUE(wait_until([&queued] { return !queued().empty(); })) << sound.name;
        const std::vector<uint64_t> chunks = queued();
        uint64_t bytes = 0;
        for (uint64_t length : chunks) {
            EXPECT_GT(length, 0u) << sound.name;
            EXPECT_LE(length, t_unpacker::audio_chunk_bytes) << sound.name;
            bytes += length;
        }
        EXPECT_GE(bytes, sound.queued) << sound.name;
        EXPECT_LT(bytes, sound.queued + aac_frame_samples * 2 * uint64_t(sound.channels)) << sound.name;
    }
}

// The file went away before its decoder opened it: the reader finds no
// picture, idles instead of trying again at once, and leaves the queues to
// a seek and to a change of speed.
TEST_F(decoder_thread, a_reader_on_a_vanished_file_idles_and_lets_seeks_through)
{
    // Share of one processor an idle reader may take.
    constexpr double idle_share = 0.05;
    constexpr auto measured = std::chrono::seconds(1);
    const std::string file = indexed_video();
    std::filesystem::remove(file);
    const std::set<std::string> before = task_ids();
    auto thread_owner = std::make_unique<t_decoder>(std::make_unique<fobs::Decoder>(file), false, false);
    const std::set<std::string> readers = new_tasks(before);
    threads.push_back(thread_owner.release());
    t_decoder* thread = threads.back();
    thread->run();
    master.stand_at(master_frame, false);
    thread->set_syncmaster(&master);
    ASSERT_FALSE(readers.empty());
    std::map<std::string, int64_t> start;
    for (const std::string& reader : readers)
        start[reader] = cpu_ns(reader);
    const auto wall_start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(measured);
    const double wall_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - wall_start)
                                      .count());
    for (const std::string& reader : readers)
        EXPECT_LT(double(cpu_ns(reader) - start[reader]) / wall_ns, idle_share) << "thread " << reader;
    // A reader that held the queues would keep these from returning at all.
    auto seek = std::async(std::launch::async, [thread] { return thread->seek(1000, true); });
    ASSERT_EQ(seek.wait_for(generous_wait), std::future_status::ready);
    EXPECT_EQ(seek.get(), fobs::NotInitialized);
    auto pause = std::async(std::launch::async, [thread] { thread->set_speed(0); });
    ASSERT_EQ(pause.wait_for(generous_wait), std::future_status::ready);
    EXPECT_FALSE(thread->has_received_frame());
}

// A master that fails ends its thread's loop: the failure is reported once,
// the reader ends too, and the pair is deleted at the next frame after its
// owner lets it go.
TEST_F(decoder_thread, a_pair_whose_master_fails_ends_and_is_gone_by_the_next_frame)
{
    const std::string file = indexed_video();
    const std::set<std::string> before = task_ids();
    t_decoder* thread = start_thread(file);
    const std::set<std::string> pair = new_tasks(before);
    ASSERT_GE(pair.size(), 2u);
    master.stand_at(master_frame, false);
    thread->set_syncmaster(&master);
    EXPECT_TRUE(shows_master_frame(draw_until_master_frame(thread).back()));
    master.fails = true;
    draw(thread, master_frame);
    ASSERT_TRUE(wait_until([thread] { return thread->ended(); }));
    EXPECT_TRUE(wait_until([&pair] {
        const std::set<std::string> now = task_ids();
        return std::none_of(pair.begin(), pair.end(), [&now](const std::string& task) { return now.count(task) > 0; });
    })) << "the reader and the decoder thread end";
    EXPECT_TRUE(logged("the time master failed", 1));
    thread->stop();
    threads.clear();
    manager->update();
    EXPECT_TRUE(logged("clear_orphaned_decoders - ", 1));
}

// The owner learns that the loop ended only at its next frame step: until
// then it goes on changing the pair's speed and seeking it, and may do so
// after the end too, before it lets the pair go.
TEST_F(decoder_thread, an_owner_may_go_on_using_a_pair_whose_loop_ended)
{
    const std::string file = indexed_video();
    t_decoder* thread = start_thread(file);
    master.stand_at(master_frame, false);
    thread->set_syncmaster(&master);
    EXPECT_TRUE(shows_master_frame(draw_until_master_frame(thread).back()));
    master.fails = true;
    draw(thread, master_frame);
    const auto use = [thread](int step) {
        thread->set_speed(step % 2 == 0 ? 1.0 : 0.0);
        return thread->seek(step % 3 == 0 ? 0 : 1000, true);
    };
    int step = 0;
    const auto end = std::chrono::steady_clock::now() + generous_wait;
    while (!thread->ended() && std::chrono::steady_clock::now() < end)
        use(step++);
    ASSERT_TRUE(thread->ended());
    constexpr int uses_after_the_end = 20;
    for (int i = 0; i < uses_after_the_end; ++i)
        EXPECT_EQ(use(step++), fobs::OkCode) << "use " << i << " after the end";
    EXPECT_TRUE(logged("the time master failed", 1));
}

// Packed YUV pictures travel from the reader to the texture as references
// to the decoded planes, which the decoder goes on reusing for the pictures
// after them: each frame the master steps to shows the packed planes of
// that picture (or the next) exactly as a copy taken at decoding shows them.
TEST_F(decoder_thread, packed_pictures_reach_the_texture_as_the_decoded_planes)
{
    // The two chroma planes differ: U grows to the right, V falls downwards.
    const std::string file = media_path("coloured.mp4").utf8_string();
    ASSERT_TRUE(qvl_make_indexed_video(file,
                                       {"-vf", "format=yuv420p,geq=lum='lum(X,Y)':cb='4*X':cr='255-5*Y'", "-c:v",
                                        "libx264", "-pix_fmt", "yuv420p"},
                                       false));
    constexpr size_t pixels = size_t(qvl_video_width) * qvl_video_height;
    constexpr size_t packed_bytes = pixels + 2 * (pixels / 4);
    std::vector<std::vector<uint8_t>> copies;
    fobs::Decoder copying(file);
    ASSERT_EQ(copying.open(), fobs::OkCode);
    while (copying.next_frame() == fobs::OkCode) {
        std::vector<uint8_t> packed(packed_bytes);
        ASSERT_TRUE(copying.get_yuv_into(packed.data(), packed.data() + pixels, packed.data() + pixels + pixels / 4));
        copies.push_back(std::move(packed));
    }
    ASSERT_EQ(copies.size(), size_t(qvl_video_frames));
    const auto picture_shown = [&copies](GLuint texture) {
        const std::vector<unsigned char> texels =
            texture_bgra(texture, qvl_video_width, qvl_streamtexture::packed_height(qvl_video_height));
        const auto same = std::find_if(copies.begin(), copies.end(), [&texels](const std::vector<uint8_t>& copy) {
            return texels.size() >= copy.size() && std::equal(copy.begin(), copy.end(), texels.begin());
        });
        return same == copies.end() ? shows_nothing : int(same - copies.begin());
    };
    t_decoder* thread = start_thread(file, true);
    master.stand_at(0, false);
    thread->set_syncmaster(&master);
    constexpr int last_stepped_frame = 30;
    for (int frame = 0; frame <= last_stepped_frame; ++frame) {
        master.stand_at(frame, false);
        ASSERT_TRUE(wait_until([thread] { return thread->caught_up(); }));
        thread->get_texture(frame, 0);
        ASSERT_TRUE(wait_until([thread] { return thread->caught_up(); }));
        const int shown = picture_shown(thread->get_texture(frame, 0));
        EXPECT_TRUE(shown == frame || shown == frame + 1) << "master at " << frame << ", shows " << shown;
    }
    thread->stop();
}
