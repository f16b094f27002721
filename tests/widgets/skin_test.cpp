/*
 * Draws the skin's graphics into an offscreen target and compares them pixel by pixel with the
 * atlas bitmap, which FreeImage reads independently of the skin. map_unit_square clears the target
 * and scales it to one target pixel per atlas pixel, a qvl_skin call draws, and count_mismatches
 * then reads target and picture side by side. The atlas has to be in the resources folder before a
 * test body builds its qvl_skin, so the skin_atlas constructor writes it there. The last test asks
 * acquire_texture for textures and queries GL for their size, format, wrapping and contents.
 */
#include "widgets/qvl_skin.h"

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_test_files.h"
#include "tests/widgets/qvl_skin_test.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/qvl_freeimage.h"

namespace {

std::filesystem::path shipped_atlas_path()
{
    return std::filesystem::path(QVL_SOURCE_RESOURCES) / "skin" / "default.bmp";
}

// Lets unique_ptr free the bitmap through FreeImage, which allocated it; unique_ptr skips the call
// when the load gave null.
struct freeimage_unloader {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};

// The shipped atlas as the image library reads it, y counted from the bottom row.
class atlas_picture {
public:
    // Reads the source tree's file rather than the copy in the resources folder, so the expected
    // pixels do not depend on how the skin finds or decodes its atlas.
    atlas_picture() : bitmap_(FreeImage_Load(FIF_BMP, shipped_atlas_path().c_str())) {}

    bool ok() const { return bitmap_ != nullptr; }

    // Needs ok() to be true, which the tests assert first. The result of the lookup is not
    // checked: a pixel FreeImage cannot deliver keeps the zeros of colour and comes back black.
    // Alpha is set to 255 because the comparison expects opaque graphics.
    qvl_rgba pixel(unsigned x, unsigned y) const
    {
        RGBQUAD colour{};
        FreeImage_GetPixelColor(bitmap_.get(), x, y, &colour);
        return {colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 255};
    }

private:
    std::unique_ptr<FIBITMAP, freeimage_unloader> bitmap_;
};

// Half-open in both directions: x_to and y_to are the first column and row past the rectangle. {0,
// 15, 351, 381} is 15 x 30 pixels and ends at column 14, row 380.
struct atlas_rect {
    unsigned x_from, x_to, y_from, y_to;
    int width() const { return static_cast<int>(x_to - x_from); }
    int height() const { return static_cast<int>(y_to - y_from); }
};

const atlas_rect pad_rect{0, 15, 351, 381};

// Maps the unit square onto the target's pixels (0, 0) to (width, height).
void map_unit_square(qvl_offscreen_target& target, int width, int height)
{
    target.bind();
    glClearColor(1, 0, 1, 1);
    // glClear ignores the viewport, so the whole target turns magenta, including the part outside
    // width x height. A pixel that still reads 255,0,255,255 afterwards was not drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With the modelview matrix at identity, a quad from (0, 0) to (1, 1) fills exactly the
    // viewport, which gives each atlas pixel one target pixel to compare.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Allows a difference of 2 per channel for rounding on the way through the texture and the
// framebuffer. Alpha counts too, so against the atlas's 255 a drawn pixel needs at least 253.
bool atlas_near(const qvl_rgba& a, const qvl_rgba& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 2)
            return false;
    return true;
}

std::string describe(const qvl_rgba& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]);
}

// Pixel (i, j) of the drawn area shows atlas pixel at(i, j).
template <class Mapping>
int count_mismatches(qvl_offscreen_target& target, const atlas_picture& atlas, const atlas_rect& rect,
                     int column_step, Mapping at)
{
    int mismatches = 0;
    for (int j = 0; j < rect.height(); ++j) {
        // Rows are all read, while columns may be thinned out: a 240 x 15 bar with step 5 reads
        // columns 0, 5 up to 235, which makes 48 x 15 = 720 comparisons instead of 3600.
        for (int i = 0; i < rect.width(); i += (i + 1 == rect.width() ? 1 : column_step)) {
            const auto [x, y] = at(i, j);
            const qvl_rgba drawn = target.pixel(i, j);
            const qvl_rgba expected = atlas.pixel(x, y);
            // The increment runs only for a differing pixel, and the count goes on past 3. A
            // wholly wrong graphic thus prints three samples while the return value still gives
            // the full number.
            if (!atlas_near(drawn, expected) && ++mismatches <= 3)
                ADD_FAILURE() << "drawn pixel (" << i << ", " << j << ") " << describe(drawn)
                              << ", atlas pixel (" << x << ", " << y << ") " << describe(expected);
        }
    }
    return mismatches;
}

