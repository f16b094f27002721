// The video file decoder on files made here by ffmpeg: pictures and sound
// read through, seeks by the container and by reading again, audio-only
// files, long paths, very long sound frames and files that are broken.
#include "video/qvl_fobs_decoder.h"

#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_videos.h"
#include "tests/support/qvl_watched_fifo.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Makes its inputs in a temporary folder, mostly with ffmpeg, opens them with fobs::Decoder and
// compares codes, sizes, times and decoded data with known values. The caller pulls the data:
// after open, next_frame and next_audio_frame each bring one frame, and the getters then describe
// that frame. The made pictures carry their index, which lets shown() tell which one a read or a
// seek has reached. Some tests go below that surface, to the packet ring by itself, the single
// steps of decoding and the memory the process takes.
const std::vector<std::string> h264_codec = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
// Durations of made files may lose up to one frame.
constexpr int64_t duration_slack_ms = 40;
constexpr int64_t made_duration_ms = 2000;
// An integer division that leaves no remainder here: 1000 / 25 = 40, so picture k starts at
// exactly k * 40 ms.
constexpr int64_t frame_ms = 1000 / qvl_video_fps;

class fobs_decoder_test : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return resources.folder() + "/" + name; }

    // A failure of ffmpeg is only recorded and the path still comes back, because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::string made_video(const std::string& name, const std::vector<std::string>& codec, bool sound)
    {
        const std::string file = path(name);
        EXPECT_TRUE(qvl_make_indexed_video(file, codec, sound));
        return file;
    }

    std::string made_file(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = arguments;
        // ffmpeg takes the output name after the options that belong to it, so the path must stay
        // last.
        all.push_back(path(name));
        EXPECT_TRUE(qvl_run_ffmpeg(all));
        return path(name);
    }

    // Reads the index out of the luma plane, or gives -1 when the decoder has no picture. The
    // plane is taken to be of the made videos' full size, so this does not fit a decoder that
    // scales its pictures down.
    static int shown(fobs::Decoder& decoder)
    {
        const uint8_t* luma = decoder.get_yuv();
        return luma ? qvl_shown_index(luma, qvl_video_width, qvl_video_height) : -1;
    }

    qvl_temp_resources resources;
};

TEST_F(fobs_decoder_test, every_picture_of_an_h264_file_comes_in_order_with_its_time_then_the_end)
{
    fobs::Decoder decoder(made_video("clip.mp4", h264_codec, true));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    EXPECT_EQ(decoder.get_width(), 64u);
    EXPECT_EQ(decoder.get_height(), 48u);
    EXPECT_DOUBLE_EQ(decoder.get_frame_rate(), 25.0);
    EXPECT_NEAR(decoder.get_duration_ms(), made_duration_ms, duration_slack_ms);
    EXPECT_TRUE(decoder.has_audio());
    EXPECT_EQ(decoder.get_channels(), 2u);
    EXPECT_EQ(decoder.get_sample_rate(), 44100u);
    for (int k = 0; k < qvl_video_frames; ++k) {
        // ASSERT ends the test at the first missing picture; going on would only repeat the same
        // failure for the rest.
        ASSERT_EQ(decoder.next_frame(), fobs::OkCode) << "frame " << k;
        EXPECT_EQ(shown(decoder), k);
        EXPECT_NEAR(decoder.get_time(), k * frame_ms, 1) << "frame " << k;
    }
    // The end has a code of its own, so a caller can tell a finished file from a failed read.
    EXPECT_EQ(decoder.next_frame(), fobs::VideoEndReached);
}

