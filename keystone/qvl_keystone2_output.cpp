// The keystone editor's output warper: every element into the canvas
// texture, the optional dome correction, the mask over the result; or, when
// the mask could change nothing, the one surface straight into the target.
#include "keystone/qvl_keystone2.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_step_cause.h"
#include "keystone/qvl_domecorrection.h"
#include "keystone/qvl_first_draw_budget.h"

#include <GL/glew.h>

namespace {

const float brush_segments_per_pixel = 4;
const float brush_radius_share = 0.5f;

const char* const compose_source =
    "\t\t\t\tuniform sampler2DRect TSAMP0;\t\t\t\tuniform sampler2DRect TSAMP1;\t\t\t\tvoid main(void)\t\t\t\t{"
    "\t\t\t\t\tvec4 c0 = texture2DRect(TSAMP0,gl_FragCoord.xy);\t\t\t\t\tvec4 c1 = "
    "texture2DRect(TSAMP1,gl_TexCoord[0].xy);\t\t\t\t\t\t\t\t\t\tgl_FragColor = c0 * c1;\t\t\t\t}\t\t\t";

// The one surface drawn straight into the target as the canvas and compose
// passes would leave it: each of them blends over transparent black, so the
// colour ends multiplied by its alpha three times and the alpha by itself
// four times, rounded to the canvas's eight bits on the way (the fixed
// pipeline rounds the surface's colour to eight bits too); drawn
// premultiplied and rounded once, then blended once, it ends the same.
const char* const straight_source =
    "uniform sampler2D TSAMP0;\n"
    "vec4 in_canvas(vec4 c) { return floor(c * 255.0 + 0.5) / 255.0; }\n"
    "void main(void)\n"
    "{\n"
    "    vec4 c = texture2D(TSAMP0, gl_TexCoord[0].st) * in_canvas(gl_Color);\n"
    "    gl_FragColor = in_canvas(vec4(c.rgb * c.a, c.a * c.a));\n"
    "}\n";

// Made once for the process.
GLuint compose_program = 0;
GLuint straight_program = 0;
GLuint dome_texture = 0;

// Steps the model-view nearer the viewer and takes every step back when the
// scope ends, also when an exception passes.
class depth_steps {
public:
    depth_steps() = default;
    ~depth_steps() { glTranslatef(0, 0, -total_); }
    depth_steps(const depth_steps&) = delete;
    depth_steps& operator=(const depth_steps&) = delete;

    void step()
    {
        glTranslatef(0, 0, qvl_depth_step);
        total_ += qvl_depth_step;
    }

private:
    float total_ = 0;
};

// The size of level 0 of the rectangle texture.
void rectangle_size(GLuint texture, GLint& width, GLint& height)
{
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &height);
}

// The rectangle texture at the size: made when it is none, specified anew
// (content undefined) when its size differs; true when it was.
bool sized_rectangle(GLuint& texture, int width, int height, GLenum format)
{
    if (!glIsTexture(texture))
        glGenTextures(1, &texture);
    GLint current_width = 0;
    GLint current_height = 0;
    rectangle_size(texture, current_width, current_height);
    const bool respecified = current_width != width || current_height != height;
    if (respecified)
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return respecified;
}

bool dome_correction_on()
{
    qvl_use<qvl_settings> settings;
    return settings->get_bool("/windows/domeprojection/", "open_on_start", false);
}

} // namespace

void qvl_keystone2::render_output(GLuint target)
{
    const qvl_step_cause cause([this] {
        const wxString file = current_file().GetFullPath();
        return "the keystone pass of the layout " + (file.empty() ? wxString("not saved") : file);
    });
    depth_steps depth;
    depth.step();
    ensure_render_targets();
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    glClearColor(0, 0, 0, 0);
    if (draws_straight_through(target)) {
        draw_straight_through(target, width, height);
        return;
    }
    if (samples > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, multisample_framebuffer);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_elements();
        keystone_framebuffer->bind();
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        keystone_framebuffer->attach_texture(canvas, GL_TEXTURE_RECTANGLE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample_framebuffer);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        keystone_framebuffer->bind();
    } else {
        keystone_framebuffer->bind();
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        keystone_framebuffer->attach_texture(canvas, GL_TEXTURE_RECTANGLE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_elements();
    }
    const GLuint source = dome_correction_on() ? dome_source(width, height) : canvas;
    if (glIsTexture(target)) {
        keystone_framebuffer->bind();
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        keystone_framebuffer->attach_texture(target);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, width, height);
    depth.step();
    compose_output(source);
}

