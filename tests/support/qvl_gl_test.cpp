/*
 * Gives a test suite one shown window with an OpenGL context, and gives its tests an offscreen
 * framebuffer to draw into and read back. The suite's window, canvas and context are static, made
 * before its first test and dropped after its last, and each test makes the context current again.
 * Targets and drawing helpers need that context, and they change bindings, matrices and viewport
 * without restoring them.
 */
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_glattributes.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>

#include <algorithm>

wxFrame* qvl_gl_test::frame = nullptr;
wxGLCanvas* qvl_gl_test::canvas = nullptr;
wxGLContext* qvl_gl_test::context = nullptr;

void qvl_gl_test::SetUpTestSuite()
{
    qvl_test_gui();
    frame = new wxFrame(nullptr, wxID_ANY, "GL test", wxDefaultPosition, wxSize(320, 240));
    canvas = new wxGLCanvas(frame, qvl_canvas_attributes());
    const wxGLContextAttrs context_attributes = qvl_context_attributes();
    context = new wxGLContext(canvas, nullptr, &context_attributes);
    frame->Show();
    qvl_run_events(50);
    // GLEW looks up its entry points through the current context, so this must come before
    // glewInit, and after the window has had events to be shown.
    canvas->SetCurrent(*context);
    glewExperimental = GL_TRUE;
    glewInit();
}

void qvl_gl_test::TearDownTestSuite()
{
    delete context;
    context = nullptr;
    // The canvas is a child of the frame and goes with it, so its pointer is only cleared. Destroy
    // defers the deletion of a top-level window, which is why events run afterwards.
    if (frame)
        frame->Destroy();
    frame = nullptr;
    canvas = nullptr;
    qvl_run_events(10);
}

void qvl_gl_test::SetUp()
{
    // A fatal failure in SetUp keeps the test body from running, so no test draws without a
    // context.
    ASSERT_TRUE(context && context->IsOK());
    canvas->SetCurrent(*context);
}

// The target stays bound with its viewport set, so a test can draw right after making it.
qvl_offscreen_target::qvl_offscreen_target(int width, int height) : width_(width), height_(height)
{
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
}

qvl_offscreen_target::~qvl_offscreen_target()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &texture_);
}

void qvl_offscreen_target::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

qvl_rgba qvl_offscreen_target::pixel(int x, int y)
{
    qvl_rgba rgba{};
    // Only the read binding changes, so drawing goes on into whatever target was bound for it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void qvl_view_box(double left, double right, double bottom, double top)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void qvl_draw_texture(GLuint texture, qvl_offscreen_target& target)
{
    target.bind();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    GLint texture_width = 1, texture_height = 1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texture_width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texture_height);
    // The share of the texture that fits at one texel per pixel: a 256 texel wide texture on a 64
    // pixel target gives 0.25, so 64 texels cover 64 pixels. A smaller texture is capped at 1 and
    // stretched.
    const float s = std::min(1.0f, static_cast<float>(target.width()) / static_cast<float>(texture_width));
    const float t = std::min(1.0f, static_cast<float>(target.height()) / static_cast<float>(texture_height));
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(s, 0);
    glVertex2f(1, -1);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(0, t);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

::testing::AssertionResult colours_near(const qvl_rgba& expected, const qvl_rgba& actual, int tolerance)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        // With tolerance 1, 128 against 129 passes and 128 against 130 fails; one channel too far
        // off is enough.
        if (std::abs(int(expected[i]) - int(actual[i])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "expected (" << int(expected[0]) << ", " << int(expected[1]) << ", " << int(expected[2])
                   << ", " << int(expected[3]) << "), got (" << int(actual[0]) << ", " << int(actual[1]) << ", "
                   << int(actual[2]) << ", " << int(actual[3]) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
