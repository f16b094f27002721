#pragma once
// Tests that draw with OpenGL: a shown window with a compatibility context
// made current, and an offscreen target whose pixels are read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

class wxFrame;
class wxGLCanvas;
class wxGLContext;

using qvl_rgba = std::array<uint8_t, 4>;

// Opaque colours that tests draw and compare.
namespace qvl_test_colours {
inline constexpr qvl_rgba black{0, 0, 0, 255};
inline constexpr qvl_rgba white{255, 255, 255, 255};
inline constexpr qvl_rgba red{255, 0, 0, 255};
inline constexpr qvl_rgba green{0, 255, 0, 255};
inline constexpr qvl_rgba blue{0, 0, 255, 255};
inline constexpr qvl_rgba grey{128, 128, 128, 255};
inline constexpr qvl_rgba orange{200, 100, 40, 255};
} // namespace qvl_test_colours

// Each channel of two colours within the tolerance (steps of 255).
::testing::AssertionResult colours_near(const qvl_rgba& expected, const qvl_rgba& actual, int tolerance = 1);

// Framebuffer object with an RGBA8 colour texture and a 24-bit depth buffer.
class qvl_offscreen_target {
public:
    qvl_offscreen_target(int width, int height);
    ~qvl_offscreen_target();
    qvl_offscreen_target(const qvl_offscreen_target&) = delete;
    qvl_offscreen_target& operator=(const qvl_offscreen_target&) = delete;

    // Binds the target and sets the viewport to it.
    void bind();
    // Pixel at (x, y), y counted from the bottom row.
    qvl_rgba pixel(int x, int y);
    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    GLuint depth_ = 0;
};

// Projects the box left..right x bottom..top onto the viewport (depths -100
// to 100, as the program's frame step draws) with an identity model-view,
// and leaves the model-view mode.
void qvl_view_box(double left, double right, double bottom, double top);

// Clears the target to white and draws the texture over all of it with
// fixed-function texturing; a texture larger than the target is drawn from
// its lower left corner at one texel per pixel.
void qvl_draw_texture(GLuint texture, qvl_offscreen_target& target);

class qvl_gl_test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static wxFrame* frame;
    static wxGLCanvas* canvas;
    static wxGLContext* context;
};
