#include "tests/video/qvl_video_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_texturepool.h"
#include "tests/support/qvl_recorded_log.h"
#include "video/qvl_ringstreamtexture.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int frame_width = 64;
constexpr int frame_height = 48;
constexpr int frame_count = 100;

using stream_clock = std::chrono::steady_clock;

// Frame k: every pixel B 2k, G 255 - k, R k, A 255.
std::vector<unsigned char> numbered_frame(int k)
{
    std::vector<unsigned char> pixels(size_t(frame_width) * frame_height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(2 * k);
        pixels[i + 1] = static_cast<unsigned char>(255 - k);
        pixels[i + 2] = static_cast<unsigned char>(k);
        pixels[i + 3] = 255;
    }
    return pixels;
}

qvl_rgba numbered_colour(int k)
{
    return {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(2 * k), 255};
}

double milliseconds_since(stream_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(stream_clock::now() - start).count();
}

class stream_texture_test : public qvl_video_test {
protected:
    qvl_rgba shown(GLuint texture) { return shown_colour(texture, frame_width, frame_height); }

    // Submits frame k to a ring with a keep count above 1; a request for
    // frame asked stores it.
    void store_frame(qvl_ringstreamtexture& ring, int k, int asked)
    {
        global_clock = 10 * k;
        const std::vector<unsigned char> pixels = numbered_frame(k);
        ASSERT_TRUE(ring.submit(pixels.data(), 0, k));
        ring.get_frame_texture(asked, 2);
    }
};

} // namespace

// A producer thread hands over 100 numbered frames while the render thread
// asks for each in turn: every picture shown is the frame asked for or the one
// shown before, never another. In a child without sync objects every frame
// travels through the block of main memory. At one frame a second the
// producer waits two seconds for a buffer before it drops a frame, so a slow
// render thread does not cost frames.
TEST_F(stream_texture_test, ring_shows_each_frame_asked_for_or_the_last_one_shown)
{
    settings->set_int("/performance/", "framerate", 1);
    qvl_ringstreamtexture ring;
    ring.init(frame_width, frame_height, true, false);
    EXPECT_EQ(ring.upload(), black_texture);
    EXPECT_EQ(shown(ring.upload()), qvl_test_colours::black);
    // The consumer reads one frame ahead once, as an effect of the next frame
    // does: the ring then keeps two frames and the producer waits for it.
    ring.get_frame_texture(0, 1);
    std::thread producer([&ring] {
        for (int k = 0; k < frame_count; ++k) {
            const std::vector<unsigned char> pixels = numbered_frame(k);
            ring.submit(pixels.data(), 0, k);
        }
    });
    qvl_rgba last_shown = qvl_test_colours::black;
    int came = 0;
    for (int k = 0; k < frame_count; ++k) {
        const stream_clock::time_point start = stream_clock::now();
        while (milliseconds_since(start) < 5000) {
            const qvl_rgba colour = shown(ring.get_frame_texture(k, 0));
            if (colour == numbered_colour(k)) {
                ++came;
                last_shown = colour;
                break;
            }
            ASSERT_EQ(colour, last_shown) << "frame " << k;
        }
    }
    producer.join();
    EXPECT_GE(came, 95);
    if (qvl_in_child_run()) {
        EXPECT_FALSE(ring.uses_sync());
        EXPECT_TRUE(ring.holds_fallback());
    } else {
        EXPECT_TRUE(ring.uses_sync());
        EXPECT_EQ(qvl_rerun_test_with("MESA_EXTENSION_OVERRIDE=-GL_ARB_sync"), 0);
    }
}

TEST_F(stream_texture_test, packed_yuv_frames_get_enough_rows_for_their_planes)
{
    struct packed_case {
        int width, height, packed_rows;
    };
    for (const packed_case& c : {packed_case{1920, 1080, 544}, packed_case{1280, 720, 360},
                                 packed_case{64, 4, 2}, packed_case{64, 22, 9}}) {
        EXPECT_EQ(qvl_streamtexture::packed_height(c.height), c.packed_rows) << c.height;
        qvl_streamtexture stream;
        stream.init(c.width, c.height, false, true);
        EXPECT_EQ(stream.width(), c.width);
        EXPECT_EQ(stream.height(), c.packed_rows);
        EXPECT_EQ(stream.frame_bytes(), int64_t(c.width) * c.packed_rows * 4);
        EXPECT_GE(stream.frame_bytes(), int64_t(c.width) * c.height * 3 / 2);
    }
}

// A 64 x 4 picture in YV12 holds 384 bytes; a producer that claims more than
// a frame holds is refused instead of overrunning the buffers.
TEST_F(stream_texture_test, a_short_packed_frame_is_taken_and_a_longer_one_dropped)
{
    qvl_streamtexture stream;
    stream.init(64, 4, false, true);
    const std::vector<unsigned char> yv12(64 * 4 * 3 / 2, 200);
    EXPECT_TRUE(stream.submit(yv12.data(), static_cast<int64_t>(yv12.size()), 0));
    EXPECT_EQ(stream.submitted(), 1);
    const std::vector<unsigned char> longer(static_cast<size_t>(stream.frame_bytes()) + 1, 7);
    EXPECT_FALSE(stream.submit(longer.data(), static_cast<int64_t>(longer.size()), 1));
    EXPECT_EQ(stream.dropped(), 1);
    EXPECT_EQ(stream.submitted(), 1);
    EXPECT_NE(stream.upload(), black_texture);
}

