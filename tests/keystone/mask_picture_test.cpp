// The mask as a picture file: an exported mask imports unchanged with its
// surface's default corners; a picture that cannot be read or written is
// reported and leaves the mask and an earlier file as they were.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_utils.h"

#include <random>
#include <string>

namespace {

// Drives the mask's save_file and load_file through files in the test's resources folder,
// comparing pixel bytes, size, first corner, log lines and file contents before and after. The
// fixture starts a 320 x 240 keystone, and noise() fills a buffer sized to the mask as it stands
// at that moment. Where a call is meant to fail, the painting is set first, because unchanged
// bytes afterwards are the proof that the mask was left alone. The recorded log is made after that
// preparation, so the lines counted belong to the call under test.
class mask_picture_test : public qvl_keystone_test {
protected:
    void SetUp() override
    {
        qvl_keystone_test::SetUp();
        // The tests count on this size: the round trip expects 320 x 240 back, and the refusals
        // expect the width still to be 320.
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
        // The constant seed makes a failure repeatable. It also means that two calls for the same
        // mask size return the same bytes, so they cannot serve as two different paintings.
        std::mt19937 random(7);
        std::vector<unsigned char> bytes(mask().pixel_bytes().size());
        // Four bytes make a pixel, so the buffer's size has to be a multiple of four, or the write
        // at i + 3 would run past the end.
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const auto grey = static_cast<unsigned char>(random());
            bytes[i] = bytes[i + 1] = bytes[i + 2] = grey;
            // A second draw keeps alpha independent of grey. A pixel can have alpha 0 over a
            // nonzero grey, so the byte comparison also catches a round trip that drops the colour
            // under transparent pixels.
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
    // Moved away from the noted position so that the import has something to undo: a surface
    // keeping its moved corner fails the last check.
    mask().surface()->pivot(0)->set_position(corner.x - 0.1, corner.y + 0.2);
    ASSERT_TRUE(mask().save_file(file("mask.png")));
    // Cleared so that the painted bytes have to come from the file, not from what set_pixels left
    // behind.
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
    // Pixel 9 of row 5, third channel: 4 * (320 + 9) + 2 is byte 1318. A single mark off the
    // middle shows up a flip, a row and column mix-up or a swap of the first and third channels.
    picture[4 * (64 * 5 + 9) + 2] = 200;
    ASSERT_TRUE(save_png(64, 32, picture.data(), file("small.png").GetFullPath(), 4));
    ASSERT_TRUE(mask().load_file(file("small.png")));
    EXPECT_EQ(mask().mask_width(), 64);
    EXPECT_EQ(mask().mask_height(), 32);
    EXPECT_TRUE(mask().pixel_bytes() == picture);
}

TEST_F(mask_picture_test, a_picture_that_cannot_be_read_or_written_is_reported_and_the_mask_kept)
{
    // The same text is written under two names: x.png has to fail on its content, x.qqq already on
    // its extension.
    resources->write("x.png", "this is text, not a picture");
    // 2 x 2 red pixels, in a format that cannot tell its size before them.
    resources->write("x.gif", std::string("\x47\x49\x46\x38\x39\x61\x02\x00\x02\x00\xf0\x00\x00\xff\x00\x00"
                                          "\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00"
                                          "\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00\x3b",
                                          43));
    resources->write("x.qqq", "this is text, not a picture");
    const std::vector<unsigned char> painted = noise();
    mask().set_pixels(painted);
    // Each row is one import or export and a fragment of the reason it must log; the start of the
    // message is built in the loop. The mask is not painted again between rows, so damage done by
    // one row also fails those after it.
    const struct {
        const char* name;
        bool import;
        const char* reason;
    } cases[] = {
        {"x.png", true, "whose size can be read"},
        {"x.qqq", true, "names no picture format"},
        {"missing.png", true, "there is no such file"},
        {"x.gif", true, "whose size can be read before its pixels"},
        {"x.jpg", false, "the JPEG format cannot hold"},
        {"x.qqq", false, "names no picture format"},
    };
    for (const auto& c : cases) {
        // A new log for each row, so that one line means one report from this call.
        qvl_recorded_log log;
        const bool done = c.import ? mask().load_file(file(c.name)) : mask().save_file(file(c.name));
        EXPECT_FALSE(done) << c.name;
        // Fatal, because the checks below read lines[0], which an empty log does not have.
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        const wxString start = c.import ? "Cannot import " + file(c.name).GetFullPath() + " into the keystone mask: "
                                        : "Cannot export the keystone mask to " + file(c.name).GetFullPath() + ": ";
        EXPECT_TRUE(log.lines[0].StartsWith(start)) << log.lines[0];
        EXPECT_TRUE(log.lines[0].Contains(c.reason)) << log.lines[0];
        EXPECT_EQ(mask().mask_width(), 320) << c.name;
        EXPECT_TRUE(mask().pixel_bytes() == painted) << c.name;
    }
    // Only x.jpg can be checked this way, since x.qqq was written above as an import case.
    EXPECT_FALSE(wxFileExists(file("x.jpg").GetFullPath())) << "nothing written";
}

TEST_F(mask_picture_test, a_small_file_stating_a_huge_picture_is_refused_before_its_pixels_are_taken)
{
    // 68 bytes of PNG stating 16000 x 16000 pixels.
    resources->write("huge.png", std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
                                             "\x00\x00\x3e\x80\x00\x00\x3e\x80\x08\x06\x00\x00\x00\x41\x7e\xdf"
                                             "\xde\x00\x00\x00\x0b\x49\x44\x41\x54\x78\xda\x63\x60\x60\x00\x00"
                                             "\x00\x03\x00\x01\x2b\x09\x4d\x84\x00\x00\x00\x00\x49\x45\x4e\x44"
                                             "\xae\x42\x60\x82",
                                             68));
    const std::vector<unsigned char> painted = noise();
    mask().set_pixels(painted);
    qvl_recorded_log log;
    const size_t growth = qvl_peak_memory_growth([&] { EXPECT_FALSE(mask().load_file(file("huge.png"))); });
    // The bound is 67,108,864 bytes, while 16000 x 16000 pixels of four bytes would take
    // 1,024,000,000, so decoding the picture before refusing it cannot pass.
    EXPECT_LT(growth, size_t(64) << 20);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains(file("huge.png").GetFullPath()) && log.lines[0].Contains("16000 x 16000"))
        << log.lines[0];
    EXPECT_TRUE(mask().pixel_bytes() == painted);
}

