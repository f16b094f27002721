/*
 * Checks the DXT block compressor against references that do not depend on its threading.
 * Generated pictures go through compress_dxt_threaded, and the bytes are compared with those of
 * the direct compress_image functions, with block bytes worked out by hand, or, through the
 * decoding error, with stb_dxt. Output buffers are often prefilled with 0xCD, so that bytes left
 * unwritten show up in a comparison. The last test decodes through OpenGL and so runs on a
 * different fixture from the others.
 */
#include "tests/support/qvl_gl_test.h"

#include "media/qvl_dxtthread.h"
#include "tests/support/qvl_test_gui.h"

#include <stb/stb_dxt.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using bytes_t = std::vector<unsigned char>;

// R, G, B, A pixels: smooth gradients with some noise and hard edges.
bytes_t test_picture(int width, int height)
{
    bytes_t pixels(size_t(width) * height * 4);
    // A fixed seed gives the same noise on every run, so two encodings of one size can be compared
    // byte for byte.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / width);
            // Flipping 0x40 in every second strip of 32 columns makes the hard vertical edges,
            // which fall on block borders.
            p[1] = uint8_t((y * 255 / height) ^ ((x / 32) % 2 ? 0x40 : 0));
            p[2] = uint8_t(128 + ((state >> 16) % 24));
            p[3] = uint8_t(255 - y * 255 / height);
        }
    return pixels;
}

// One 4x4 block of a single colour, 64 bytes, as the encoder takes it for a 4 by 4 picture.
bytes_t block_of(const unsigned char rgba[4])
{
    bytes_t block;
    for (int i = 0; i < 16; ++i)
        block.insert(block.end(), rgba, rgba + 4);
    return block;
}

