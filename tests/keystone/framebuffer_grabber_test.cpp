// The read-back of a grab: a 512 x 512 source whose texels tell their own
// place, read at sizes below and above the direct path's limit, four and
// three bytes a pixel.
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_texturepool.h"
#include "keystone/qvl_framebuffer_grabber.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

const int source_side = 512;
const uint8_t untouched = 0xAB;

// The source texel at (x, y): x mod 256, y mod 256, and the quarter in blue.
qvl_rgba source_texel(int x, int y)
{
    return {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
            static_cast<uint8_t>(1 + 16 * (x / 256) + 64 * (y / 256)), 255};
}

class framebuffer_grabber_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        std::vector<uint8_t> texels;
        for (int y = 0; y < source_side; ++y) {
            for (int x = 0; x < source_side; ++x) {
                const qvl_rgba t = source_texel(x, y);
                texels.insert(texels.end(), t.begin(), t.end());
            }
        }
        glGenTextures(1, &source);
        glBindTexture(GL_TEXTURE_2D, source);
        // Linear, as the output texture is: a sample off a texel's centre
        // mixes its neighbours in.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, source_side, source_side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override
    {
        glDeleteTextures(1, &source);
        grabber.reset();
        recycle_textures_with_tag(texture_tag_frame);
        qvl_mixer_test::TearDown();
    }

    // The texels (x, y) to (x + width, y + height) grabbed at their own size
    // by the fixture's one grabber, resized from the last grab;
    // the buffer of width x height x 4 bytes, filled with `untouched` first.
    std::vector<uint8_t> grab_texels(int x, int y, int width, int height, bool four_bytes)
    {
        if (!grabber)
            grabber = std::make_unique<qvl_framebuffer_grabber>();
        grabber->four_byte_mode = four_bytes;
        EXPECT_TRUE(grabber->set_size(width, height));
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, source);
        const double side = source_side;
        grabber->grab(x / side, y / side, (x + width) / side, (y + height) / side);
        glDisable(GL_TEXTURE_2D);
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4, untouched);
        grabber->read(bytes.data());
        return bytes;
    }

    GLuint source = 0;
    std::unique_ptr<qvl_framebuffer_grabber> grabber;
};

} // namespace

TEST_F(framebuffer_grabber_test, four_byte_grabs_come_back_red_green_blue_alpha_row_zero_first_at_every_size)
{
    const struct {
        int width;
        int height;
    } sizes[] = {{128, 128}, {129, 128}, {200, 100}};
    for (const auto& size : sizes) {
        const std::vector<uint8_t> bytes = grab_texels(100, 50, size.width, size.height, true);
        int wrong = 0;
        for (int r = 0; r < size.height; ++r) {
            for (int c = 0; c < size.width; ++c) {
                const qvl_rgba expected = source_texel(100 + c, 50 + r);
                const uint8_t* got = &bytes[(static_cast<size_t>(r) * size.width + c) * 4];
                const bool same = std::equal(expected.begin(), expected.end(), got);
                if (!same && ++wrong <= 3)
                    ADD_FAILURE() << size.width << " x " << size.height << " pixel " << c << ", " << r << ": "
                                  << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << " x " << size.height;
    }
}

TEST_F(framebuffer_grabber_test, three_byte_grabs_pack_red_green_blue_of_each_pixel)
{
    const struct {
        int y;
        int width;
        int height;
        // What follows the packed bytes: the caller's bytes, or the pack
        // buffer's filler.
        bool filler;
    } sizes[] = {{50, 10, 10, false}, {50, 200, 100, true},
                 // Across row 256, where a sample between two rows mixes
                 // texels far apart.
                 {200, 200, 100, true}};
    for (const auto& size : sizes) {
        const std::vector<uint8_t> bytes = grab_texels(100, size.y, size.width, size.height, false);
        const size_t packed = static_cast<size_t>(size.width) * size.height * 3;
        int wrong = 0;
        for (int r = 0; r < size.height; ++r) {
            for (int c = 0; c < size.width; ++c) {
                const qvl_rgba expected = source_texel(100 + c, size.y + r);
                const uint8_t* got = &bytes[(static_cast<size_t>(r) * size.width + c) * 3];
                if (!std::equal(expected.begin(), expected.begin() + 3, got) && ++wrong <= 3)
                    ADD_FAILURE() << size.width << " x " << size.height << " pixel " << c << ", " << r << ": "
                                  << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << " x " << size.height;
        const uint8_t after = size.filler ? 255 : untouched;
        EXPECT_EQ(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(packed), bytes.end(), after),
                  static_cast<std::ptrdiff_t>(bytes.size() - packed))
            << size.width << " x " << size.height;
    }
}

TEST_F(framebuffer_grabber_test, sizes_the_card_cannot_grab_are_refused_and_a_zero_grab_leaves_the_buffer)
{
    grabber = std::make_unique<qvl_framebuffer_grabber>();
    const int32_t side = qvl_framebuffer_grabber::largest_side();
    const struct {
        int32_t width;
        int32_t height;
        bool taken;
    } cases[] = {{-1, 4, false}, {4, -1, false},         {side + 1, 1, false}, {65536, 16384, false},
                 {4096, 4097, false}, {4096, 4096, true}, {0, 0, true},        {3, 2, true}};
    ASSERT_GT(side, 4096);
    for (const auto& c : cases) {
        const bool taken = grabber->set_size(c.width, c.height);
        EXPECT_EQ(taken, c.taken) << c.width << " x " << c.height;
        EXPECT_EQ(grabber->width(), taken ? c.width : 0) << c.width << " x " << c.height;
        EXPECT_EQ(grabber->height(), taken ? c.height : 0) << c.width << " x " << c.height;
    }
    ASSERT_TRUE(grabber->set_size(0, 0));
    std::vector<uint8_t> bytes(16, untouched);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, source);
    grabber->grab(0, 0, 1, 1);
    glDisable(GL_TEXTURE_2D);
    grabber->read(bytes.data());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), untouched), 16);
}