TEST_F(fobs_decoder_test, the_sound_comes_as_interleaved_16_bit_samples_of_the_whole_length)
{
    fobs::Decoder decoder(made_video("clip.mp4", h264_codec, true));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    int64_t bytes = 0;
    int peak = 0;
    while (decoder.next_audio_frame() == fobs::OkCode) {
        bytes += decoder.get_audio_bytes();
        const int16_t* samples = decoder.get_audio_samples();
        // The byte count covers both channels, so half of it is the number of 16-bit values, not
        // of sample pairs.
        for (int i = 0; i < decoder.get_audio_bytes() / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    // 2000 ms * 44100 / 1000 = 88200 sample pairs, times 2 channels and 2 bytes = 352800 bytes.
    // The 3 percent allowed below is 10584 bytes, or 60 ms of sound.
    const int64_t expected = made_duration_ms * 44100 / 1000 * 2 * 2;
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(expected), expected * 0.03);
    // A right byte count could still be silence; the peak shows that the samples carry a signal.
    EXPECT_GT(peak, 1000);
}

TEST_F(fobs_decoder_test, seeks_forward_and_back_show_the_picture_of_the_target)
{
    fobs::Decoder decoder(made_video("clip.mp4", h264_codec, true));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    // Each index is the target divided by 40 ms, as in 1480 / 40 = 37, and 1960 is the start of
    // the last picture, 49. The order goes back, forward, back and forward again after the first
    // seek, so both directions are met from different places.
    const struct {
        int64_t target_ms;
        int index;
    } seeks[] = {{1000, 25}, {200, 5}, {1960, 49}, {0, 0}, {1480, 37}};
    for (const auto& seek : seeks) {
        ASSERT_EQ(decoder.set_position(seek.target_ms), fobs::OkCode) << seek.target_ms;
        // A seek is judged by the picture that the following next_frame brings, as a player would
        // meet it.
        ASSERT_EQ(decoder.next_frame(), fobs::OkCode) << seek.target_ms;
        EXPECT_NEAR(shown(decoder), seek.index, 1) << seek.target_ms;
        EXPECT_NEAR(decoder.get_time(), seek.target_ms, frame_ms) << seek.target_ms;
    }
    // set_frame takes a picture number instead of milliseconds; picture 25 is the one at 1000 ms.
    EXPECT_EQ(decoder.set_frame(25), fobs::OkCode);
    EXPECT_EQ(decoder.next_frame(), fobs::OkCode);
    EXPECT_NEAR(shown(decoder), 25, 1);
    // 3000 ms lies beyond the end of the 2000 ms file and is refused, not moved back to the last
    // picture.
    EXPECT_EQ(decoder.set_position(made_duration_ms + 1000), fobs::BadArguments);
}

TEST_F(fobs_decoder_test, raw_h264_is_timed_by_counting_and_a_seek_back_reads_again_from_the_start)
{
    const std::string mp4 = made_video("clip.mp4", h264_codec, false);
    // The pictures are copied without encoding them again, so their indices stay readable. The
    // filter changes the length-prefixed units of mp4 into units with start codes, and the
    // resulting stream has no container to hold times or an index.
    const std::string raw = made_file("clip.h264", {"-i", mp4, "-c:v", "copy", "-bsf:v", "h264_mp4toannexb"});
    fobs::Decoder decoder(raw);
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    EXPECT_NEAR(decoder.get_duration_ms(), made_duration_ms, duration_slack_ms);
    int read = 0;
    // Reading to the end first makes the seek below a seek back.
    while (decoder.next_frame() == fobs::OkCode)
        EXPECT_EQ(shown(decoder), read++);
    EXPECT_EQ(read, qvl_video_frames);
    ::testing::internal::CaptureStdout();
    const fobs::ReturnCode code = decoder.set_position(400);
    // The capture must end before the checks, or gtest's own failure messages would be swallowed
    // with the decoder's output.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, fobs::OkCode);
    // The printed lines tell which way the seek went; the right picture alone would not show that
    // the file was read again.
    EXPECT_NE(printed.find("SetFrameClassic Called... Use another video format!"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Begin reading video again"), std::string::npos) << printed;
    ASSERT_EQ(decoder.next_frame(), fobs::OkCode);
    // 400 ms / 40 ms = picture 10.
    EXPECT_NEAR(shown(decoder), 10, 1);
}

TEST_F(fobs_decoder_test, an_audio_only_file_has_no_picture_and_seeks_by_the_container)
{
    fobs::Decoder decoder(
        made_file("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100", "-t", "2", "-ac", "2"}));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    EXPECT_EQ(decoder.get_width(), 0u);
    EXPECT_FALSE(decoder.has_video());
    EXPECT_EQ(decoder.next_frame(), fobs::NoVideoStream);
    EXPECT_EQ(decoder.get_yuv(), nullptr);
    // An AAC frame holds 1024 samples, so 40 of them are 40960 / 44100 = about 0.93 s, well past
    // the 0.5 s asked for below. Without this distance the return to 0 would prove nothing.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(decoder.next_audio_frame(), fobs::OkCode);
    ASSERT_GT(decoder.get_audio_time_s(), 0.5);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(decoder.set_position(0), fobs::OkCode);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The message shows that the seek was made on the sound stream, there being no video stream to
    // seek by.
    EXPECT_NE(printed.find("Performing Audio seek: 0"), std::string::npos) << printed;
    ASSERT_EQ(decoder.next_audio_frame(), fobs::OkCode);
    EXPECT_LT(decoder.get_audio_time_s(), 0.1);
}

TEST_F(fobs_decoder_test, sound_frames_of_65535_samples_come_whole)
{
    // 65535 is the largest block FLAC allows. Two seconds are 88200 samples per channel, so the
    // first frame is a full one and the second holds the remaining 22665.
    fobs::Decoder decoder(made_file("long_frames.flac", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100",
                                                         "-t", "2", "-ac", "2", "-c:a", "flac", "-frame_size",
                                                         "65535"}));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    ASSERT_EQ(decoder.next_audio_frame(), fobs::OkCode);
    // 65535 samples * 2 channels * 2 bytes = 262140 bytes from a single call.
    EXPECT_EQ(decoder.get_audio_bytes(), 65535 * 2 * 2);
    const int16_t* samples = decoder.get_audio_samples();
    int late_peak = 0;
    // The last 200 values are 100 samples per channel. A 1000 Hz tone repeats every 44.1 samples,
    // so they span two whole waves and must hold a peak unless the end of the frame was lost.
    for (int i = 65535 * 2 - 200; i < 65535 * 2; ++i)
        late_peak = std::max(late_peak, std::abs(static_cast<int>(samples[i])));
    EXPECT_GT(late_peak, 1000);
}

TEST_F(fobs_decoder_test, a_path_of_1100_characters_opens_that_file)
{
    const std::string made = made_video("clip.mp4", h264_codec, false);
    std::string folder = resources.folder();
    // Each round adds 151 characters, and the loop ends with 100 to 250 left for the slash and the
    // file name. Both the folders of 150 and that name stay under the 255 characters Linux allows
    // for one name, while the whole path grows past 1024.
    while (1100 - folder.size() > 250)
        folder += "/" + std::string(150, 'd');
    std::filesystem::create_directories(folder);
    std::string long_name = folder + "/";
    // The 4 is the length of ".mp4", so the path comes to 1100 exactly.
    long_name += std::string(1100 - long_name.size() - 4, 'v') + ".mp4";
    ASSERT_EQ(long_name.size(), 1100u);
    std::filesystem::copy_file(made, long_name);
    // A file at the path cut to 1024 characters would be another one.
    fobs::Decoder decoder(long_name);
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    EXPECT_EQ(decoder.get_file_name(), long_name);
    EXPECT_EQ(decoder.get_width(), 64u);
}

TEST_F(fobs_decoder_test, closing_twice_and_using_a_closed_decoder_answer_not_initialized)
{
    fobs::Decoder decoder(made_video("clip.mp4", h264_codec, false));
    ASSERT_EQ(decoder.open(), fobs::OkCode);
    // The refused second open leaves the first one standing, as the close after it still answers
    // OkCode.
    EXPECT_EQ(decoder.open(), fobs::AlreadyInitialized);
    EXPECT_EQ(decoder.close(), fobs::OkCode);
    EXPECT_EQ(decoder.close(), fobs::NotInitialized);
    EXPECT_EQ(decoder.next_frame(), fobs::NotInitialized);
    EXPECT_EQ(decoder.set_position(0), fobs::NotInitialized);
    // After closing, the getters give null and not a pointer to the last picture.
    EXPECT_EQ(decoder.get_yuv(), nullptr);
    EXPECT_EQ(decoder.get_bgra(), nullptr);
}

TEST_F(fobs_decoder_test, broken_and_foreign_files_are_refused_with_a_code_or_end_early)
{
    // faststart puts the index of the mp4 before the media data. Without it the index would be in
    // the half that cut.mp4 loses, and that file could not open at all.
    const std::string made = made_video("whole.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                                      "+faststart"},
                                        true);
    std::ifstream in(made, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
    } files[] = {
        {"empty.mp4", "", false},
        {"text.mp4", std::string(5000, 'x'), false},
        {"header_only.mp4", whole.substr(0, 40), false},
        {"cut.mp4", whole.substr(0, whole.size() / 2), true},
    };
    for (const auto& file : files) {
        resources.write(file.name, file.bytes);
        fobs::Decoder decoder(path(file.name));
        const fobs::ReturnCode opened = decoder.open();
        if (!file.opens) {
            EXPECT_NE(opened, fobs::OkCode) << file.name;
            continue;
        }
        ASSERT_EQ(opened, fobs::OkCode) << file.name;
        int read = 0;
        fobs::ReturnCode code = fobs::OkCode;
        // The cut file opens by its index but lacks part of its data, so the loop must end by a
        // code before all pictures are read, without hanging or crashing.
        while ((code = decoder.next_frame()) == fobs::OkCode)
            ++read;
        EXPECT_LT(read, qvl_video_frames) << file.name;
        EXPECT_NE(code, fobs::OkCode) << file.name;
    }
    fobs::Decoder missing(path("no such file.mp4"));
    EXPECT_NE(missing.open(), fobs::OkCode);
}

TEST_F(fobs_decoder_test, raw_pictures_shorter_than_their_size_are_no_frame)
{
    const std::string avi = made_video("raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, false);
    // Opening for both reading and writing keeps the file's contents; writing alone would empty
    // it.
    std::fstream file(avi, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first picture's chunk says it holds half the picture.
    const size_t chunk = bytes.find("00dc", bytes.find("movi"));
    ASSERT_NE(chunk, std::string::npos);
    // A whole picture takes 64 * 48 * 3 = 9216 bytes, so half is 4608.
    const uint32_t half = qvl_video_width * qvl_video_height * 3 / 2;
    // The chunk's size follows its four-letter tag, hence the 4. The seek is also needed between
    // reading and writing on one file stream.
    file.seekp(static_cast<std::streamoff>(chunk + 4));
    file.write(reinterpret_cast<const char*>(&half), sizeof half);
    // Closing writes out the buffered change before the decoder reads the file.
    file.close();
    fobs::Decoder decoder(avi);
    // The steps are called one by one, so that the code of the decoding step itself can be
    // checked.
    ASSERT_EQ(decoder.open_streams(), fobs::OkCode);
    ASSERT_EQ(decoder.fetch_packet(true), fobs::OkCode);
    EXPECT_EQ(decoder.decode_video_packet(), fobs::NoFrame);
    EXPECT_EQ(decoder.get_bgra(), nullptr);
}

TEST(fobs_packet_queue, a_full_ring_overwrites_its_oldest_packet_and_refuses_an_unget)
{
    fobs::PacketQueue queue;
    // One packet serves for all pushes with a new pts each time, so the ring has to keep its own
    // record of every push. The packet stays the test's to free.
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < fobs::PacketQueue::slots; ++i) {
        packet->pts = i;
        EXPECT_EQ(queue.push(packet), 0) << i;
    }
    packet->pts = fobs::PacketQueue::slots;
    // push answers 1 when it had to overwrite and 0 when a slot was free. The packet lost is the
    // one with pts 0, so the oldest is now pts 1.
    EXPECT_EQ(queue.push(packet), 1);
    EXPECT_EQ(queue.count(), fobs::PacketQueue::slots);
    ASSERT_NE(queue.peek(), nullptr);
    EXPECT_EQ(queue.peek()->pts, 1);
    AVPacket* spare = av_packet_alloc();
    spare->pts = -5;
    // unget puts a packet back at the front. A full ring has no room there, so nothing changes and
    // the spare keeps its pts.
    queue.unget(spare);
    EXPECT_EQ(queue.count(), fobs::PacketQueue::slots);
    EXPECT_EQ(queue.peek()->pts, 1);
    EXPECT_EQ(spare->pts, -5);
    AVPacket* taken = av_packet_alloc();
    // Taking one packet out frees a slot, so the same unget now succeeds and restores the front.
    ASSERT_TRUE(queue.pop(taken));
    queue.unget(taken);
    EXPECT_EQ(queue.peek()->pts, 1);
    EXPECT_EQ(queue.count(), fobs::PacketQueue::slots);
    av_packet_free(&taken);
    av_packet_free(&spare);
    av_packet_free(&packet);
}

} // namespace

namespace {

// The growth of the process's peak resident size from a starting point.
class peak_memory {
public:
    // Starts at the resident size now.
    peak_memory()
    {
        // On Linux, writing 5 here resets the peak resident size to the present one; otherwise an
        // earlier test's peak would count. The temporary stream closes at the end of the
        // statement, so the reset is done before the size is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        start_kb_ = status_kb("VmRSS:");
    }

    int64_t growth_kb() const { return status_kb("VmHWM:") - start_kb_; }

private:
    static int64_t status_kb(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        // The field is matched at the start of the line and includes its colon. stoll skips the
        // blanks after it and stops before the unit, so "VmRSS:   1234 kB" gives 1234; a missing
        // field gives 0.
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0)
                return std::stoll(line.substr(field.size()));
        return 0;
    }

    int64_t start_kb_ = 0;
};

} // namespace