// Reads a colour end point from a block, where the low byte comes first.
uint16_t le16(const bytes_t& bytes, size_t offset)
{
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// Drops the low bits without rounding: 100, 150, 200 becomes 12, 37, 25, packed as 0x64B9.
uint16_t rgb565(int r, int g, int b)
{
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Mean absolute error per colour byte of the DXT1 blocks as Mesa decodes them.
double mesa_error(const bytes_t& blocks, const bytes_t& rgba, int width, int height)
{
    // Needs a current GL context.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, width, height, 0,
                           GLsizei(blocks.size()), blocks.data());
    bytes_t decoded(rgba.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
    glDeleteTextures(1, &texture);
    double error = 0;
    // The blocks carry no alpha, so every fourth byte is skipped and the sum is divided by three
    // quarters of the byte count.
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            error += std::abs(int(decoded[i]) - int(rgba[i]));
    return error / double(rgba.size() / 4 * 3);
}

// The workers are threads of the windowing library, which must be running.
class dxt_encoder : public ::testing::Test {
protected:
    void SetUp() override { qvl_test_gui(); }
};

} // namespace

TEST_F(dxt_encoder, workers_give_the_same_bytes_down_to_the_last_rows)
{
    const int width = 1920, height = 1080;
    const bytes_t picture = test_picture(width, height);
    for (int mode : {dxt_mode_dxt1, dxt_mode_dxt5}) {
        SCOPED_TRACE(mode);
        // A block of 16 pixels takes 8 bytes in DXT1 and 16 in DXT5, so half a byte or one byte a
        // pixel.
        const size_t size = size_t(width) * height / (mode == dxt_mode_dxt1 ? 2 : 1);
        bytes_t single(size, 0xCD);
        int32_t written = 0;
        if (mode == dxt_mode_dxt1)
            compress_image_dxt1(picture.data(), single.data(), width, height, written);
        else
            compress_image_dxt5(picture.data(), single.data(), width, height, written);
        EXPECT_EQ(written, int32_t(size));
        // The 1080 lines make 270 rows of blocks, which 4 workers cannot share equally; rows lost
        // in the division would differ from the single result.
        for (int workers : {1, 2, 4}) {
            SCOPED_TRACE(workers);
            bytes_t threaded(size, 0xCD);
            EXPECT_EQ(compress_dxt_threaded(picture.data(), threaded.data(), width, height, mode,
                                            workers),
                      int32_t(size));
            EXPECT_TRUE(threaded == single);
        }
    }
}

TEST_F(dxt_encoder, width_off_the_block_grid_keeps_the_rows_apart)
{
    const int width = 1922, height = 16; // two columns beyond the last block
    const bytes_t picture = test_picture(width, height);
    // The reference is the same picture cut to 1920 columns, 480 whole blocks. The encoder must
    // leave out the last two columns yet still step 1922 pixels from one source line to the next,
    // also where the second worker begins.
    bytes_t cropped;
    for (int y = 0; y < height; ++y)
        cropped.insert(cropped.end(), picture.begin() + long(y) * width * 4,
                       picture.begin() + (long(y) * width + 1920) * 4);
    bytes_t expected(1920 * height / 2);
    int32_t written = 0;
    compress_image_dxt1(cropped.data(), expected.data(), 1920, height, written);
    bytes_t threaded(expected.size());
    EXPECT_EQ(compress_dxt_threaded(picture.data(), threaded.data(), width, height, dxt_mode_dxt1,
                                    2),
              written);
    EXPECT_TRUE(threaded == expected);
}

TEST_F(dxt_encoder, odd_worker_counts_are_made_even_and_unknown_modes_write_nothing)
{
    const bytes_t picture = test_picture(16, 16);
    // 16 by 16 pixels are 16 blocks of 8 bytes, 128 in all.
    bytes_t two(128), three(128, 0xCD);
    compress_dxt_threaded(picture.data(), two.data(), 16, 16, dxt_mode_dxt1, 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(compress_dxt_threaded(picture.data(), three.data(), 16, 16, dxt_mode_dxt1, 3), 128);
    // The whole captured output is compared, so a change of the message's wording must be made
    // here too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DXT> Errror, number of thread should be 1, 2 or 4\n");
    EXPECT_EQ(three, two);
    bytes_t untouched(128, 0xCD);
    EXPECT_EQ(compress_dxt_threaded(picture.data(), untouched.data(), 16, 16, 4, 1), 0);
    EXPECT_EQ(untouched, bytes_t(128, 0xCD));
    EXPECT_EQ(compress_dxt_threaded(picture.data(), untouched.data(), 16, 16, dxt_mode_dxt1, -1),
              0);
}

TEST_F(dxt_encoder, blocks_of_uniform_alpha_ramp_and_ycocg_pictures)
{
    struct block_case {
        const char* what;
        bytes_t block;
        int mode;
        // Expected end points in stored order: alpha in bytes 0 and 1, colours in bytes 8 to 11.
        int alpha0, alpha1;
        uint16_t colour0, colour1;
    };
    const unsigned char grey[4] = {100, 150, 200, 77};
    bytes_t ramp = block_of(grey);
    // Alpha climbs from 0 to 255 in steps of 17 while the colour stays uniform.
    for (int i = 0; i < 16; ++i)
        ramp[size_t(i) * 4 + 3] = uint8_t(i * 17);
    const unsigned char green[4] = {0, 255, 0, 255};
    const unsigned char white[4] = {255, 255, 255, 255};
    // The ramp's end points lie 15, which is 255 / 16 rounded down, inside its range: 240 and 15.
    // In the YCoCg cases alpha holds the brightness (R + 2G + B) / 4, so green gives 510 / 4 = 127
    // and white 255.
    const block_case cases[] = {
        {"uniform", block_of(grey), dxt_mode_dxt5, 77, 77, rgb565(100, 150, 200),
         rgb565(100, 150, 200)},
        {"alpha 0 to 255", ramp, dxt_mode_dxt5, 240, 15, rgb565(100, 150, 200),
         rgb565(100, 150, 200)},
        {"YCoCg of green", block_of(green), dxt_mode_ycocg_dxt5, 127, 127, rgb565(128, 255, 0),
         rgb565(128, 255, 0)},
        {"YCoCg of white", block_of(white), dxt_mode_ycocg_dxt5, 255, 255, rgb565(128, 96, 0),
         rgb565(128, 96, 0)},
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes_t out(16, 0xCD);
        EXPECT_EQ(compress_dxt_threaded(c.block.data(), out.data(), 4, 4, c.mode, 1), 16);
        EXPECT_EQ(out[0], c.alpha0);
        EXPECT_EQ(out[1], c.alpha1);
        EXPECT_EQ(le16(out, 8), c.colour0);
        EXPECT_EQ(le16(out, 10), c.colour1);
        EXPECT_EQ(bytes_t(out.begin() + 12, out.end()), bytes_t(4, 0)); // colour indices 0
        // Indices are 3 bits each, packed from the lowest bit up. Sixteen times 001 sets bits 0,
        // 3, 6 and so on, which gives 0x49, 0x92, 0x24 for each eight pixels.
        if (c.alpha0 == c.alpha1) // every alpha index 1
            EXPECT_EQ(bytes_t(out.begin() + 2, out.begin() + 8),
                      (bytes_t{0x49, 0x92, 0x24, 0x49, 0x92, 0x24}));
    }
    // A DXT1 block has no alpha half, so its colours start at byte 0 and its indices at byte 4.
    bytes_t out(8);
    EXPECT_EQ(compress_dxt_threaded(block_of(grey).data(), out.data(), 4, 4, dxt_mode_dxt1, 1), 8);
    EXPECT_EQ(le16(out, 0), rgb565(100, 150, 200));
    EXPECT_EQ(bytes_t(out.begin() + 4, out.end()), bytes_t(4, 0));
}

TEST_F(qvl_gl_test, dxt_encoder_error_is_within_twice_that_of_stb_dxt)
{
    const int width = 256, height = 128;
    const bytes_t picture = test_picture(width, height);
    bytes_t ours(size_t(width) * height / 2);
    compress_dxt_threaded(picture.data(), ours.data(), width, height, dxt_mode_dxt1, 1);
    bytes_t reference;
    unsigned char block[64], out[8];
    // Blocks are gathered left to right, then top to bottom, the order in which the texture upload
    // expects them.
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + y * 16, &picture[(size_t(by + y) * width + bx) * 4], 16);
            stb_compress_dxt_block(out, block, 0, STB_DXT_NORMAL);
            reference.insert(reference.end(), out, out + 8);
        }
    const double our_error = mesa_error(ours, picture, width, height);
    const double stb_error = mesa_error(reference, picture, width, height);
    // DXT1 cannot reproduce this noisy picture exactly, so an error of zero would mean that
    // nothing was measured, and it would also make the limit below zero.
    EXPECT_GT(stb_error, 0.0);
    EXPECT_LE(our_error, 2 * stb_error);
}
