// The network stream's encoder: the streams a container makes, the messages
// of a failed set-up, and coded pictures that FFmpeg's own decoder turns
// back into the picture passed in.
#include "keystone/qvl_ffmpeg_encoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the constructor arguments that the tests vary; make_stream_encoder fixes the rest. The
// cases fill it by position, so a change in the order of the members changes what they mean.
struct encoder_case {
    const char* container;
    const char* video;
    int32_t width;
    int32_t height;
};

// Builds an encoder and hands back in printed whatever its constructor wrote to standard output. A
// failed set-up still gives an object, so callers ask valid() before they code a picture.
std::unique_ptr<FFMPEGEncoder> make_stream_encoder(const encoder_case& c, std::string& printed)
{
    // The capture spans the constructor alone. Googletest allows one stdout capture at a time, so
    // it has to end here before a test starts its own.
    testing::internal::CaptureStdout();
    auto encoder = std::make_unique<FFMPEGEncoder>(c.container, c.video, "mp2", c.width, c.height, 20971520, 128000,
                                                   48000, 2);
    printed = testing::internal::GetCapturedStdout();
    return encoder;
}

// A YUV 4:2:0 picture: Y rising to the right, U and V flat.
std::vector<uint8_t> ramp_picture(int width, int height)
{
    // With alignment 1 the planes lie packed with no gaps: 64x48 gives 3072 bytes of Y and 768
    // each of U and V, 4608 in all. The fill of 128 is what leaves U and V without colour.
    std::vector<uint8_t> picture(static_cast<size_t>(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1)),
                                 128);
    for (int y = 0; y < height; ++y) {
        // Only the first width * height bytes, the Y plane, are overwritten. At width 64 the
        // values run from 32 at x = 0 to 32 + 11340 / 64 = 209 at x = 63, so the cast to a byte
        // cuts nothing off.
        for (int x = 0; x < width; ++x)
            picture[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(32 + x * 180 / width);
    }
    return picture;
}

// The Y plane that FFmpeg's MPEG-2 decoder makes of one coded picture.
std::vector<uint8_t> decoded_luma(const uint8_t* coded, int64_t size, int width, int height)
{
    // Each call opens a decoder of its own, so a coded picture has to decode without anything from
    // an earlier one.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // FFmpeg's bitstream readers may read past the end of the data, so the copy gets zeroed
    // padding behind it. The packet's size leaves the padding out.
    std::vector<uint8_t> padded(coded, coded + size);
    padded.resize(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The packet only borrows this memory: av_packet_free leaves it alone, and the vector must
    // live until the packet has been sent.
    packet->data = padded.data();
    packet->size = static_cast<int>(size);
    std::vector<uint8_t> luma;
    avcodec_send_packet(context, packet);
    // The null packet starts draining. Without it the decoder may hold the single picture back,
    // waiting for a later one to settle the display order.
    avcodec_send_packet(context, nullptr);
    // A failed decode or a picture of another size leaves luma empty, which the caller notices by
    // the vector's size.
    if (avcodec_receive_frame(context, frame) == 0 && frame->width == width && frame->height == height) {
        // Rows are copied one at a time because linesize can be larger than the width; the bytes
        // between rows are not part of the picture.
        for (int y = 0; y < height; ++y)
            luma.insert(luma.end(), frame->data[0] + y * frame->linesize[0],
                        frame->data[0] + y * frame->linesize[0] + width);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return luma;
}

} // namespace

TEST(StreamEncoder, only_the_file_containers_keep_headers_apart)
{
    // The codec and the size stay the same through all five cases, so the container alone decides
    // the flag.
    const struct {
        const char* container;
        bool global;
    } cases[] = {{"mov", true}, {"mp4", true}, {"3gp", true}, {"avi", false}, {"mpegts", false}};
    for (const auto& c : cases) {
        std::string printed;
        const auto encoder = make_stream_encoder({c.container, "mpeg2video", 64, 48}, printed);
        ASSERT_TRUE(encoder->valid()) << c.container << ": " << printed;
        EXPECT_EQ(c.global, encoder->global_header()) << c.container;
        // A set-up that succeeds must print nothing at all.
        EXPECT_EQ("", printed) << c.container;
    }
}

TEST(StreamEncoder, a_failed_set_up_says_only_what_failed)
{
    // Each case breaks a different stage: the container's name, the codec's name, then opening a
    // codec that was found.
    const struct {
        encoder_case set_up;
        const char* message;
    } cases[] = {
        {{"nosuch", "mpeg2video", 64, 48}, "output format not found.\n"},
        {{"avi", "nosuch", 64, 48}, "could not find video codec (nosuch).\n"},
        // MPEG-2 takes no side of 4096.
        {{"avi", "mpeg2video", 4096, 16}, "could not open video codec.\n"},
    };
    for (const auto& c : cases) {
        std::string printed;
        const auto encoder = make_stream_encoder(c.set_up, printed);
        EXPECT_FALSE(encoder->valid()) << c.message;
        // The same text is expected twice, newline included: once as printed and once as kept in
        // failure(). Equality also rules out any further line.
        EXPECT_EQ(c.message, printed);
        EXPECT_EQ(c.message, encoder->failure());
    }
}

TEST(StreamEncoder, refuses_pictures_of_another_size)
{
    const int width = 64;
    const int height = 48;
    std::string printed;
    const auto encoder = make_stream_encoder({"avi", "mpeg2video", width, height}, printed);
    ASSERT_TRUE(encoder->valid());
    std::vector<uint8_t> destination(static_cast<size_t>(encoder->picture_buffer_size()));
    // One byte more than four bytes a pixel: 64 * 48 * 4 + 1 = 12289.
    std::vector<uint8_t> too_much(static_cast<size_t>(width * height * 4 + 1), 128);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, encoder->encode_video_frame(destination.data(), static_cast<int64_t>(destination.size()),
                                             too_much.data(), static_cast<int64_t>(too_much.size())));
    EXPECT_EQ("Too much data, I can't write that.\n", testing::internal::GetCapturedStdout());

    // A picture short of its planes is not read past its end.
    const std::vector<uint8_t> picture = ramp_picture(width, height);
    // One byte short of the full 4608. The copy is allocated at just that length, so a read of the
    // whole picture would leave its memory.
    const auto short_size = static_cast<int64_t>(picture.size()) - 1;
    std::vector<uint8_t> short_copy(picture.begin(), picture.begin() + short_size);
    EXPECT_EQ(0, encoder->encode_video_frame(destination.data(), static_cast<int64_t>(destination.size()),
                                             short_copy.data(), short_size));
    // The same encoder must still code a proper picture after both refusals.
    EXPECT_GT(encoder->encode_video_frame(destination.data(), static_cast<int64_t>(destination.size()),
                                          picture.data(), static_cast<int64_t>(picture.size())),
              0);
}

