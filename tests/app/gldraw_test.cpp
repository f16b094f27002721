/*
 * Draws with the program's OpenGL helpers into small offscreen targets and checks the pixels read
 * back, along with the GL state the helpers leave behind. begin_drawing resets the state and
 * chooses the mapping from drawing units to pixels, so each test can work out which pixel a shape
 * must cover. Probes sit at pixel centres or a few pixels away from an edge, so rounding does not
 * decide the result. Colour, clock, active texture unit and point size outlive a single call, so
 * tests that change the last three put them back.
 */
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_floatrect.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

using matrix = std::array<GLfloat, 16>;

constexpr qvl_rgba background{0, 0, 0, 255};
constexpr qvl_rgba texture_color{255, 128, 0, 255};
constexpr qvl_rgba outline_color{64, 64, 64, 255}; // palette entry 6

// Asks OpenGL itself for the current colour, whereas current_gl_color() gives the one the program
// remembers; the two differ while a pulsing colour is set.
std::array<GLfloat, 4> gl_color()
{
    std::array<GLfloat, 4> color{};
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    return color;
}

matrix modelview()
{
    matrix value{};
    glGetFloatv(GL_MODELVIEW_MATRIX, value.data());
    return value;
}

// Binds the target, clears it to black and maps the given rectangle of
// drawing units onto it.
void begin_drawing(qvl_offscreen_target& target, double left, double right, double bottom,
                   double top)
{
    target.bind();
    // A scissor box left enabled would also limit glClear, and old pixels would remain outside it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so the projection of an earlier call has to be
    // replaced by the identity first.
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    // Modelview stays the current matrix mode, so a later glTranslatef in a test moves the drawing
    // and not the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A texture of RGBA pixels, rows from the bottom, sampled without filtering.
class test_texture {
public:
    test_texture(int width, int height, const std::vector<qvl_rgba>& pixels)
    {
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        // The default minifying filter needs mipmaps; with level 0 alone the texture would be
        // incomplete and would not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Needs the GL context to be current still, so a texture must not outlive its test.
    ~test_texture() { glDeleteTextures(1, &name_); }
    // A copy would hold the same texture name and delete it a second time.
    test_texture(const test_texture&) = delete;
    test_texture& operator=(const test_texture&) = delete;
    GLuint name() const { return name_; }

private:
    GLuint name_ = 0;
};

} // namespace

TEST_F(qvl_gl_test, set_color_is_remembered_and_pulsing_leaves_it_alone)
{
    const qvl_color color{0.2f, 0.4f, 0.6f, 1};
    gl_set_color(color);
    EXPECT_EQ(current_gl_color(), color);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(gl_color(), (std::array<GLfloat, 4>{0.2f, 0.4f, 0.6f, 1}));

    struct pulse_case {
        int64_t clock;
        float offset;
    };
    // The offset rises from -0.15 to 0.15 within each second: 0.3 x (clock mod 1000) / 1000 -
    // 0.15. For 2250 that is 0.3 x 0.25 - 0.15 = -0.075.
    const pulse_case cases[] = {{1500, 0}, {1000, -0.15f}, {2250, -0.075f}, {1999, 0.1497f}};
    const qvl_color base{0.5f, 0.5f, 0.5f, 0.8f};
    for (const pulse_case& pulse : cases) {
        global_clock = pulse.clock;
        gl_color_pulsing(base);
        const std::array<GLfloat, 4> shown = gl_color();
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(shown[channel], 0.5f + pulse.offset, 1e-5) << pulse.clock;
        // Only red, green and blue pulse; the alpha stays that of the base colour.
        EXPECT_FLOAT_EQ(shown[3], 0.8f) << pulse.clock;
        EXPECT_EQ(current_gl_color(), color) << pulse.clock;
    }
    // The clock is a global, so the last case's time must not reach other tests.
    global_clock = 0;
}

TEST_F(qvl_gl_test, textured_rect_is_tinted_white_and_outlined)
{
    qvl_offscreen_target target(64, 64);
    begin_drawing(target, 0, 64, 0, 64);
    test_texture texture(1, 1, {texture_color});
    const matrix before = modelview();
    // One unit is one pixel here, so edges at 8.5 and 55.5 run through the centres of pixels 8 and
    // 55, where the outline is probed.
    draw_textured_rect(texture.name(), 8.5f, 8.5f, 55.5f, 55.5f, 1, 1);
    EXPECT_EQ(modelview(), before);
    // The outline's colour stays the current one after the call; the earlier colour is not
    // restored.
    EXPECT_EQ(current_gl_color(), ui_palette[6]);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(target.pixel(32, 32), texture_color);
    EXPECT_EQ(target.pixel(8, 32), outline_color);
    EXPECT_EQ(target.pixel(55, 32), outline_color);
    EXPECT_EQ(target.pixel(32, 8), outline_color);
    EXPECT_EQ(target.pixel(32, 55), outline_color);
    EXPECT_EQ(target.pixel(4, 4), background);
}

TEST_F(qvl_gl_test, texture_fitted_keeps_the_render_aspect_inside_the_box)
{
    // 16 pixels per unit; the box (0, 1)-(4, 3) is centred on pixel (48, 32).
    struct fit_case {
        int render_width, render_height;
        float picture_width, picture_height; // units
    };
    // The larger side that fits decides the scale: 640 x 480 in a box 4 wide and 2 high is limited
    // by the height, so the width is 2 x 4 / 3 = 8/3.
    const fit_case cases[] = {
        {640, 480, 8.0f / 3, 2}, // 4 x 3 scaled down by 2/3
        {480, 640, 1.5f, 2},     // portrait: as high as the box
        {640, 320, 4, 2},        // exactly the box
    };
    qvl_temp_resources resources;
    qvl_offscreen_target target(96, 64);
    test_texture texture(1, 1, {texture_color});
    for (const fit_case& fit : cases) {
        {
            // The render size reaches draw_texture_fitted through the settings, so they have to be
            // in use while it draws.
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/out/", "sizeX", fit.render_width);
            settings->set_int("/windows/out/", "sizeY", fit.render_height);
            begin_drawing(target, -1, 5, 0, 4);
            draw_texture_fitted(texture.name(), qvl_floatrect{0, 1, 4, 3}, 0, 1, 1);
        }
        // Half the picture's width at 16 pixels per unit is 8 times the width: for 8/3 units the
        // edges lie at 48 - 21.3 and 48 + 21.3, cut to 26 and 69.
        const int left = static_cast<int>(48 - 8 * fit.picture_width);
        const int right = static_cast<int>(48 + 8 * fit.picture_width);
        const int bottom = static_cast<int>(32 - 8 * fit.picture_height);
        const int top = static_cast<int>(32 + 8 * fit.picture_height);
        // Three pixels to either side of an edge clear the rounding above. For 640 x 480 the outer
        // probe at 23 is still inside the box, which begins at 16, so it shows that the box is not
        // filled.
        const std::array<int, 2> inside_x{left + 3, right - 3};
        const std::array<int, 2> outside_x{left - 3, right + 3};
        for (int x : inside_x)
            EXPECT_EQ(target.pixel(x, 32), texture_color) << fit.render_width << " x " << x;
        for (int x : outside_x)
            EXPECT_EQ(target.pixel(x, 32), background) << fit.render_width << " x " << x;
        EXPECT_EQ(target.pixel(48, bottom + 3), texture_color) << fit.render_width;
        EXPECT_EQ(target.pixel(48, top - 3), texture_color) << fit.render_width;
        EXPECT_EQ(target.pixel(48, bottom - 3), background) << fit.render_width;
        EXPECT_EQ(target.pixel(48, top + 3), background) << fit.render_width;
    }
}

TEST_F(qvl_gl_test, multitex_quad_maps_corners_and_feeds_only_the_given_units)
{
    qvl_offscreen_target target(64, 64);
    begin_drawing(target, -1, 1, -1, 1);
    const qvl_rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    const qvl_rgba white{255, 255, 255, 255};
    // Red and green form the bottom row, blue and white the top one, so each corner of the quad
    // shows its own colour.
    test_texture texture(2, 2, {red, green, blue, white});
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.name());
    draw_multitex_quad(1, 1, 1, -1, 1);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(target.pixel(8, 8), red);
    EXPECT_EQ(target.pixel(56, 8), green);
    EXPECT_EQ(target.pixel(8, 56), blue);
    EXPECT_EQ(target.pixel(56, 56), white);

    // Untextured: a plain quad in the current colour, texture coordinates untouched.
    begin_drawing(target, -1, 1, -1, 1);
    // Units 0 and 2 get a recognisable value, so a draw that feeds them coordinates would show.
    glMultiTexCoord2f(GL_TEXTURE0, 0.7f, 0.7f);
    glMultiTexCoord2f(GL_TEXTURE2, 0.7f, 0.7f);
    glColor4f(0, 1, 0, 1);
    draw_multitex_quad(0, 1, 1, -0.5f, 0.5f);
    // The quad from -0.5 to 0.5 covers pixels 16 to 47, so (20, 44) lies inside it and (8, 8)
    // outside.
    EXPECT_EQ(target.pixel(32, 32), green);
    EXPECT_EQ(target.pixel(20, 44), green);
    EXPECT_EQ(target.pixel(8, 8), background);
    std::array<GLfloat, 4> coordinates{};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates.data());
    EXPECT_EQ(coordinates, (std::array<GLfloat, 4>{0.7f, 0.7f, 0, 1}));

    // Two units: both end at the last corner's (u, 0), the third is untouched.
    draw_multitex_quad(2, 0.5f, 0.25f, -0.5f, 0.5f);
    for (GLint unit : {0, 1, 2}) {
        // The coordinates queried are those of the active unit, so each unit is selected before it
        // is read.
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates.data());
        const GLfloat expected = unit < 2 ? 0.5f : 0.7f;
        EXPECT_FLOAT_EQ(coordinates[0], expected) << unit;
    }
    // Texture binding and enabling act on the active unit, so later drawing needs unit 0 selected
    // again.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(qvl_gl_test, marker_circle_draws_dot_and_ring_and_restores_the_colour)
{
    qvl_offscreen_target target(64, 64);
    begin_drawing(target, 0, 64, 0, 64);
    // Puts the centre on the middle of pixel 32, so a ring of radius 20 passes through the centres
    // of pixels 52 and 12.
    glTranslatef(32.5f, 32.5f, 0);
    const qvl_color red{1, 0, 0, 1};
    gl_set_color(red);
    draw_marker_circle(32, 20);
    EXPECT_EQ(current_gl_color(), red);
    EXPECT_EQ(target.pixel(32, 32), (qvl_rgba{0, 0, 0, 255}));
    EXPECT_EQ(target.pixel(32, 52), (qvl_rgba{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(12, 32), (qvl_rgba{255, 0, 0, 255}));
    // Ten pixels from the centre is beyond the dot, whose radius is 7.5, and well inside the ring.
    EXPECT_EQ(target.pixel(32, 42), background);
    GLfloat value = 0;
    glGetFloatv(GL_LINE_WIDTH, &value);
    EXPECT_EQ(value, 1);
    glGetFloatv(GL_POINT_SIZE, &value);
    // The helper leaves its point size of 15 set, which is why the test puts it back to 1 at the
    // end.
    EXPECT_EQ(value, 15);
    EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
    GLint hint = 0;
    glGetIntegerv(GL_POINT_SMOOTH_HINT, &hint);
    EXPECT_EQ(hint, GL_FASTEST);
    glPointSize(1);
}

TEST_F(qvl_gl_test, rounded_rect_grows_by_the_radius_with_round_corners)
{
    qvl_offscreen_target target(64, 64);
    begin_drawing(target, 0, 64, 0, 64);
    GLUquadric* quadric = gluNewQuadric();
    glColor4f(1, 1, 1, 1);
    const matrix before = modelview();
    // The radius is added outside the given rectangle, so 20 to 44 is drawn as 10 to 54.
    draw_rounded_rect(quadric, 20, 20, 44, 44, 10);
    EXPECT_EQ(modelview(), before);
    gluDeleteQuadric(quadric);
    const qvl_rgba white{255, 255, 255, 255};
    struct probe {
        int x, y;
        bool filled;
    };
    // The corner arcs are centred on the given corners. Pixel (14, 14) has its middle 5.5 from
    // (20, 20) both ways, 7.8 in all, and is filled; (11, 11) is 8.5 both ways, 12.0 in all,
    // beyond the radius of 10.
    const probe probes[] = {
        {32, 11, true},  {32, 52, true},  {11, 32, true},  {52, 32, true},  // grown sides
        {14, 14, true},  {49, 14, true},  {14, 49, true},  {49, 49, true},  // inside the arcs
        {11, 11, false}, {52, 11, false}, {11, 52, false}, {52, 52, false}, // cut corners
        {8, 32, false},  {32, 56, false},
    };
    for (const probe& at : probes)
        EXPECT_EQ(target.pixel(at.x, at.y), at.filled ? white : background) << at.x << "," << at.y;
}
