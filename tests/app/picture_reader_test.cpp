// Every picture is read through one reader: its stated size is read from
// its header by the image library and checked against the one bound of a
// picture (8192 x 4352 pixels) before a pixel is decoded, from a file (opened
// through the opener of show files) or from a document's bytes; what it
// refuses is named with the reason and what to do.
#include "core/qvl_picture_reader.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_watched_fifo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// 68 bytes of PNG stating 60000 x 60000 pixels of RGB (10 GB decoded).
const std::string stated_60000_png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60"
                                   "\x00\x00\xea\x60\x08\x02\x00\x00\x00\x0f\xb0\xe2\x15\x00\x00\x00\x0b\x49\x44\x41"
                                   "\x54\x78\x9c\x63\x60\x40\x05\x00\x00\x10\x00\x01\x39\xbd\x8f\x65\x00\x00\x00\x00"
                                   "\x49\x45\x4e\x44\xae\x42\x60\x82",
                                   68);
// A GIF of 2 x 2 red pixels: the image library cannot tell a GIF's size
// without decoding it.
const std::string red_gif("\x47\x49\x46\x38\x39\x61\x02\x00\x02\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04"
                          "\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00\x3b",
                          43);

// Less than one row of the stated picture's pixels.
constexpr size_t picture_reader_most_growth = size_t(16) << 20;

} // namespace

TEST(picture_reader, pictures_are_refused_by_their_stated_size_and_format_before_their_pixels)
{
    qvl_temp_resources resources;
    const std::string folder = resources.folder();
    resources.write("huge.png", stated_60000_png);
    resources.write("red.gif", red_gif);
    resources.write("text.png", "this is text, not a picture");
    ASSERT_EQ(std::system(("convert -size 100x10 xc:blue " + folder + "/wide.png").c_str()), 0);
    const qvl_watched_fifo pipe(folder + "/pipe.png");
    const struct {
        const char* name;
        int largest_side;
        const char* reason;
    } cases[] = {
        {"huge.png", 0, "the picture states 60000 x 60000 pixels; a picture may have at most 35651584 pixels "
                        "(8192 x 4352): make a smaller copy of it"},
        {"wide.png", 64, "the picture states 100 x 10 pixels; a picture may have sides of 1 to 64 pixels"},
        {"wide.png", 0, ""},
        {"red.gif", 0, "it holds no GIF picture whose size can be read before its pixels"},
        {"text.png", 0, "it holds no PNG picture whose size can be read before its pixels"},
        {"pipe.png", 0, "it is a named pipe (FIFO), not a regular file"},
        {"missing.png", 0, "there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_picture_reader reader(wxString::FromUTF8(folder + "/" + c.name));
        qvl_freeimage_bitmap picture;
        const size_t growth = qvl_peak_memory_growth([&] {
            if (reader.acceptable(c.largest_side))
                picture = reader.decode_32_bits();
        });
        EXPECT_LT(growth, picture_reader_most_growth);
        EXPECT_EQ(static_cast<bool>(picture), c.reason[0] == '\0');
        EXPECT_TRUE(reader.refusal().StartsWith(c.reason)) << reader.refusal();
        if (picture) {
            EXPECT_EQ(FreeImage_GetWidth(picture.get()), 100u);
            EXPECT_EQ(FreeImage_GetBPP(picture.get()), 32u);
        }
    }
    EXPECT_EQ(pipe.readers_seen(), 0) << "the pipe was opened";

    // The same picture held in a document's bytes.
    qvl_picture_reader held(reinterpret_cast<const unsigned char*>(stated_60000_png.data()), stated_60000_png.size(),
                            "PreviewPic");
    EXPECT_FALSE(held.acceptable());
    EXPECT_EQ(held.stated_width(), 60000);
    EXPECT_FALSE(held.decode()) << "nor decoded when asked without the check";
}
