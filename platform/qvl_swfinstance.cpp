/*
 * Plays a parsed movie and draws it with fixed-function OpenGL. Time enters through advance, which
 * works out the frame reached and calls goto_frame; that applies the frames' changes in order to
 * the display list, and display draws the list as it stands. The definition is only read here,
 * while the frame, the list and the clock are the instance's own. Drawing needs a current context
 * with a stencil buffer.
 */
#include "platform/qvl_swfinstance.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace {

qvl_swfcolor transformed(const qvl_swfcolor& color, const qvl_swfcxform& cx)
{
    const float in[4] = {color.r, color.g, color.b, color.a};
    float out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = std::clamp(in[i] * cx.mult[i] + cx.add[i], 0.0f, 1.0f);
    return {out[0], out[1], out[2], out[3]};
}

void load_matrix(const qvl_swfmatrix& m)
{
    // OpenGL takes the matrix column by column, so a and b together form the first column and the
    // translation comes last.
    const GLdouble matrix[16] = {m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.tx, m.ty, 0, 1};
    glMultMatrixd(matrix);
}

// Even-odd fill of the closed outlines formed by the edges of one fill
// style: fans from the first point flip the stencil, then the colour covers
// the flipped pixels.
void fill_edges(const qvl_swfshape& shape, int style, const qvl_swfcolor& color)
{
    bool any = false;
    float ox = 0, oy = 0;
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 1);
    // Pixels covered an odd number of times end with the tested bit set; the parts of the fan
    // outside the outline are covered evenly and cancel out.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    glBegin(GL_TRIANGLES);
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (const qvl_swfedge& e : shape.edges) {
        if (e.fill0 != style && e.fill1 != style)
            continue;
        if (!any) {
            ox = e.x0;
            oy = e.y0;
            xmin = xmax = ox;
            ymin = ymax = oy;
            any = true;
        }
        glVertex2f(ox, oy);
        glVertex2f(e.x0, e.y0);
        glVertex2f(e.x1, e.y1);
        xmin = std::min({xmin, e.x0, e.x1});
        xmax = std::max({xmax, e.x0, e.x1});
        ymin = std::min({ymin, e.y0, e.y1});
        ymax = std::max({ymax, e.y0, e.y1});
    }
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (any) {
        glColor4f(color.r, color.g, color.b, color.a);
        // One rectangle over the bounds paints a pixel at most once, so a translucent colour is
        // not laid on twice where the fan's triangles overlap.
        glRectf(xmin, ymin, xmax, ymax);
    }
    glDisable(GL_STENCIL_TEST);
}

} // namespace

qvl_swfinstance::qvl_swfinstance(std::shared_ptr<qvl_swfdefinition> definition)
    : movie(std::move(definition))
{
    goto_frame(0);
}

void qvl_swfinstance::apply(const qvl_swfplace& change)
{
    if (change.remove) {
        display_list.erase(change.depth);
        return;
    }
    // A new depth gets a default entry. Parts the change does not carry stay as they were, so a
    // move with just a matrix keeps the character and colours.
    placed& entry = display_list[change.depth];
    if (change.has_character)
        entry.character = change.character;
    if (change.has_matrix)
        entry.matrix = change.matrix;
    if (change.has_cxform)
        entry.cxform = change.cxform;
}

// Frames hold changes, not whole pictures, so going back empties the list and replays from the
// start: from 5 to 2 it applies 0, 1 and 2. Asking for the current frame applies nothing, and a
// movie without frames ends up at frame 0.
void qvl_swfinstance::goto_frame(int target)
{
    const int last = int(movie->frames.size()) - 1;
    target = std::clamp(target, 0, std::max(last, 0));
    if (target < frame) {
        display_list.clear();
        frame = -1;
    }
    while (frame < target && frame < last) {
        ++frame;
        for (const qvl_swfplace& change : movie->frames[size_t(frame)])
            apply(change);
    }
    frame = std::max(frame, 0);
}