int count_mismatches(qvl_offscreen_target& target, const atlas_picture& atlas, const atlas_rect& rect,
                     int column_step)
{
    // The upright case: drawn pixel (0, 0) of the pad stands for atlas pixel (0, 351). Both sides
    // count y from the bottom, so no row has to be flipped.
    return count_mismatches(target, atlas, rect, column_step, [&rect](int i, int j) {
        return std::pair<unsigned, unsigned>(rect.x_from + i, rect.y_from + j);
    });
}

// A resources folder holding the shipped atlas.
class skin_atlas : public qvl_gl_test {
protected:
    // Runs after the members are constructed and before the test body, so the file is in place
    // when a test creates its qvl_skin.
    skin_atlas() { resources.write("skin/default.bmp", shipped_resource("skin/default.bmp")); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_recorded_log log;
    atlas_picture atlas;
    // Large enough for the graphics drawn here: the widest are the 240-pixel bars and the tallest
    // is the 30-pixel pad, which leaves magenta columns beside them.
    qvl_offscreen_target target{256, 32};
};

class texture_pool : public skin_without_atlas {
};

} // namespace

TEST_F(skin_atlas, pad_shows_the_atlas_pixels_of_its_rectangle)
{
    ASSERT_TRUE(atlas.ok());
    qvl_skin skin;
    ASSERT_TRUE(skin.loaded());
    EXPECT_NE(skin.texture(), 0u);
    EXPECT_FLOAT_EQ(skin.atlas_size(), 512.0f);
    EXPECT_TRUE(log.lines.empty());

    map_unit_square(target, pad_rect.width(), pad_rect.height());
    skin.draw_pad();
    EXPECT_EQ(count_mismatches(target, atlas, pad_rect, 1), 0);
    // The viewport kept the pad inside its area.
    EXPECT_EQ(target.pixel(pad_rect.width(), 0), (qvl_rgba{255, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The skin's own rectangles are checked against this table. The bars meet without a gap, as bar a
// ends at row 452 (exclusive) and bar b starts there, whereas the top pieces skip a column: 75
// belongs to neither top a nor top b.
TEST_F(skin_atlas, every_fixed_graphic_shows_its_atlas_rectangle)
{
    ASSERT_TRUE(atlas.ok());
    qvl_skin skin;
    struct graphic {
        const char* name;
        void (qvl_skin::*draw)();
        atlas_rect rect;
    };
    const graphic graphics[] = {
        {"pad", &qvl_skin::draw_pad, {0, 15, 351, 381}},
        {"bar a", &qvl_skin::draw_bar_a, {0, 240, 437, 452}},
        {"bar b", &qvl_skin::draw_bar_b, {0, 240, 452, 467}},
        {"bar c", &qvl_skin::draw_bar_c, {0, 240, 467, 482}},
        {"bar d", &qvl_skin::draw_bar_d, {0, 240, 482, 497}},
        {"top a", &qvl_skin::draw_top_a, {0, 75, 497, 512}},
        {"top b", &qvl_skin::draw_top_b, {76, 90, 497, 512}},
        {"top c", &qvl_skin::draw_top_c, {91, 105, 497, 512}},
        {"top d", &qvl_skin::draw_top_d, {106, 210, 497, 512}},
        {"top e", &qvl_skin::draw_top_e, {211, 330, 497, 512}},
    };
    for (const graphic& g : graphics) {
        SCOPED_TRACE(g.name);
        // Repeated for each graphic, since the viewport has to match its size and the previous
        // drawing must be cleared away.
        map_unit_square(target, g.rect.width(), g.rect.height());
        (skin.*g.draw)();
        EXPECT_EQ(count_mismatches(target, atlas, g.rect, 5), 0);
    }
}

// Sets a binding and a colour that the skin would not choose itself, draws, then asks GL what is
// left. The skin is built before the set-up, so nothing done during its construction can stand
// between the set-up and the queries.
TEST_F(skin_atlas, drawing_keeps_the_gl_state_of_the_caller)
{
    qvl_skin skin;
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    map_unit_square(target, 15, 30);
    skin.draw_pad();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(GLuint(bound), other);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Green alone is compared. 0.4 differs from the 1 of plain white, so a colour left behind for
    // untinted texturing would show.
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);
}

// Checks the contract for callers that draw their own quad: bind_atlas_rect leaves a texture
// matrix that maps coordinates from -0.5 to 0.5 onto the rectangle. Because that range is centred
// on zero, a turn about the origin by 180 degrees maps the rectangle onto itself.
TEST_F(skin_atlas, bound_rectangle_covers_texture_coordinates_of_half_a_unit_and_turns)
{
    ASSERT_TRUE(atlas.ok());
    qvl_skin skin;
    struct turn {
        float angle;
        bool flipped;
    };
    for (const turn& t : {turn{0.0f, false}, turn{180.0f, true}}) {
        SCOPED_TRACE(t.angle);
        map_unit_square(target, pad_rect.width(), pad_rect.height());
        skin.bind_atlas_rect(pad_rect.x_from, pad_rect.x_to, pad_rect.y_from, pad_rect.y_to, t.angle);
        GLint mode = 0;
        // Asked before glBegin, because glGet calls are errors between glBegin and glEnd.
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_TEXTURE);
        glEnable(GL_TEXTURE_2D);
        // Under GL's default texture environment the texel is multiplied by the current colour, so
        // white leaves the atlas pixels unchanged for the comparison.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(-0.5f, -0.5f);
        glVertex2f(0, 0);
        glTexCoord2f(0.5f, -0.5f);
        glVertex2f(1, 0);
        glTexCoord2f(0.5f, 0.5f);
        glVertex2f(1, 1);
        glTexCoord2f(-0.5f, 0.5f);
        glVertex2f(0, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        // Still acts on the texture matrix, as the mode is GL_TEXTURE until the next line. In the
        // opposite order the atlas mapping would stay in force and distort later textured drawing.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(count_mismatches(target, atlas, pad_rect, 1, [&t](int i, int j) {
                      // Turned by 180 degrees, drawn pixel (0, 0) shows the opposite corner: 15 -
                      // 1 - 0 = 14 and 381 - 1 - 0 = 380. The extra 1 is there because the upper
                      // bounds are exclusive.
                      return t.flipped ? std::pair<unsigned, unsigned>(pad_rect.x_to - 1 - i,
                                                                       pad_rect.y_to - 1 - j)
                                       : std::pair<unsigned, unsigned>(pad_rect.x_from + i,
                                                                       pad_rect.y_from + j);
                  }),
                  0);
    }
}