TEST_F(mask_picture_test, an_export_to_a_full_disk_is_reported_and_leaves_the_earlier_file)
{
    ASSERT_TRUE(mask().save_file(file("kept.png")));
    const std::string earlier = qvl_read_file(file("kept.png").GetFullPath().utf8_string());
    // The noise holds two random bytes for each of 76,800 pixels, about 153,600 bytes that
    // compression can hardly shrink. The new picture must need more room than the earlier file, or
    // the limit below would not stop it.
    mask().set_pixels(noise());
    qvl_recorded_log log;
    {
        // The inner braces end the limit's life before the file is read back for the comparison.
        const qvl_file_size_limit limit(earlier.size());
        EXPECT_FALSE(mask().save_file(file("kept.png")));
    }
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(qvl_read_file(file("kept.png").GetFullPath().utf8_string()), earlier);
}

// The mask is as large as the render may be (8192 x 8192 pixels, more than
// other pictures may have): exported, it imports back the same. A mask
// larger still (only a layout's file can hold one) is not exported, and the
// message names the bound.
TEST_F(mask_picture_test, a_mask_of_the_largest_render_exports_a_picture_it_imports_back)
{
    struct sized {
        int width;
        int height;
        bool exported;
    };
    // The second size is a single row over the bound, so a limit that is off by one fails one of
    // the two cases.
    for (const sized c : {sized{8192, 8192, true}, sized{8192, 8193, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        mask().resize(c.width, c.height);
        std::vector<unsigned char> painted = mask().pixel_bytes();
        // Marks the first channel of pixel 7000 in row 4000, byte 131,100,000, deep inside the
        // picture, so that the comparison notices a row lost or shifted before it.
        painted[4 * (size_t(c.width) * 4000 + 7000)] = 17;
        mask().set_pixels(painted);
        const std::string name = "large-" + std::to_string(c.height) + ".png";
        qvl_recorded_log log;
        EXPECT_EQ(mask().save_file(file(name)), c.exported);
        if (!c.exported) {
            EXPECT_FALSE(wxFileExists(file(name).GetFullPath())) << "nothing written";
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(log.lines[0].Contains("8192 x 8192")) << log.lines[0];
            continue;
        }
        // Shrunk first, so that both the size and the pixels checked below must come from the
        // file.
        mask().resize(16, 16);
        EXPECT_TRUE(mask().load_file(file(name))) << (log.lines.empty() ? wxString() : log.lines[0]);
        EXPECT_EQ(mask().mask_height(), c.height);
        EXPECT_TRUE(mask().pixel_bytes() == painted);
        EXPECT_TRUE(log.lines.empty());
    }
}
