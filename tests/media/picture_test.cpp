/*
 * Checks still pictures on their way from a PNG file to a texture. The tests write a small picture
 * of known pixels, open it through the manager, wait until its decoder has finished and then
 * request textures, comparing pixels, formats, log lines and the texture pool's behaviour. The
 * wait has to come before the requests, because decoding runs beside the main thread and a request
 * made too early may still answer black. Tests of the static limit run only alone in their
 * process, since an earlier picture would already have fixed the limit.
 */
#include "tests/media/qvl_media_test.h"

#include "core/qvl_picture_reader.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_pic.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using bytes_t = std::vector<unsigned char>;

// 64 x 48 pixels of 4 bytes make 12288 bytes, well above the limit of 1000 that the DXT5 tests
// set. The sides differ, so swapped width and height would show.
constexpr int picture_width = 64;
constexpr int picture_height = 48;

// B, G, R, A pixels, rows bottom-up: a smooth picture with a sharp corner.
bytes_t test_pixels()
{
    bytes_t pixels(size_t(picture_width) * picture_height * 4);
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            unsigned char* p = &pixels[(size_t(y) * picture_width + x) * 4];
            // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so neither ramp wraps around
            // in its byte.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 5);
            // The corner ends at a multiple of 4, so no 4 x 4 block of DXT5 straddles the jump
            // from 40 to 255.
            p[2] = x < 8 && y < 8 ? 255 : 40;
            p[3] = 255;
        }
    return pixels;
}

class still_picture : public qvl_media_test {
protected:
    wxString write_picture(const std::string& relative)
    {
        const wxString path = media_path(relative);
        // wxMkdir makes one level only, so the relative path may name just one folder that does
        // not exist yet.
        wxMkdir(wxFileName(path).GetPath());
        const bytes_t pixels = test_pixels();
        EXPECT_TRUE(save_png(picture_width, picture_height, pixels.data(), path, 4));
        return path;
    }

    // After the decoding, requests textures until one other than the black
    // texture comes; returns it and the number of requests.
    GLuint first_picture_texture(qvl_cached_media& medium, int& requests)
    {
        wait_for_decoder(medium);
        GLuint texture = black_texture;
        // The count goes up in the body, so on return it includes the request that brought the
        // picture. After five black answers the loop gives up and returns the black texture.
        for (requests = 0; texture == black_texture && requests < 5;) {
            medium.get_texture(texture, nullptr, 0);
            ++requests;
        }
        return texture;
    }

    // Returns without failing when the time limit passes, so a decoder that hangs shows up in the
    // caller's own checks. A medium that is no still picture makes the reference cast throw.
    void wait_for_decoder(qvl_cached_media& medium)
    {
        const auto& picture = dynamic_cast<qvl_cached_pic&>(medium);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (picture.is_decoding() && std::chrono::steady_clock::now() < end)
            wxMilliSleep(5);
        // wxLog holds back messages from other threads until the main thread flushes them. Without
        // this, the tests that count log lines could miss the decoder's.
        wxLog::FlushActive();
    }
};

// Asks the driver which format it really stored at level 0. The texture stays bound afterwards.
GLint internal_format(GLuint texture)
{
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

} // namespace

TEST_F(still_picture, shows_its_pixels_from_the_second_request)
{
    qvl_cached_media* medium = manager->open_media(write_picture("pictures/p.png"), false, false);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_picture);
    int requests = 0;
    const GLuint texture = first_picture_texture(*medium, requests);
    // The first request still answers black and the second brings the picture.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(internal_format(texture), GL_RGBA8);
    // An uncompressed texture loses nothing, so the bytes must match exactly.
    EXPECT_EQ(texture_bgra(texture, picture_width, picture_height), test_pixels());
    EXPECT_EQ(medium->picture_width(), 64u);
    // The height as a share of the width: 48 / 64 = 0.75.
    EXPECT_FLOAT_EQ(medium->extent_v, 0.75f);
}

TEST_F(still_picture, one_medium_per_file_whatever_the_path)
{
    const wxString absolute = write_picture("pictures/b.png");
    // The folder has to exist, or the path through "a/.." would name no file on disk.
    wxMkdir(media_path("a"));
    qvl_cached_media* relative = manager->open_media(media_path("a/../pictures/b.png"), false, false);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(manager->open_media(absolute, false, false), relative);
    EXPECT_EQ(manager->open_media(absolute, true, false), relative);
    EXPECT_EQ(manager->all_media.size(), 1u);
    EXPECT_EQ(manager->picture_media.size(), 1u);
    // The medium was opened by the roundabout path, yet it is listed under the plain one.
    EXPECT_EQ(manager->all_media[0], absolute);
    // The name "NULL" gives no medium and adds none, as the count after it shows.
    EXPECT_EQ(manager->open_media("NULL", false, false), nullptr);
    EXPECT_EQ(manager->media.size(), 1u);
}

