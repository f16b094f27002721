// Skin pictures as media of the media manager.
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_skin_picture_loader.h"
#include "tests/widgets/qvl_skin_test.h"
#include "widgets/qvl_skin.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A medium of the test whose picture decodes on a thread of its own when asked to.
class test_picture : public qvl_cached_media {
public:
    test_picture(uint32_t picture_width, uint32_t picture_height)
    {
        width = picture_width;
        height = picture_height;
    }

    ~test_picture() override
    {
        // The thread writes to this object, and destroying a thread that was never joined would
        // end the program.
        if (decoder_.joinable())
            decoder_.join();
    }

    // Reports 1 x 1 until the thread has waited a little and published the size.
    void decode_later(uint32_t picture_width, uint32_t picture_height)
    {
        width = 1;
        height = 1;
        // The size of 1 x 1 is set before the thread starts, so it cannot overwrite the final one.
        // In the thread the height is stored before the width.
        decoder_ = std::thread([this, picture_width, picture_height] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            height = picture_height;
            width = picture_width;
        });
    }

    int get_kind() const override { return media_kind_picture; }
    bool open(const wxString&) override { return true; }

    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override
    {
        // A made-up name that the tests recognise; no texture is created, so they need no OpenGL
        // context for it.
        texture = 77;
        without_consumer = consumer == nullptr;
        asked_frame = frame;
        ++requests;
    }

    int requests = 0;
    bool without_consumer = false;
    // Starts at a value other than 0, so that finding 0 proves a request for frame 0.
    uint32_t asked_frame = 99;

private:
    std::thread decoder_;
};

} // namespace

TEST_F(skin_without_atlas, picture_is_empty_unless_its_file_opens_as_a_medium)
{
    // A picture of 48 x 20 pixels as skin/keystone/grid/dots.png, written
    // between the runs: before it exists, and without a media manager, no
    // medium opens.
    struct picture_case {
        bool file;
        bool with_manager;
        bool opens;
    };
    // The order matters: the file written in the second case stays on disk, so the case without a
    // file has to come first.
    const picture_case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const picture_case& tried : cases) {
        SCOPED_TRACE(testing::Message() << "file " << tried.file << ", manager " << tried.with_manager);
        if (tried.file) {
            const std::vector<unsigned char> pixels(48 * 20 * 4, 200);
            wxFileName::Mkdir(resources.folder() + "/skin/keystone/grid", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            ASSERT_TRUE(save_png(48, 20, pixels.data(), resources.folder() + "/skin/keystone/grid/dots.png", 4));
        }
        // Each case has its own manager, gone at the end of the round; the global pointer must
        // follow it, down to null after the last case.
        std::unique_ptr<qvl_mediamanager> manager(tried.with_manager ? new qvl_mediamanager : nullptr);
        EXPECT_EQ(the_media_manager, manager.get());
        const qvl_skin_picture picture = qvl_skin::load_picture({"keystone", "grid", "dots"});
        EXPECT_EQ(picture.texture != 0, tried.opens);
        EXPECT_EQ(picture.width, tried.opens ? 48.0 : 0.0);
        EXPECT_EQ(picture.height, tried.opens ? 20.0 : 0.0);
        // The picture fills part of a texture whose sides are rounded up to powers of two: 48 of
        // 64 across and 20 of 32 in height.
        EXPECT_EQ(picture.u, tried.opens ? 48.0 / 64 : 0.0);
        EXPECT_EQ(picture.v, tried.opens ? 20.0 / 32 : 0.0);
    }
    EXPECT_EQ(the_media_manager, nullptr);
}

TEST(skin_picture, takes_size_fraction_and_texture_of_the_medium)
{
    struct size_case {
        uint32_t width, height;
        double u, v;
    };
    // The cases cover sides between powers of two, sides that are exact powers and fill the
    // texture, and 1025, one past a power, which doubles the texture side to 2048.
    const size_case cases[] = {
        {300, 200, 300.0 / 512, 200.0 / 256},
        {512, 256, 1.0, 1.0},
        {3, 1025, 3.0 / 4, 1025.0 / 2048},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.width);
        test_picture medium(c.width, c.height);
        const qvl_skin_picture picture = skin_picture_of(medium);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_DOUBLE_EQ(picture.u, c.u);
        EXPECT_DOUBLE_EQ(picture.v, c.v);
        EXPECT_EQ(picture.texture, 77u);
        // The texture is asked for once, for frame 0 and without a consuming clip.
        EXPECT_EQ(medium.requests, 1);
        EXPECT_TRUE(medium.without_consumer);
        EXPECT_EQ(medium.asked_frame, 0u);
    }
}

TEST(skin_picture, waits_until_the_medium_has_decoded_its_picture)
{
    test_picture medium(0, 0);
    // From here the medium reports 1 x 1 for about 100 ms. A loader that did not wait would return
    // a width and height of 1 and a fraction of 1, so the checks below hold just for the size
    // published later.
    medium.decode_later(300, 200);
    const qvl_skin_picture picture = skin_picture_of(medium);
    EXPECT_EQ(picture.width, 300.0);
    EXPECT_EQ(picture.height, 200.0);
    EXPECT_DOUBLE_EQ(picture.u, 300.0 / 512);
}