// Between two uploads only one frame fits: the next producer waits two frame
// periods for a fresh buffer and then drops its frame (a loaded machine may
// let it wait longer, never shorter).
TEST_F(stream_texture_test, a_second_submit_between_uploads_waits_two_frame_periods_and_drops)
{
    struct wait_case {
        int framerate;
        double wait_ms;
    };
    const std::vector<unsigned char> pixels = numbered_frame(1);
    for (const wait_case& c : {wait_case{25, 80}, wait_case{1, 2000}}) {
        settings->set_int("/performance/", "framerate", c.framerate);
        qvl_streamtexture stream;
        stream.init(frame_width, frame_height, true, false);
        ASSERT_TRUE(stream.uses_sync());
        ASSERT_TRUE(stream.submit(pixels.data(), 0, 0)); // through the block of main memory
        stream.upload();
        ASSERT_FALSE(stream.holds_fallback());
        ASSERT_TRUE(stream.submit(pixels.data(), 0, 1)); // into the mapped buffer
        const stream_clock::time_point start = stream_clock::now();
        EXPECT_FALSE(stream.submit(pixels.data(), 0, 2));
        const double waited = milliseconds_since(start);
        EXPECT_GE(waited, c.wait_ms - 1) << c.framerate;
        EXPECT_EQ(stream.dropped(), 1);
        EXPECT_EQ(shown(stream.upload()), numbered_colour(1));
    }
}

// Four stored frames with a keep count of 3: the next request gives back the
// texture made first; it was the one shown, so a frame the ring does not hold
// shows black until a held frame is asked for.
TEST_F(stream_texture_test, a_ring_keeping_three_gives_back_the_earliest_of_four_textures)
{
    qvl_ringstreamtexture ring;
    ring.init(frame_width, frame_height, true, false);
    ring.get_frame_texture(0, 2);
    store_frame(ring, 0, 0);
    const GLuint earliest = ring.get_frame_texture(0, 2);
    EXPECT_EQ(shown(earliest), numbered_colour(0));
    for (int k = 1; k < 4; ++k)
        store_frame(ring, k, 0);
    EXPECT_EQ(ring.keep_count(), 3);
    EXPECT_EQ(ring.held_frames(), 4u);
    EXPECT_EQ(shown(ring.get_frame_texture(5, 2)), qvl_test_colours::black);
    EXPECT_EQ(ring.held_frames(), 3u);
    EXPECT_EQ(shown(ring.get_frame_texture(2, 2)), numbered_colour(2));
    // The next stored frame's upload gives the texture back to the pool, which
    // hands it to that frame.
    store_frame(ring, 4, 4);
    EXPECT_EQ(ring.get_frame_texture(4, 2), earliest);
    EXPECT_EQ(shown(earliest), numbered_colour(4));
}

TEST_F(stream_texture_test, a_ring_producer_blocked_two_seconds_is_refused)
{
    qvl_ringstreamtexture ring;
    ring.init(frame_width, frame_height, true, false);
    ring.get_frame_texture(0, 1);
    const std::vector<unsigned char> pixels = numbered_frame(3);
    ASSERT_TRUE(ring.submit(pixels.data(), 0, 0));
    const stream_clock::time_point start = stream_clock::now();
    EXPECT_FALSE(ring.submit(pixels.data(), 0, 1));
    EXPECT_GE(milliseconds_since(start), 2000);
    EXPECT_EQ(shown(ring.get_frame_texture(0, 0)), numbered_colour(3));
}

// Each upload after a filled buffer transfers it: a finished transfer does
// not hold up the next one.
TEST_F(stream_texture_test, every_upload_after_a_submit_transfers_the_frame)
{
    qvl_streamtexture stream;
    stream.init(frame_width, frame_height, true, false);
    int transfers = 0;
    for (int k = 0; k < 25; ++k) {
        const std::vector<unsigned char> pixels = numbered_frame(k);
        ASSERT_TRUE(stream.submit(pixels.data(), 0, k));
        const GLuint texture = stream.upload();
        if (stream.upload_transferred()) {
            ++transfers;
            EXPECT_EQ(shown(texture), numbered_colour(k));
        }
    }
    EXPECT_GE(transfers, 24);
}

// A stream wider or higher than a texture may be is refused with a report:
// nothing is taken for it, and it draws nothing.
TEST_F(stream_texture_test, a_size_beyond_the_largest_texture_is_refused_and_reported)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const struct {
        int width;
        int height;
    } sizes[] = {{largest + 1, 16}, {16, largest + 1}};
    for (const auto& size : sizes) {
        qvl_recorded_log log;
        qvl_ringstreamtexture ring;
        ring.init(size.width, size.height, true, false);
        EXPECT_EQ(ring.width(), 0);
        EXPECT_EQ(ring.frame_bytes(), 0);
        EXPECT_EQ(ring.get_frame_texture(0, 0), 0u);
        const std::vector<unsigned char> pixels(64, 0);
        EXPECT_FALSE(ring.submit(pixels.data(), int64_t(pixels.size()), 0));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.texts()[0].find(std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels"),
                  std::string::npos)
            << log.texts()[0];
    }
}