TEST_F(still_picture, unknown_kinds_and_broken_pictures_are_reported)
{
    const wxString unknown = media_path("x.qqq");
    std::ofstream(unknown.utf8_string()) << "?";
    EXPECT_EQ(manager->open_media(unknown, false, false), nullptr);
    // The log is not cleared between the cases, so each one checks the total and then the newest
    // line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: Cannot open this media type: " + unknown);

    // A picture whose header cannot be read is refused before it is decoded.
    const wxString text = media_path("x.png");
    std::ofstream(text.utf8_string()) << "just some words";
    EXPECT_EQ(manager->open_media(text, false, false), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.lines[1].StartsWith("not opening " + text + " -- it holds no PNG picture")) << log.lines[1];

    // One whose header reads but whose pixels are cut off opens, and its
    // decoding is reported.
    const wxString cut = write_picture("broken/cut.png");
    std::string whole;
    ASSERT_TRUE(read_whole_file(cut, whole));
    const size_t pixels_begin = whole.find("IDAT");
    ASSERT_NE(pixels_begin, std::string::npos);
    // Keeps the four letters of the chunk type and 16 bytes after them. Everything before the
    // pixel data stays whole, so the header still reads.
    std::ofstream(cut.utf8_string(), std::ios::binary | std::ios::trunc) << whole.substr(0, pixels_begin + 20);
    qvl_cached_media* medium = manager->open_media(cut, false, false);
    ASSERT_NE(medium, nullptr);
    wait_for_decoder(*medium);
    // Starts at 0 so that the black texture must come from the call itself.
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 0);
    EXPECT_EQ(texture, black_texture);
    ASSERT_EQ(log.lines.size(), 3u) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.lines[2].StartsWith("not opening " + cut + " -- ")) << log.lines[2];

    EXPECT_EQ(manager->open_media(media_path("missing.png"), false, false), nullptr);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[3], "not opening " + media_path("missing.png") + " -- file does not exist");
}

// A picture with a side longer than the largest texture is stretched to a
// square of that side: a thin one whose square passes the bound of a
// picture's pixels (a gigabyte and more) is refused by name before it is
// decoded; with the shrink setting's smaller side, the same picture opens as
// that square.
TEST_F(still_picture, a_thin_picture_whose_stretched_square_passes_the_bound_is_refused)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The test needs a square beyond the bound: 8192 x 8192 = 67108864 pixels passes 35651584,
    // 4096 x 4096 would not. The product is taken in 64 bits because a side of 65536 would
    // overflow an int.
    ASSERT_GT(int64_t(largest) * largest, qvl_picture_reader::largest_picture_pixels);
    // One pixel too long is enough to call for stretching, while the file itself stays tiny.
    const int length = largest + 1;
    const bytes_t column(size_t(length) * 4, 200);
    const wxString thin = media_path("pictures/thin.png");
    wxMkdir(wxFileName(thin).GetPath());
    ASSERT_TRUE(save_png(1, length, column.data(), thin, 4));
    qvl_cached_media* medium = nullptr;
    // The wait is inside the measured call, so memory taken by a decoder would count too if the
    // picture opened after all.
    const size_t growth = qvl_peak_memory_growth([&] {
        medium = manager->open_media(thin, false, false);
        if (medium)
            wait_for_decoder(*medium);
    });
    EXPECT_EQ(medium, nullptr);
    // A square just past the bound would need over 136 MiB at 4 bytes a pixel, so 64 MiB tells a
    // refusal from a decoded picture.
    EXPECT_LT(growth, size_t(64) << 20);
    ASSERT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(log.lines[0], wxString::Format("not opening %s -- the picture states 1 x %d pixels, a side longer than "
                                             "%d, so that it would be stretched to %d x %d pixels; a picture may have "
                                             "at most 35651584 pixels (8192 x 4352): make a copy whose sides are at "
                                             "most %d pixels",
                                             thin, length, largest, largest, largest, largest));

    // With a largest edge of 64 the same file becomes a 64 x 64 square, both sides equal although
    // the picture is one pixel wide. The earlier refusal must not stick to the path.
    settings->set_int("/media/images/", "shrink", 1);
    settings->set_int("/media/images/", "maxedge", picture_width);
    medium = manager->open_media(thin, false, false);
    ASSERT_NE(medium, nullptr);
    wait_for_decoder(*medium);
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 0);
    EXPECT_EQ(medium->picture_width(), uint32_t(picture_width));
    EXPECT_EQ(medium->picture_height(), uint32_t(picture_width));
    EXPECT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.lines);
}

