// The mask as a picture file: an exported mask imports unchanged with its
// surface's default corners; a picture that cannot be read or written is
// reported and leaves the mask and an earlier file as they were.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_utils.h"

#include <random>
#include <string>

namespace {

class mask_picture_test : public qvl_keystone_test {
protected:
    void SetUp() override
    {
        qvl_keystone_test::SetUp();
        start(320, 240);
    }

    qvl_bitmask& mask() { return keystone().mask(); }
    wxFileName file(const std::string& name) const
    {
        return wxFileName(wxString::FromUTF8(resources->folder() + "/" + name));
    }

    // Grey noise, each pixel's alpha its own.
    std::vector<unsigned char> noise()
    {
        std::mt19937 random(7);
        std::vector<unsigned char> bytes(mask().pixel_bytes().size());
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const auto grey = static_cast<unsigned char>(random());
            bytes[i] = bytes[i + 1] = bytes[i + 2] = grey;
            bytes[i + 3] = static_cast<unsigned char>(random());
        }
        return bytes;
    }

    // The first pivot of the mask's surface.
    wxRealPoint first_corner() { return mask().surface()->pivot(0)->get_position(); }
};

} // namespace

TEST_F(mask_picture_test, an_exported_mask_imports_with_its_pixels_and_the_default_corners)
{
    const std::vector<unsigned char> painted = noise();
    mask().set_pixels(painted);
    const wxRealPoint corner = first_corner();
    mask().surface()->pivot(0)->set_position(corner.x - 0.1, corner.y + 0.2);
    ASSERT_TRUE(mask().save_file(file("mask.png")));
    mask().clear();
    ASSERT_TRUE(mask().load_file(file("mask.png")));
    EXPECT_EQ(mask().mask_width(), 320);
    EXPECT_EQ(mask().mask_height(), 240);
    EXPECT_TRUE(mask().pixel_bytes() == painted);
    EXPECT_EQ(first_corner(), corner);
}

TEST_F(mask_picture_test, an_imported_picture_gives_the_mask_its_size)
{
    std::vector<unsigned char> picture(64 * 32 * 4, 0);
    for (size_t i = 0; i < picture.size(); i += 4)
        picture[i + 3] = 255;
    picture[4 * (64 * 5 + 9) + 2] = 200;
    ASSERT_TRUE(save_png(64, 32, picture.data(), file("small.png").GetFullPath(), 4));
    ASSERT_TRUE(mask().load_file(file("small.png")));
    EXPECT_EQ(mask().mask_width(), 64);
    EXPECT_EQ(mask().mask_height(), 32);
    EXPECT_TRUE(mask().pixel_bytes() == picture);
}

TEST_F(mask_picture_test, a_picture_that_cannot_be_read_or_written_is_reported_and_the_mask_kept)
{
    resources->write("x.png", "this is text, not a picture");
    resources->write("x.qqq", "this is text, not a picture");
    const std::vector<unsigned char> painted = noise();
    mask().set_pixels(painted);
    const struct {
        const char* name;
        bool import;
        const char* message;
    } cases[] = {
        {"x.png", true, "cannot open image format "},
        {"x.qqq", true, "unknown image format "},
        {"missing.png", true, "cannot open image format "},
        {"x.jpg", false, "Cannot export the keystone mask to "},
        {"x.qqq", false, "unknown image format "},
    };
    for (const auto& c : cases) {
        qvl_recorded_log log;
        const bool done = c.import ? mask().load_file(file(c.name)) : mask().save_file(file(c.name));
        EXPECT_FALSE(done) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_TRUE(log.lines[0].StartsWith(c.message)) << log.lines[0];
        EXPECT_EQ(mask().mask_width(), 320) << c.name;
        EXPECT_TRUE(mask().pixel_bytes() == painted) << c.name;
    }
    EXPECT_FALSE(wxFileExists(file("x.jpg").GetFullPath())) << "nothing written";
}

TEST_F(mask_picture_test, an_export_to_a_full_disk_is_reported_and_leaves_the_earlier_file)
{
    ASSERT_TRUE(mask().save_file(file("kept.png")));
    const std::string earlier = qvl_read_file(file("kept.png").GetFullPath().utf8_string());
    mask().set_pixels(noise());
    qvl_recorded_log log;
    {
        const qvl_file_size_limit limit(earlier.size());
        EXPECT_FALSE(mask().save_file(file("kept.png")));
    }
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(qvl_read_file(file("kept.png").GetFullPath().utf8_string()), earlier);
}
