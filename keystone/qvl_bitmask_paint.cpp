// The mask's painting page: the view of the output under the mask, finding
// the mask pixel under the pointer, and the painting tools.
#include "keystone/qvl_bitmask.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_gltext.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

const qvl_color transparent_widget{0, 0, 0, 0};
const qvl_color white_copy{1, 1, 1, 1};
const qvl_color comment_red{0.6f, 0, 0, 1};
const unsigned comment_size = 11;
const char* const mask_comment_path = "/keystone/";
const char* const mask_comment_key = "crosshair_comment";
const char* const default_comment = "screen 1";
const GLushort dashed_line = 0xF0F0;
const float pi = static_cast<float>(M_PI);
const double percent = 0.01;
const double tenth = 0.1;
// The grey of a polygon fill is grey / 256.
const float grey_steps = 256;
// The pick target holds one pixel; cleared to all bits 1, a position beyond
// any mask.
const int pick_side = 1;
const int byte_values = 256;

// Every fragment of the surface writes the mask pixel it shows: x as its
// high and low byte in red and green, y in blue and alpha.
const char* const pick_source = R"(
uniform float bitmapsize_x;
uniform float bitmapsize_y;
void main(void)
{
    vec2 p = clamp(floor(gl_TexCoord[0].st), vec2(0.0), vec2(bitmapsize_x, bitmapsize_y) - 1.0);
    gl_FragColor = vec4(floor(p.x / 256.0), mod(p.x, 256.0), floor(p.y / 256.0), mod(p.y, 256.0)) / 255.0;
}
)";

float limited_share(float value, float from, float to)
{
    const float span = to - from;
    return span == 0 ? 0 : std::clamp((value - from) / span, 0.0f, 1.0f);
}

} // namespace

// ---- The page ----

void qvl_bitmask::draw()
{
    glPushMatrix();
    gl_set_color(transparent_widget);
    qvl_widget::draw();
    if (quad)
        pick_brush_position();
    glTranslatef(0, 0, qvl_depth_step);
    draw_output_preview();
    glTranslatef(0, 0, qvl_depth_step);
    if (quad) {
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
        quad->fopacity = preview_opacity;
        quad->draw();
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    if (!polygon_box_points.empty()) {
        glTranslatef(0, 0, qvl_depth_step);
        draw_polygon_outline();
    }
    glPopMatrix();
}

void qvl_bitmask::draw_output_preview()
{
    qvl_output_stage* render = qvl_output_stage::instance();
    if (!render)
        return;
    double u = 1;
    double v = 1;
    if (the_shell())
        render_texcoord_max(u, v);
    const float x1 = box_.x1;
    const float y1 = box_.y1;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, render->output_texture(false));
    gl_set_color(white_copy);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2f(x1, y1);
    glTexCoord2d(0, v);
    glVertex2f(x1, box_.y2);
    glTexCoord2d(u, v);
    glVertex2f(box_.x2, box_.y2);
    glTexCoord2d(u, 0);
    glVertex2f(box_.x2, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void qvl_bitmask::draw_polygon_outline()
{
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    if (near_first_corner()) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, dashed_line);
    }
    gl_set_color(comment_red);
    const auto vertex = [this](float x, float y) {
        glVertex2f(box_.x1 + x * (box_.x2 - box_.x1), box_.y1 + y * (box_.y2 - box_.y1));
    };
    glBegin(GL_LINE_STRIP);
    for (const qvl_point2f& p : polygon_box_points)
        vertex(p.x, p.y);
    vertex(mouse_box_x, mouse_box_y);
    glEnd();
    glPopAttrib();
}

bool qvl_bitmask::near_first_corner() const
{
    if (polygon_box_points.empty())
        return false;
    const qvl_floatrect screen = get_screen_rect();
    const float on_screen = std::fabs(screen.x2 - screen.x1);
    const float dx = polygon_box_points.front().x - mouse_box_x;
    const float dy = polygon_box_points.front().y - mouse_box_y;
    return on_screen > 0 && std::sqrt(dx * dx + dy * dy) < polygon_closing_pixels / on_screen;
}

// ---- The mask pixel under the pointer ----