TEST_F(still_picture, above_the_static_limit_shows_dxt5_in_the_request_that_filled_it)
{
    // The limit is read once a process, with its first picture.
    if (!qvl_test_runs_alone())
        return;
    // Must be set before the first picture opens, or the limit is already fixed.
    settings->set_int("/media/images/", "image_maxbytes_for_static_texture", 1000);
    qvl_cached_media* medium = manager->open_media(write_picture("pictures/big.png"), false, false);
    ASSERT_NE(medium, nullptr);
    int requests = 0;
    const GLuint texture = first_picture_texture(*medium, requests);
    // Unlike a picture below the limit, which needs two requests, this one is filled and shown in
    // the same request.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(internal_format(texture), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    const bytes_t expected = test_pixels();
    const bytes_t shown = texture_bgra(texture, picture_width, picture_height);
    double error = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        error += std::abs(int(expected[i]) - int(shown[i]));
    // DXT5 is lossy, so the mean difference per byte is bounded instead of asking for equal bytes.
    EXPECT_LT(error / double(expected.size()), 8.0);
    manager->update(); // the frame texture goes back to the pool
    GLuint again = 0;
    medium->get_texture(again, nullptr, 0);
    // Compared with what was shown before, which already carries the compression's loss, so here
    // the bytes can be equal.
    EXPECT_EQ(texture_bgra(again, picture_width, picture_height), shown);
}

TEST_F(still_picture, a_reloaded_big_picture_gives_back_no_texture_another_user_holds)
{
    // The limit is read once a process, with its first picture.
    if (!qvl_test_runs_alone())
        return;
    settings->set_int("/media/images/", "image_maxbytes_for_static_texture", 1000);
    const wxString path = write_picture("pictures/big.png");
    qvl_cached_media* medium = manager->open_media(path, false, false);
    ASSERT_NE(medium, nullptr);
    int requests = 0;
    const GLuint shown = first_picture_texture(*medium, requests);
    ASSERT_NE(shown, black_texture);
    manager->update(); // the frame texture goes back to the pool
    // Asks the pool for the same size, tag and kind as the picture's frame texture, so that the
    // pool can hand out that very one.
    const auto dxt5_texture = [] {
        return acquire_texture(picture_width, picture_height, texture_tag_kept, texture_kind_dxt5, GL_RGBA);
    };
    const GLuint held = dxt5_texture();
    // Without this match the last check would prove nothing, since the reload could not give back
    // the texture held here.
    ASSERT_EQ(held, shown) << "another user now holds the picture's last texture";
    EXPECT_EQ(manager->reload_media(path), medium);
    wait_for_decoder(*medium);
    // Had the reload returned its old texture to the pool again, this request would get the one
    // still held.
    EXPECT_NE(dxt5_texture(), held) << "the pool hands one texture to two users";
}

TEST_F(still_picture, reload_rebuilds_the_same_object)
{
    const wxString path = write_picture("pictures/r.png");
    qvl_cached_media* medium = manager->open_media(path, false, false);
    ASSERT_NE(medium, nullptr);
    int requests = 0;
    first_picture_texture(*medium, requests);
    const int64_t bytes = texture_bytes;
    // With the file gone the reload has nothing to show, but the medium stays the same object, so
    // pointers to it remain valid and it answers black.
    wxRemoveFile(path);
    EXPECT_EQ(manager->reload_media(path), medium);
    EXPECT_EQ(manager->media.size(), 1u);
    GLuint texture = 0;
    medium->get_texture(texture, nullptr, 0);
    EXPECT_EQ(texture, black_texture);
    wxLog::FlushActive();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "not opening " + path + " -- file does not exist");
    // The texture of the first picture went back to the pool.
    EXPECT_EQ(acquire_texture(64, 48, texture_tag_kept, texture_kind_plain, GL_RGBA) != 0, true);
    // The total is unchanged after the request above, so that texture was reused and not newly
    // made.
    EXPECT_EQ(texture_bytes, bytes);
}