// A tiny picture codes to more bytes than its raw size: the destination
// gets nothing rather than too much.
TEST(StreamEncoder, a_coded_picture_that_does_not_fit_is_not_written)
{
    // The raw pictures take 6 bytes (4 + 1 + 1) and 96 bytes (64 + 16 + 16).
    for (const int side : {2, 8}) {
        std::string printed;
        const auto encoder = make_stream_encoder({"avi", "mpeg2video", side, side}, printed);
        ASSERT_TRUE(encoder->valid()) << side;
        const std::vector<uint8_t> picture = ramp_picture(side, side);
        // The first call, with 65536 bytes of room, finds out how long the coded picture is.
        std::vector<uint8_t> roomy(1 << 16);
        const int64_t coded = encoder->encode_video_frame(roomy.data(), static_cast<int64_t>(roomy.size()),
                                                          picture.data(), static_cast<int64_t>(picture.size()));
        ASSERT_GT(coded, 0) << side;
        // One byte less than the first result needed. The check relies on the second coding of the
        // same picture not coming out shorter.
        std::vector<uint8_t> tight(static_cast<size_t>(coded - 1));
        EXPECT_EQ(0, encoder->encode_video_frame(tight.data(), static_cast<int64_t>(tight.size()), picture.data(),
                                                 static_cast<int64_t>(picture.size())))
            << side;
    }
}

TEST(StreamEncoder, each_call_gives_the_picture_passed_in)
{
    const int width = 64;
    const int height = 48;
    std::string printed;
    const auto encoder = make_stream_encoder({"avi", "mpeg2video", width, height}, printed);
    ASSERT_TRUE(encoder->valid());
    const std::vector<uint8_t> picture = ramp_picture(width, height);
    // Two calls on one encoder: each must return its picture at once, and the second must decode
    // as independently as the first.
    for (int call = 0; call < 2; ++call) {
        std::vector<uint8_t> coded(static_cast<size_t>(encoder->picture_buffer_size()));
        const int64_t size = encoder->encode_video_frame(coded.data(), static_cast<int64_t>(coded.size()),
                                                         picture.data(), static_cast<int64_t>(picture.size()));
        ASSERT_GT(size, 0) << call;
        const std::vector<uint8_t> luma = decoded_luma(coded.data(), size, width, height);
        // Catches the empty vector of a failed decode, over which the loop below would find no
        // difference.
        ASSERT_EQ(static_cast<size_t>(width * height), luma.size()) << call;
        int worst = 0;
        // The Y plane comes first in the picture, so index i means the same pixel in both vectors.
        // The differences are taken as int and can be negative.
        for (size_t i = 0; i < luma.size(); ++i)
            worst = std::max(worst, std::abs(luma[i] - picture[i]));
        // MPEG-2 coding is lossy, so a pixel may be off by up to two levels.
        EXPECT_LE(worst, 2) << call;
    }
}