bool qvl_keystone2::draws_straight_through(GLuint target) const
{
    return element_list.size() == 1 && element_list.front()->type == qvl_keystone2element::type_plain &&
           samples == 0 && !bitmap_page && !dome_correction_on() && bitmask.is_white() && bitmask.surface() &&
           bitmask.surface()->covers_output_unwarped() && glIsTexture(target);
}

void qvl_keystone2::draw_straight_through(GLuint target, int width, int height)
{
    if (!glIsProgram(straight_program))
        straight_program = make_gl_program_with_fragment_shader(straight_source);
    keystone_framebuffer->bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    keystone_framebuffer->attach_texture(target);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(straight_program);
    glUniform1i(glGetUniformLocation(straight_program, "TSAMP0"), 0);
    draw_elements();
    glUseProgram(0);
}

void qvl_keystone2::draw_elements()
{
    depth_steps depth;
    qvl_first_draw_budget first_draws;
    glActiveTexture(GL_TEXTURE0);
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        if (first_draws.admits(element->drawn_by_output)) {
            glEnable(GL_TEXTURE_2D);
            element->bind_source_texture();
            element->draw_mesh();
            element->drawn_by_output = true;
            glDisable(GL_TEXTURE_2D);
        }
        depth.step();
    }
}

// The canvas through the dome correction into the process's dome texture,
// kept at the canvas's size; the canvas itself while the correction is left
// out.
GLuint qvl_keystone2::dome_source(int width, int height)
{
    sized_rectangle(dome_texture, width, height, GL_BGRA);
    keystone_framebuffer->bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    keystone_framebuffer->attach_texture(dome_texture, GL_TEXTURE_RECTANGLE);
    if (!dome_pass)
        dome_pass = std::make_unique<qvl_domecorrection>();
    return dome_pass->draw_dome_correction(canvas) ? dome_texture : canvas;
}

void qvl_keystone2::ensure_render_targets()
{
    if (!keystone_framebuffer)
        keystone_framebuffer = std::make_unique<qvl_framebufferobject>();
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    if (sized_rectangle(canvas, width, height, GL_RGBA) && samples > 0)
        make_multisample_buffers(width, height);
}

void qvl_keystone2::make_multisample_buffers(int width, int height)
{
    delete_multisample_buffers();
    glGenFramebuffers(1, &multisample_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, multisample_framebuffer);
    glGenRenderbuffers(1, &multisample_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, multisample_colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &multisample_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, multisample_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisample_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multisample_depth);
}

void qvl_keystone2::delete_multisample_buffers()
{
    if (multisample_framebuffer == 0)
        return;
    glDeleteRenderbuffers(1, &multisample_colour);
    glDeleteRenderbuffers(1, &multisample_depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &multisample_framebuffer);
    multisample_colour = 0;
    multisample_depth = 0;
    multisample_framebuffer = 0;
}

const char* qvl_keystone2::compose_shader_source()
{
    return compose_source;
}

void qvl_keystone2::compose_output(GLuint source)
{
    if (!glIsProgram(compose_program))
        compose_program = make_gl_program_with_fragment_shader(compose_source);
    depth_steps depth;
    depth.step();
    glUseProgram(compose_program);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, source);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, bitmask.texture());
    glUniform1i(glGetUniformLocation(compose_program, "TSAMP0"), 0);
    glUniform1i(glGetUniformLocation(compose_program, "TSAMP1"), 1);
    glActiveTexture(GL_TEXTURE0);
    bitmask.surface()->draw_mesh();
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_RECTANGLE);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glUseProgram(0);
    if (!bitmap_page)
        return;
    depth.step();
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const float pen = static_cast<float>(pen_size.get_int_value());
    depth.step();
    glPushMatrix();
    glDisable(GL_TEXTURE_RECTANGLE);
    gl_set_color({1, 0, 0, 1});
    glTranslated(bitmask.brush_x, bitmask.brush_y, 0);
    glScalef(1, static_cast<float>(width) / static_cast<float>(height), 1);
    if (brush_cursor)
        draw_marker_circle(static_cast<int>(brush_segments_per_pixel * pen),
                           pen * brush_radius_share / static_cast<float>(std::max(1, bitmask.mask_width())));
    glPopMatrix();
}