// The frames passed are counted in double precision and taken modulo the
// movie's length in one step: a clock that jumps by days moves on by
// millions of frames, which a float no longer counts one by one (the frames
// of one step are reckoned in float, as they always were).
void qvl_swfinstance::advance(float seconds)
{
    const float fps = movie->header.fps;
    if (fps <= 0 || movie->frames.empty() || !(seconds > 0))
        return;
    // The rest kept in time_in_frame is a part of a frame, not seconds. At 12 frames a second, 0.5
    // and a step of 0.25 seconds make 3.5: three frames pass and 0.5 stays. From frame 8 of 10
    // that reaches 11, which loops to frame 1.
    const double position = double(time_in_frame) + double(seconds * fps);
    if (!std::isfinite(position)) {
        time_in_frame = 0;
        return;
    }
    const double passed = std::floor(position);
    time_in_frame = float(position - passed);
    const double count = double(movie->frames.size());
    const double reached = double(std::max(frame, 0)) + passed;
    if (reached >= count) {
        looped = true;
        goto_frame(int(std::fmod(reached, count)));
    } else {
        goto_frame(int(reached));
    }
}

void qvl_swfinstance::restart()
{
    looped = false;
    time_in_frame = 0;
    display_list.clear();
    // With -1 no frame counts as applied; with 0 goto_frame would find nothing to do and leave the
    // list empty.
    frame = -1;
    goto_frame(0);
}

void qvl_swfinstance::set_display_viewport(int x, int y, int width, int height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void qvl_swfinstance::display()
{
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const qvl_swfcolor& back = movie->background;
    glClearColor(back.r, back.g, back.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Twips to the target's -1..1, the movie's y growing with the target's.
    glTranslatef(-1, -1, 0);
    // The scale acts on a point before the translation above: the right edge of a 550-pixel stage,
    // at 11000 twips, becomes 2 and then 1. The guards cover a stage side that was rounded down to
    // 0 pixels.
    glScalef(2.0f / (20.0f * float(std::max(movie->header.width, 1))),
             2.0f / (20.0f * float(std::max(movie->header.height, 1))), 1);
    for (const auto& [depth, entry] : display_list) {
        const auto shape = movie->shapes.find(entry.character);
        // Characters that parse skips, such as text or sprites, can be placed but have no shape.
        if (shape == movie->shapes.end())
            continue;
        glPushMatrix();
        load_matrix(entry.matrix);
        draw_shape(shape->second, entry.cxform);
        glPopMatrix();
    }
    glPopMatrix();
}

void qvl_swfinstance::draw_shape(const qvl_swfshape& shape, const qvl_swfcxform& cxform) const
{
    for (size_t style = 0; style < shape.fills.size(); ++style)
        fill_edges(shape, int(style), transformed(shape.fills[style], cxform));
    for (size_t style = 0; style < shape.lines.size(); ++style) {
        const qvl_swfcolor color = transformed(shape.lines[style].color, cxform);
        const float pixels = shape.lines[style].width / 20.0f * float(viewport[2]) /
                             float(std::max(movie->header.width, 1));
        glLineWidth(std::max(1.0f, pixels));
        glColor4f(color.r, color.g, color.b, color.a);
        glBegin(GL_LINES);
        for (const qvl_swfedge& e : shape.edges) {
            if (e.line != int(style))
                continue;
            glVertex2f(e.x0, e.y0);
            glVertex2f(e.x1, e.y1);
        }
        glEnd();
    }
}

void qvl_swfinstance::notify_mouse_state(int x, int y, int buttons)
{
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = buttons;
}

void qvl_swfinstance::set_variable(const std::string& path, const std::string& value)
{
    variables[path] = value;
}

std::string qvl_swfinstance::get_variable(const std::string& path) const
{
    const auto found = variables.find(path);
    // An unknown path and a stored empty value look the same to the caller.
    return found == variables.end() ? std::string() : found->second;
}