// A skin without its atlas stays usable: the failure costs one log line, the texture name is 0,
// and the draw calls still produce a quad without GL errors.
TEST_F(skin_without_atlas, reports_once_and_draws_with_texture_zero)
{
    qvl_skin skin;
    EXPECT_FALSE(skin.loaded());
    EXPECT_EQ(skin.texture(), 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "cannot load skin texture");

    qvl_offscreen_target target(16, 16);
    map_unit_square(target, 16, 16);
    skin.draw_pad();
    skin.draw_bar_a();
    skin.draw_top_e();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(target.pixel(8, 8), (qvl_rgba{255, 0, 255, 255})); // the quad was drawn
    EXPECT_EQ(log.lines.size(), 1u); // drawing does not try to load again
}

TEST_F(skin_without_atlas, unreadable_atlas_is_reported)
{
    // The file exists and begins with the two letters of a BMP header, so here decoding fails
    // rather than the search for the file. The outcome must equal that of a missing file.
    resources.write("skin/default.bmp", "BM not a picture");
    qvl_skin skin;
    EXPECT_FALSE(skin.loaded());
    EXPECT_EQ(skin.texture(), 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "cannot load skin texture");
}

TEST_F(texture_pool, hands_out_power_of_two_textures_of_the_kind_with_black_texels)
{
    struct texture_case {
        int width, height, kind;
        GLenum format;
        GLint texture_width, texture_height;
        GLint internal_format;
    };
    // Sizes go up to the next power of two, 300 x 200 becoming 512 x 256; exact powers stay, and
    // zero or negative sizes become 1. For plain textures the pixel format decides between RGB8
    // and RGBA8, while the DXT kinds bring their own internal format.
    const texture_case cases[] = {
        {300, 200, texture_kind_plain, GL_RGBA, 512, 256, GL_RGBA8},
        {512, 512, texture_kind_plain, GL_BGRA, 512, 512, GL_RGBA8},
        {1, 1, texture_kind_plain, GL_RGB, 1, 1, GL_RGB8},
        {0, -5, texture_kind_plain, GL_RGB, 1, 1, GL_RGB8},
        {100, 60, texture_kind_dxt1, GL_RGB, 128, 64, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {64, 33, texture_kind_dxt5, GL_RGBA, 64, 64, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    };
    for (const texture_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " kind " << c.kind);
        GLuint texture = acquire_texture(c.width, c.height, 2, c.kind, c.format);
        // A name that was merely generated is no texture until it has been bound once, so this
        // shows that the texture was really set up.
        ASSERT_TRUE(glIsTexture(texture));
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0, internal_format = 0, wrap = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(width, c.texture_width);
        EXPECT_EQ(height, c.texture_height);
        EXPECT_EQ(internal_format, c.internal_format);
        EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);
        // Filled with 1 so that a glGetTexImage that writes nothing would count as lit texels
        // instead of passing for black. The cast comes first so that the product is computed in
        // size_t.
        std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        size_t lit = 0; // colour bytes other than black
        for (size_t i = 0; i < texels.size(); ++i)
            lit += i % 4 != 3 && texels[i] != 0;
        // Alpha, every fourth byte, is left out: formats without alpha read back as opaque.
        EXPECT_EQ(lit, 0u);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(log.lines.empty());
}
