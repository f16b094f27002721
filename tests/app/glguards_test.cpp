/*
 * These tests check the scope guards for OpenGL and GLX state by the same steps: set a known
 * state, open a scope with a guard in it, disturb the state, then compare what GL reports once the
 * guard's destructor has run. The helpers at the top read state back from GL or bring the target
 * and matrices to a known start. Since the tests run on one shared context, whatever a test
 * changes outside its guard has to be undone before it ends, or the next test starts from it.
 */
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_attrib_guard.h"
#include "core/qvl_fbo_guard.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_glstate.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_scissor_guard.h"

#include <GL/glx.h>

#include <array>
#include <functional>

using namespace qvl_test_colours;

namespace {

using box = std::array<GLint, 4>;
using matrix = std::array<GLfloat, 16>;


// Only for names that have a single value: glGetIntegerv writes as many integers as the name calls
// for, so GL_SCISSOR_BOX, with four, would write past the variable. That one has scissor_box().
GLint get_int(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

box scissor_box()
{
    box value{};
    glGetIntegerv(GL_SCISSOR_BOX, value.data());
    return value;
}

bool scissor_enabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

// The tests compare these arrays with ==, float by float and without tolerance. That works because
// a restored matrix should hold the very values read before, and a reset one exactly 0 and 1.
matrix get_matrix(GLenum name)
{
    matrix value{};
    glGetFloatv(name, value.data());
    return value;
}

matrix identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The matrices of a fresh context: identity, the model-view current.
void load_identity_matrices()
{
    // The order counts: GL_MODELVIEW comes last so that it stays the current mode. The texture
    // matrix belongs to the active texture unit, so the other units keep theirs.
    for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// The tests of the suite share one context: a test that sets up matrices for
// a guard to keep gives the context back with those of a fresh one.
struct identity_matrices_at_end {
    identity_matrices_at_end() = default;
    // A copy would reset the matrices a second time, at the end of its own scope and perhaps in
    // the middle of a test.
    identity_matrices_at_end(const identity_matrices_at_end&) = delete;
    identity_matrices_at_end& operator=(const identity_matrices_at_end&) = delete;
    ~identity_matrices_at_end() { load_identity_matrices(); }
};

// Clears the target to black outside any scissor box and resets the
// matrices, so that fill_white covers whatever the scissor box lets through.
void clear_black(qvl_offscreen_target& target)
{
    // The target is bound first because glClear acts on the bound framebuffer. The scissor test
    // has to be off by then, since it limits glClear too and would leave old pixels outside the
    // box. Texturing is switched off so that it can't alter the white that is drawn later.
    target.bind();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    load_identity_matrices();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// With identity matrices the rectangle from -1 to 1 spans the whole clip space, so only the
// scissor box decides which pixels turn white.
void fill_white()
{
    glColor4f(1, 1, 1, 1);
    glRectf(-1, -1, 1, 1);
}

} // namespace

TEST_F(qvl_gl_test, scissor_guard_restores_the_test_and_its_box)
{
    struct saved_state {
        bool enabled;
        box scissor;
    };
    // One case starts with the test off, the other with it on. The saved box is compared only in
    // the second, as it has no effect while the test is off.
    const saved_state cases[] = {{false, {0, 0, 320, 240}}, {true, {3, 4, 20, 30}}};
    for (const saved_state& before : cases) {
        glScissor(before.scissor[0], before.scissor[1], before.scissor[2], before.scissor[3]);
        before.enabled ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        {
            qvl_scissor_guard guard;
            // The scope flips the test to the opposite of the saved state and sets a third box, so
            // a guard that restored nothing would fail in both cases.
            before.enabled ? glDisable(GL_SCISSOR_TEST) : glEnable(GL_SCISSOR_TEST);
            glScissor(1, 1, 2, 2);
        }
        EXPECT_EQ(scissor_enabled(), before.enabled);
        if (before.enabled) {
            EXPECT_EQ(scissor_box(), before.scissor);
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(qvl_gl_test, nested_clips_draw_only_in_the_overlap_and_end_as_they_began)
{
    qvl_offscreen_target target(64, 64);
    clear_black(target);
    {
        // The arguments are two corners, not a corner and a size: from 8 to 40 gives a box 32 wide
        // and 32 high.
        const auto outer = qvl_scissor_guard::clip_to_rect(8, 8, 40, 40);
        EXPECT_EQ(scissor_box(), (box{8, 8, 32, 32}));
        // The corners 56 and 24 are put in order as 24 to 56, then cut with the outer 8 to 40.
        // What is left runs from 24 to 40, a box at 24 with size 16. The guards end in reverse
        // order, inner before outer, which brings back the disabled test.
        const auto inner = qvl_scissor_guard::clip_to_rect(56, 56, 24, 24); // corners swapped
        EXPECT_EQ(scissor_box(), (box{24, 24, 16, 16}));
        fill_white();
    }
    EXPECT_FALSE(scissor_enabled());
    EXPECT_EQ(target.pixel(30, 30), white);
    EXPECT_EQ(target.pixel(12, 12), black); // outer rectangle only
    EXPECT_EQ(target.pixel(50, 50), black); // inner rectangle only
    // Here x = 30 lies in the overlap but y = 45 does not, so this catches a clip that works on
    // one axis only.
    EXPECT_EQ(target.pixel(30, 45), black);
}

TEST_F(qvl_gl_test, clip_outside_the_current_box_draws_nothing)
{
    qvl_offscreen_target target(64, 64);
    clear_black(target);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    {
        // The current box ends at 32 and the rectangle starts at 40, so the plain difference would
        // be a width of -8. glScissor rejects a negative size and keeps the old box, in which case
        // the white would show at 5 and 20.
        const auto clip = qvl_scissor_guard::clip_to_rect(40, 40, 60, 60);
        fill_white();
    }
    EXPECT_TRUE(scissor_enabled());
    EXPECT_EQ(scissor_box(), (box{0, 0, 32, 32}));
    glDisable(GL_SCISSOR_TEST);
    // The points 5 and 20 lie in the old box, 35 in neither, and 50 in the requested rectangle
    // only.
    for (int xy : {5, 20, 35, 50})
        EXPECT_EQ(target.pixel(xy, xy), black) << xy;
}

TEST_F(qvl_gl_test, pbo_guard_binds_the_saved_buffers_back)
{
    GLuint buffers[4] = {};
    glGenBuffers(4, buffers);
    // With unbind set, the guard's scope starts with no buffer bound to either target; without it
    // the saved ones stay bound. In both cases the scope then binds the other pair, so the saved
    // names have to be bound again at the end.
    for (bool unbind : {false, true}) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
        {
            qvl_pbo_guard guard(unbind);
            EXPECT_EQ(get_int(GL_PIXEL_PACK_BUFFER_BINDING), unbind ? 0 : GLint(buffers[0]));
            EXPECT_EQ(get_int(GL_PIXEL_UNPACK_BUFFER_BINDING), unbind ? 0 : GLint(buffers[1]));
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[2]);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[3]);
        }
        EXPECT_EQ(get_int(GL_PIXEL_PACK_BUFFER_BINDING), GLint(buffers[0])) << unbind;
        EXPECT_EQ(get_int(GL_PIXEL_UNPACK_BUFFER_BINDING), GLint(buffers[1])) << unbind;
    }
    // While a pack or unpack buffer is bound, GL takes the pointers of pixel transfers as offsets
    // into it, so neither binding may outlast the test.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(4, buffers);
}

TEST_F(qvl_gl_test, fbo_guard_binds_the_saved_framebuffer_back_only_when_it_changed)
{
    qvl_offscreen_target first(8, 8);
    qvl_offscreen_target second(8, 8);
    first.bind();
    const GLint first_name = get_int(GL_FRAMEBUFFER_BINDING);
    {
        // The argument true makes the scope begin on framebuffer 0, the default one; with false
        // the current framebuffer stays bound.
        qvl_fbo_guard guard(true);
        EXPECT_EQ(get_int(GL_FRAMEBUFFER_BINDING), 0);
    }
    EXPECT_EQ(get_int(GL_FRAMEBUFFER_BINDING), first_name);
    {
        qvl_fbo_guard guard(false);
        second.bind();
    }
    EXPECT_EQ(get_int(GL_FRAMEBUFFER_BINDING), first_name);

    // Reading from another framebuffer than the one drawn into: a guard whose
    // scope leaves the drawing binding as it was must not touch the reading one.
    second.bind();
    // second.bind() came first and only the drawing side moves to the first target here, so
    // drawing and reading now differ. Binding GL_FRAMEBUFFER would set both at once and lose the
    // reading one.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(first_name));
    const GLint read_name = get_int(GL_READ_FRAMEBUFFER_BINDING);
    // If both names were equal, the checks below would pass whatever the guard did.
    ASSERT_NE(read_name, first_name);
    {
        qvl_fbo_guard guard(false);
    }
    EXPECT_EQ(get_int(GL_READ_FRAMEBUFFER_BINDING), read_name);
    EXPECT_EQ(get_int(GL_DRAW_FRAMEBUFFER_BINDING), first_name);
}

TEST_F(qvl_gl_test, glstate_guard_restores_buffers_matrices_and_attributes_but_resets_texture_matrix)
{
    // Declared first and so destroyed last, after the guard is gone. It also runs when a failed
    // assertion leaves the test early.
    const identity_matrices_at_end fresh_matrices;
    qvl_offscreen_target other_target(8, 8);
    // The draw and read buffers are state of the bound framebuffer, and GL_FRONT is valid only on
    // the default one, so framebuffer 0 has to be bound before they are set.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_FRONT);
    glReadBuffer(GL_FRONT);
    glDisable(GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2, 2, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 17, 0, 10, -1, 1);
    const matrix projection = get_matrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const matrix modelview = get_matrix(GL_MODELVIEW_MATRIX);
    {
        qvl_glstate_guard guard;
        // Inside the scope all three matrices start as identity with the texture mode current,
        // although each was given other values before.
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_TEXTURE);
        EXPECT_EQ(get_matrix(GL_PROJECTION_MATRIX), identity());
        EXPECT_EQ(get_matrix(GL_MODELVIEW_MATRIX), identity());
        EXPECT_EQ(get_matrix(GL_TEXTURE_MATRIX), identity());
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glEnable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glTranslatef(5, 5, 0);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(5, 5, 0);
        // Drawing into a framebuffer object of its own, left bound.
        other_target.bind();
        // The scope ends on a framebuffer object that has no front buffer. The guard therefore has
        // to bind framebuffer 0 before it restores GL_FRONT; in the other order GL raises an
        // error, which the glGetError check would show.
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    EXPECT_EQ(get_int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(get_int(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(get_int(GL_DRAW_BUFFER), GL_FRONT);
    EXPECT_EQ(get_int(GL_READ_BUFFER), GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(get_matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(get_matrix(GL_MODELVIEW_MATRIX), modelview);
    // The scale by 2 set before the scope does not come back: the texture matrix is the one that
    // ends as identity and not as it was.
    EXPECT_EQ(get_matrix(GL_TEXTURE_MATRIX), identity());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

TEST_F(qvl_gl_test, attrib_guard_ends_in_the_default_state)
{
    const GLint units = get_int(GL_MAX_TEXTURE_COORDS);
    // The loop below dirties the first and the last unit, for example 0 and 7 of 8. They have to
    // differ for it to show that the guard reaches beyond unit 0.
    ASSERT_GT(units, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_FRONT);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glMatrixMode(GL_TEXTURE);
    for (GLint unit : {0, units - 1}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE);
        glScalef(2, 2, 1);
    }
    gl_set_color({0, 0, 1, 1});
    {
        qvl_attrib_guard guard;
        glDisable(GL_BLEND);
        gl_set_color({0, 1, 0, 1});
    }
    // Blending returns to its value from before the scope, while the checks that follow expect
    // fixed defaults whatever was set before. The colour, for one, is neither the blue from
    // outside nor the green from inside.
    EXPECT_TRUE(glIsEnabled(GL_BLEND)); // popped
    std::array<GLfloat, 4> color{};
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    EXPECT_EQ(color, (std::array<GLfloat, 4>{0.6f, 0, 0, 1}));
    EXPECT_EQ(current_gl_color(), (qvl_color{0.6f, 0, 0, 1}));
    EXPECT_EQ(get_int(GL_LINE_SMOOTH_HINT), GL_FASTEST);
    EXPECT_EQ(get_int(GL_DRAW_BUFFER), GL_BACK);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    for (GLint unit = 0; unit < units; ++unit) {
        // The enables and the texture matrix belong to the active unit, so each unit has to be
        // selected before it is asked.
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE)) << unit;
        EXPECT_EQ(get_matrix(GL_TEXTURE_MATRIX), identity()) << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(qvl_gl_test, attrib_guard_on_a_framebuffer_object_keeps_its_colour_attachment)
{
    qvl_offscreen_target target(8, 8);
    target.bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    {
        qvl_attrib_guard guard;
    }
    // GL_BACK, the default the guard sets on the window's framebuffer, is not valid on a
    // framebuffer object. There the colour attachment has to stay selected and no GL error may be
    // left.
    EXPECT_EQ(get_int(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(get_int(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(qvl_gl_test, glcontext_guard_without_the_application_leaves_the_context_alone)
{
    const GLXContext before = glXGetCurrentContext();
    {
        qvl_glcontext_guard guard;
    }
    EXPECT_EQ(glXGetCurrentContext(), before);
}

// Whatever the scope did to the matrices, a thrown draw among them, the mode,
// the depth and the top of the model-view and projection stacks are back.
TEST_F(qvl_gl_test, matrix_guard_restores_mode_depths_and_top_matrices)
{
    const identity_matrices_at_end fresh_matrices;
    struct disturbance {
        const char* name;
        std::function<void()> act;
    };
    const disturbance cases[] = {
        {"translated without a push",
         [] {
             glMatrixMode(GL_MODELVIEW);
             glTranslatef(3, 0, 0);
         }},
        {"pushed, scaled and left pushed",
         [] {
             glMatrixMode(GL_MODELVIEW);
             glPushMatrix();
             glScalef(0.2f, 0.2f, 1);
         }},
        {"popped below the level it began on",
         [] {
             // The setup pushed once, so this pop goes one level below the guard's start. The
             // guard has to push again and load the saved matrix, as a bare push would only copy
             // the translated lower one.
             glMatrixMode(GL_MODELVIEW);
             glPopMatrix();
             glTranslatef(0, 4, 0);
         }},
        {"projection pushed and changed, its mode left current",
         [] {
             glMatrixMode(GL_PROJECTION);
             glPushMatrix();
             glTranslatef(0, 0, -50);
         }},
        {"texture matrix moved on another unit",
         [] {
             // Only the active unit and the stack depth are checked for this case; the matrix of
             // unit 1 is reset by the loop itself at its end.
             glActiveTexture(GL_TEXTURE1);
             glMatrixMode(GL_TEXTURE);
             glTranslatef(0.5f, 0, 0);
         }},
    };
    for (const disturbance& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 17, 0, 10, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -50);
        glPushMatrix();
        glTranslatef(1, 2, 0.2f);
        const matrix projection = get_matrix(GL_PROJECTION_MATRIX);
        const matrix modelview = get_matrix(GL_MODELVIEW_MATRIX);
        const GLint modelview_depth = get_int(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection_depth = get_int(GL_PROJECTION_STACK_DEPTH);
        const GLint texture_depth = get_int(GL_TEXTURE_STACK_DEPTH);
        try {
            qvl_matrix_guard guard;
            c.act();
            // The exception makes the guard's destructor run during stack unwinding, as it would
            // when a drawing call throws. The catch takes exactly this type, so any other
            // exception still fails the test.
            throw "drawing failed";
        } catch (const char*) {
        }
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        EXPECT_EQ(get_int(GL_PROJECTION_STACK_DEPTH), projection_depth);
        EXPECT_EQ(get_int(GL_TEXTURE_STACK_DEPTH), texture_depth);
        EXPECT_EQ(get_matrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(get_matrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Takes off the level pushed in the setup, so that the next case starts at the same depth.
        glPopMatrix();
        glActiveTexture(GL_TEXTURE1);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_MODELVIEW);
    }
}