// A file stating pictures of more pixels than a video may have is refused
// with code 10 and its stated size, before anything of that size is taken.
TEST_F(fobs_decoder_test, pictures_larger_than_a_video_may_have_are_refused_before_memory_is_taken)
{
    // Far below one picture of either file (100 MB and 384 MB).
    constexpr int64_t most_growth_kb = 64 * 1024;
    struct large_case {
        const char* name;
        uint32_t width;
        uint32_t height;
    };
    const large_case cases[] = {{"h264_8192.mp4", 8192, 8192}, {"stated_16000.y4m", 16000, 16000}};
    ASSERT_TRUE(qvl_run_ffmpeg({"-f", "lavfi", "-i", "color=black:s=8192x8192:r=25:d=0.04", "-c:v", "libx264",
                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", path(cases[0].name)}));
    // Only the text header claims 16000 x 16000; 4096 bytes of picture follow it, so the refusal
    // must come from the stated size.
    resources.write(cases[1].name,
                    "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, '\x80'));
    for (const large_case& large : cases) {
        // Made before the decoder, so that all the memory opening takes is counted.
        const peak_memory memory;
        fobs::Decoder decoder(path(large.name));
        EXPECT_EQ(decoder.open(), fobs::MemoryError) << large.name;
        EXPECT_EQ(decoder.get_stated_width(), large.width) << large.name;
        EXPECT_EQ(decoder.get_stated_height(), large.height) << large.name;
        EXPECT_FALSE(decoder.is_open()) << large.name;
        EXPECT_LT(memory.growth_kb(), most_growth_kb) << large.name;
    }
}

// Pictures longer than the largest side the owner sets come scaled down to
// it, keeping their shape, in both forms.
TEST_F(fobs_decoder_test, pictures_longer_than_the_largest_side_are_scaled_to_it)
{
    struct side_case {
        int side;
        uint32_t width;
        uint32_t height;
    };
    // Side 0 sets no limit, and 64 equals the longer side, so both leave the size alone. Side 20
    // would give a height of 48 * 20 / 64 = 15, but 14 is expected: the sides stay even, as halved
    // colour planes need.
    const side_case cases[] = {{0, 64, 48}, {64, 64, 48}, {32, 32, 24}, {20, 20, 14}};
    const std::string file = made_video("clip.mp4", h264_codec, false);
    for (const side_case& fit : cases) {
        fobs::Decoder decoder(file);
        // The limit is set before open, which already reports the scaled size.
        decoder.set_largest_side(fit.side);
        ASSERT_EQ(decoder.open(), fobs::OkCode) << fit.side;
        EXPECT_EQ(decoder.get_width(), fit.width) << fit.side;
        EXPECT_EQ(decoder.get_height(), fit.height) << fit.side;
        EXPECT_EQ(decoder.get_stated_width(), 64u) << fit.side;
        ASSERT_EQ(decoder.next_frame(), fobs::OkCode) << fit.side;
        const size_t pixels = size_t(fit.width) * fit.height;
        // One full luma plane and two colour planes of a quarter each: 20 x 14 is 280 pixels, so
        // 420 bytes with the colour planes at 280 and 350.
        std::vector<uint8_t> planes(pixels * 3 / 2);
        EXPECT_NE(decoder.get_yuv_into(planes.data(), planes.data() + pixels, planes.data() + pixels * 5 / 4),
                  nullptr)
            << fit.side;
        const uint8_t* bgra = decoder.get_bgra();
        ASSERT_NE(bgra, nullptr) << fit.side;
        // Frame 0 is black, opaque.
        EXPECT_LT(bgra[(pixels / 2) * 4], 32) << fit.side;
        // With an even height, pixel number pixels / 2 is the first of the middle row; the fourth
        // of its bytes is alpha.
        EXPECT_EQ(bgra[(pixels / 2) * 4 + 3], 255) << fit.side;
    }
}

// A video that is a named pipe, and one that a list names (an HLS playlist
// or a concat list, files naming other files), is refused without opening
// the pipe, which would wait for a writer for good; the parts of a playlist
// that are files open as before.
TEST_F(fobs_decoder_test, a_named_pipe_is_refused_unopened_also_where_a_list_names_it)
{
    made_video("clip.ts", h264_codec, false);
    // The pipe has to exist before the first open, and it watches through the whole loop for
    // anyone opening its reading end.
    const qvl_watched_fifo pipe(path("pipe.ts"));
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
    resources.write("pipe.m3u8", playlist + "pipe.ts\n#EXT-X-ENDLIST\n");
    resources.write("clip.m3u8", playlist + "clip.ts\n#EXT-X-ENDLIST\n");
    resources.write("pipe.ffconcat", "ffconcat version 1.0\nfile 'pipe.ts'\n");
    const struct {
        // clip.m3u8 differs from pipe.m3u8 only in the file it names, so its success shows that
        // the pipe, not the playlist, causes the refusal.
        const char* name;
        bool opens;
    } files[] = {{"pipe.ts", false}, {"pipe.m3u8", false}, {"pipe.ffconcat", false}, {"clip.m3u8", true}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        fobs::Decoder decoder(path(file.name));
        EXPECT_EQ(decoder.open() == fobs::OkCode, file.opens);
        EXPECT_EQ(pipe.readers_seen(), 0) << "the pipe was opened";
    }
    // The loop asks only whether a file opens; this one also pins the code and the text that
    // explains the refusal.
    fobs::Decoder named(path("pipe.ts"));
    EXPECT_EQ(named.open(), fobs::FileOpenError);
    EXPECT_NE(named.get_refusal().find("named pipe"), std::string::npos) << named.get_refusal();
}