// The surface is drawn with the pick program, as the view shows it, into
// one pixel cut out of the view at the pointer; the pixel holds the mask
// position there, or all bits 1 where the surface is not. The pointer's y
// counts the rows up to and with its own: its pixel's middle lies half a
// row lower.
void qvl_bitmask::pick_brush_position()
{
    brush_x = -1;
    brush_y = -1;
    const wxPoint pointer = mouse_pos_pixels();
    if (pixels.empty() || pointer_outside_scissor(pointer))
        return;
    if (!glIsProgram(pick_program))
        pick_program = make_gl_program_with_fragment_shader(pick_source);
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble projection[16];
    GLdouble modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    unsigned char picked[4] = {0, 0, 0, 0};
    {
        const qvl_glstate_guard state;
        make_pick_target();
        glMatrixMode(GL_PROJECTION);
        gluPickMatrix(pointer.x + 0.5, pointer.y - 0.5, pick_side, pick_side, viewport);
        glMultMatrixd(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(modelview);
        glViewport(0, 0, pick_side, pick_side);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(pick_program);
        glUniform1f(glGetUniformLocation(pick_program, "bitmapsize_x"), static_cast<float>(width));
        glUniform1f(glGetUniformLocation(pick_program, "bitmapsize_y"), static_cast<float>(height));
        quad->draw_mesh();
        glUseProgram(0);
        const qvl_pbo_guard unbound(true);
        glReadPixels(0, 0, pick_side, pick_side, GL_RGBA, GL_UNSIGNED_BYTE, picked);
    }
    const int x = picked[0] * byte_values + picked[1];
    const int y = picked[2] * byte_values + picked[3];
    if (x >= width || y >= height)
        return;
    brush_x = (x + 0.5) / width;
    brush_y = (y + 0.5) / height;
}

// Where the view is clipped the surface is not seen.
bool qvl_bitmask::pointer_outside_scissor(const wxPoint& pointer) const
{
    if (!glIsEnabled(GL_SCISSOR_TEST))
        return false;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const int row = pointer.y - 1;
    return pointer.x < box[0] || row < box[1] || pointer.x >= box[0] + box[2] || row >= box[1] + box[3];
}

// Binds the one-pixel target, made on first use.
void qvl_bitmask::make_pick_target()
{
    if (!glIsTexture(pick_texture)) {
        glGenTextures(1, &pick_texture);
        glBindTexture(GL_TEXTURE_2D, pick_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pick_side, pick_side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (!pick_target)
        pick_target = std::make_unique<qvl_framebufferobject>();
    pick_target->bind();
    pick_target->attach_texture(pick_texture);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

// ---- Mouse ----

void qvl_bitmask::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    switch (event.state) {
    case qvl_mouse::move:
    case qvl_mouse::drag:
        mouse_box_x = limited_share(static_cast<float>(event.x), event.x1, event.x2);
        mouse_box_y = limited_share(static_cast<float>(event.y), event.y1, event.y2);
        if (event.state == qvl_mouse::drag && tool != tool_polygon)
            dab();
        break;
    case qvl_mouse::double_click:
        forget_polygon();
        break;
    case qvl_mouse::release:
        release();
        break;
    default:
        break;
    }
}

void qvl_bitmask::release()
{
    switch (tool) {
    case tool_crosshair_comment:
        render_into_mask([this] { draw_comment(); });
        dab();
        break;
    case tool_polygon:
        if (near_first_corner()) {
            render_into_mask([this] { fill_polygon(); });
            forget_polygon();
        } else {
            polygon_mask_points.push_back({static_cast<float>(brush_x), static_cast<float>(brush_y)});
            polygon_box_points.push_back({mouse_box_x, mouse_box_y});
        }
        break;
    default:
        record_step();
        dab();
        break;
    }
}

void qvl_bitmask::forget_polygon()
{
    polygon_mask_points.clear();
    polygon_box_points.clear();
}

// ---- Painting ----

// One square of pen_size pixels around the pixel under the pointer: the
// soft brush blends towards grey by a weight that falls off with the
// distance from the middle (shaped by sharpness); the crosshairs write grey
// along the middle row and column. Alpha is kept; only the touched pixels
// are uploaded.
void qvl_bitmask::dab()
{
    if (brush_x < 0 || brush_y < 0 || pixels.empty() || pen_size < 1)
        return;
    const int s = pen_size;
    const int x0 = static_cast<int>(std::floor(width * brush_x)) - s / 2;
    const int y0 = static_cast<int>(std::floor(height * brush_y)) - s / 2;
    const float m = static_cast<float>(s - 1) * 0.5f;
    const int middle = static_cast<int>(m);
    const float radius = m;
    const double keep = 1 - pen_weight * percent;
    const double power = sharpness * tenth;
    const bool crosshair = tool == tool_crosshair || tool == tool_crosshair_comment;
    const auto grey_byte = static_cast<unsigned char>(grey);
    for (int j = 0; j < s; ++j) {
        const int x = x0 + j;
        if (x < 0 || x >= width)
            continue;
        for (int i = 0; i < s; ++i) {
            const int y = y0 + i;
            if (y < 0 || y >= height)
                continue;
            unsigned char* pixel = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            const unsigned char old = pixel[0];
            unsigned char painted = old;
            if (crosshair) {
                if (i == middle || j == middle)
                    painted = grey_byte;
            } else {
                const float di = m - static_cast<float>(i);
                const float dj = m - static_cast<float>(j);
                const float d = std::clamp(std::sqrt(di * di + dj * dj), 0.0f, radius);
                // A one-pixel pen has no fall-off: its pixel takes the full weight.
                const float share = radius > 0 ? d / radius : 0;
                const double a = std::pow(static_cast<double>(std::sin(share * pi - pi / 2) * 0.5f + 0.5f), power);
                const double b = a > 1 ? 1 : std::max(keep, a);
                painted = static_cast<unsigned char>(static_cast<int>(old * b + grey * (1 - b)));
            }
            pixel[0] = painted;
            pixel[1] = painted;
            pixel[2] = painted;
        }
    }
    upload_rect(x0, y0, x0 + s, y0 + s);
}

// Draws into a copy of the mask at one pixel per mask pixel (the unit
// square spans the mask) and takes the copy back: every alpha byte becomes
// 255. The mask before it is an undo step.
void qvl_bitmask::render_into_mask(const std::function<void()>& drawer)
{
    if (pixels.empty())
        return;
    record_step();
    {
        const qvl_glstate_guard state;
        GLuint copy = 0;
        glGenTextures(1, &copy);
        glBindTexture(GL_TEXTURE_RECTANGLE, copy);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        {
            const qvl_framebufferobject target;
            target.bind();
            target.attach_texture(copy, GL_TEXTURE_RECTANGLE);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glMatrixMode(GL_PROJECTION);
            glOrtho(0, 1, 0, 1, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glViewport(0, 0, width, height);
            glDisable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_TEXTURE_RECTANGLE);
            glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
            gl_set_color(white_copy);
            draw_multitex_quad(1, static_cast<float>(width), static_cast<float>(height), 0, 1);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            glDisable(GL_TEXTURE_RECTANGLE);
            drawer();
            const qvl_pbo_guard unbound(true);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glDeleteTextures(1, &copy);
    }
    upload();
}

void qvl_bitmask::draw_comment() const
{
    wxString text;
    {
        qvl_use<qvl_settings> settings;
        text = settings->get_string(mask_comment_path, mask_comment_key, default_comment);
    }
    gl_set_color(comment_red);
    glRasterPos2d(brush_x, brush_y);
    qvl_use<qvl_gltext> gltext;
    gltext->draw_label(text, comment_size, 0, 0, 0, 0, 0);
}

void qvl_bitmask::fill_polygon() const
{
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    const float level = static_cast<float>(grey) / grey_steps;
    gl_set_color({level, level, level, 1});
    std::vector<qvl_point2f> triangles;
    triangulate_polygon(polygon_mask_points, triangles);
    glBegin(GL_TRIANGLES);
    for (const qvl_point2f& p : triangles)
        glVertex2f(p.x, p.y);
    glEnd();
}
