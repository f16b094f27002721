// The keystone editor's view: the output rectangle with the surfaces or the
// mask, the rubber band, the navigator and the pages.
#include "keystone/qvl_keystone2.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_scissor_guard.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_keystone2grabber.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_gltext.h"

#include <GL/glew.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

const float clip_inset_pixels = 5;
const float view_centre_x = 15;
const float view_centre_y = 18.5f;
const float view_side = 20;
const float element_depth = 0.05f;
const float band_depth = 20;
const float navigator_x = 0.5f;
const float navigator_y = 0.25f;
const float navigator_gap = 0.25f;
const float navigator_reach = 29;
const float smallest_frame = 0.3f;
const float thinnest_thumbnail = 0.15f;
const float page_units_wide = 289;
const float row_step = 1.05f;
const float column_gap = 0.25f;
const float second_column_gap = 0.5f;
const unsigned label_size = 11;
const float origin_label_y = -0.045f;
const float size_label_x = 0.9f;
const float size_label_y = 1.025f;
const qvl_color background = ui_palette[5];
const qvl_color panel = ui_palette[2];
const qvl_color outline = ui_palette[6];
const qvl_color normal = ui_palette[4];
const qvl_color highlight = ui_palette[8];
const qvl_color label_colour = ui_palette[3];

qvl_floatrect ordered(const qvl_floatrect& r)
{
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

// Takes the whole rectangle, touching edges included; a partly covered one fails. Only the
// rectangle is put in order here, so the band must arrive ordered.
bool lies_inside(const qvl_floatrect& rect, const qvl_floatrect& band)
{
    const qvl_floatrect r = ordered(rect);
    return r.x1 >= band.x1 && r.x2 <= band.x2 && r.y1 >= band.y1 && r.y2 <= band.y2;
}

// How many times wider than high the current model-view space draws a unit
// square: a height scaled by it spans as many window pixels as the same
// width.
float square_pixel_factor()
{
    // A unit square drawn 200 by 100 pixels gives 2. A space squeezed to nothing gives 1, which
    // avoids a division by zero.
    const qvl_floatrect unit = window_rect_of({0, 0, 1, 1});
    const float wide = std::abs(unit.x2 - unit.x1);
    const float high = std::abs(unit.y2 - unit.y1);
    return wide > 0 && high > 0 ? wide / high : 1;
}

float render_aspect()
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    return static_cast<float>(height) / static_cast<float>(width);
}

// A label at (x, y) of the view: its row runs from there to the right edge
// of the view's clip rectangle.
void label_at(const wxString& text, float x, float y, const qvl_floatrect& clip)
{
    // GL carries the point through the current matrices, so the query returns window pixels, the
    // space in which the label is placed.
    glRasterPos2f(x, y);
    GLfloat at[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
    qvl_use<qvl_gltext> gltext;
    gltext->draw_label(text, label_size, 0, at[0], at[1], clip.x2, at[1] + static_cast<float>(label_size));
}

// Draws the widget in the colour with its lower left corner one row below
// the origin and leaves the origin there.
void next_row(qvl_widget& widget, const qvl_color& colour = normal)
{
    // The step stays in the matrix, so successive calls stack downwards and the caller has to push
    // and pop around a column.
    glTranslatef(0, -row_step, 0);
    gl_set_color(colour);
    widget.draw();
}

} // namespace

// ---- Drawing ----

void qvl_keystone2::draw()
{
    glPushMatrix();
    gl_set_color(background);
    draw_with_band(false);
    const qvl_floatrect screen = ordered(get_screen_rect());
    const qvl_floatrect below = ordered(navigator.get_screen_rect());
    {
        // The view's clip ends above the navigator: with a screen of 800 by 600 from 0,0 and the
        // navigator's top at 150 it runs from 5,155 to 795,595.
        const qvl_floatrect view{screen.x1 + clip_inset_pixels, below.y2 + clip_inset_pixels,
                                 screen.x2 - clip_inset_pixels, screen.y2 - clip_inset_pixels};
        const auto clip = qvl_scissor_guard::clip_to_rect(view.x1, view.y1, view.x2, view.y2);
        if (!bitmap_page) {
            glTranslatef(0, 0, qvl_depth_step);
            gl_set_color(panel);
            glRectf(box_.x1, box_.y1, box_.x2, box_.y2);
        }
        glPushMatrix();
        draw_view(view);
        glPopMatrix();
    }
    glPushMatrix();
    // Lifts the rubber band over the surfaces, which draw_view stacks 0.05 apart: a hundred of
    // them climb 5, well below 20.
    glTranslatef(0, 0, band_depth);
    draw_band();
    glPopMatrix();
    draw_navigator();
    glPopMatrix();
}

void qvl_keystone2::draw_view(const qvl_floatrect& clip)
{
    const float a = render_aspect();
    // Measured before this method scales the matrix; later, the output's own aspect would be
    // counted in.
    const float square = square_pixel_factor();
    glTranslatef(view_centre_x, view_centre_y, qvl_depth_step);
    // The longer side of the output spans 20 units: 1920 by 1080 becomes 20 by 11.25, and 1080 by
    // 1920 becomes 11.25 by 20, before the pixel correction scales the height.
    const float scale = view_side / std::max(1.0f, a);
    glScalef(scale, scale, 1);
    glScalef(1, a, 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glScalef(1, square, 1);
    // Comes after the scaling, so the navigator's view acts in output coordinates from 0 to 1.
    navigator.apply_view();
    if (!bitmap_page)
        draw_unit_frame();
    draw_view_labels(clip);
    if (bitmap_page) {
        bitmask.tool = tool_choice.get_selection();
        bitmask.set_preview_opacity(preview_opacity.get_value());
        brush_cursor = true;
        cursor_circle = bitmask.tool != qvl_bitmask::tool_polygon;
        bitmask.draw();
        // The frame comes after the mask and a depth step nearer, so its outline shows on top; on
        // this page it leaves out its fill, which would hide the mask.
        draw_unit_frame();
        return;
    }
    // A pass of its own, so that all grabbers record before the loop below moves the matrix nearer
    // surface by surface.
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        if (auto* grabber = dynamic_cast<qvl_keystone2grabber*>(element.get()))
            grabber->record_region();
    }
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        // The steps add up, so a surface later in the list lies nearer and covers earlier ones;
        // draw pops them away afterwards.
        glTranslatef(0, 0, element_depth);
        element->bind_source_texture();
        element->draw();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void qvl_keystone2::draw_unit_frame()
{
    glTranslatef(0, 0, qvl_depth_step);
    if (!bitmap_page) {
        gl_set_color(panel);
        glRectf(0, 0, 1, 1);
    }
    gl_set_color(outline);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
}

void qvl_keystone2::draw_view_labels(const qvl_floatrect& clip)
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    gl_set_color(label_colour);
    label_at("0,0", 0, origin_label_y, clip);
    label_at(wxString::Format("%d,%d", width, height), size_label_x, size_label_y, clip);
}

void qvl_keystone2::draw_navigator()
{
    glPushMatrix();
    glTranslatef(navigator_x, navigator_y, qvl_depth_step);
    const float panel_width = pages.get_width();
    const float panel_height = pages.get_height();
    const float a = render_aspect();
    // Follows the output's aspect within limits: 0.5625 gives that share of the panel's height,
    // 0.1 is raised to 0.3, and a portrait output stops at 1.
    const float frame = panel_height * std::max(smallest_frame, std::min(1.0f, a));
    const float left = navigator_gap + panel_width;
    // The panel's width cancels out on the right: a panel 10 wide puts the navigator from 10.25 to
    // 29.25, one 12 wide from 12.25 to 29.25.
    navigator.set_bbox(left, pages.get_box().y2 - frame, left + navigator_reach - panel_width, pages.get_box().y2);
    qvl_output_stage* render = qvl_output_stage::instance();
    // A thumbnail needs an output stage and an aspect from 0.15 to 1, so a portrait output shows
    // none; texture 0 stands for no picture.
    if (render && the_shell() && a >= thinnest_thumbnail && a <= 1) {
        navigator.overview_texture = render->output_texture(false);
        render_texcoord_max(navigator.texture_u, navigator.texture_v);
    } else {
        navigator.overview_texture = 0;
        navigator.texture_u = 0;
        navigator.texture_v = 0;
    }
    navigator.draw();
    glTranslatef(0, 0, qvl_depth_step);
    pages.draw();
    glPopMatrix();
}

// ---- Pages ----

void qvl_keystone2::enter_page_scale()
{
    // Overwrites the x and y scale and rotation of the matrix but keeps its translation, so a page
    // stays in place while its scale depends on the canvas width alone: 1445 gives 289 / 1445 =
    // 0.2. Nothing is pushed here, so the new scale remains for the caller.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float s = page_units_wide / static_cast<float>(std::max<int64_t>(canvas_width, 1));
    m[0] = s;
    m[1] = 0;
    m[4] = 0;
    m[5] = s;
    glLoadMatrixf(m);
}

void qvl_keystone2::draw_keystone_page()
{
    enter_page_scale();
    glPushMatrix();
    next_row(kind_choice);
    if (!kind_choice.is_open())
        next_row(create_button);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(kind_choice.get_width() + column_gap, 0, 0);
    next_row(panorama_button);
    next_row(beamer_count);
    next_row(softedges_caption);
    // Pushed so the switch can stand beside its caption without shifting the rows that follow.
    glPushMatrix();
    glTranslatef(softedges_caption.get_width() + column_gap, 0, 0);
    gl_set_color(normal);
    softedges.draw();
    glPopMatrix();
    // Without soft edges this row is left out and the build button moves up one.
    if (softedges.get_value() > 0.5f)
        next_row(overlap);
    next_row(build_button, highlight);
    glPopMatrix();
}

void qvl_keystone2::draw_bitmap_page()
{
    enter_page_scale();
    glPushMatrix();
    next_row(tool_choice);
    if (!tool_choice.is_open()) {
        next_row(pen_size);
        next_row(brightness);
        if (tool_choice.get_selection() == qvl_bitmask::tool_crosshair_comment) {
            next_row(comment);
        } else {
            next_row(pen_weight);
            next_row(sharpness);
        }
    }
    glPopMatrix();
    glPushMatrix();
    // The column's place comes from the sharpness control's width even when that control is not
    // drawn, so the buttons do not jump between tools.
    glTranslatef(sharpness.get_width() + second_column_gap, 0, 0);
    next_row(clear_button);
    gl_set_color(normal);
    next_row(import_button);
    gl_set_color(normal);
    next_row(export_button);
    next_row(preview_opacity_caption);
    next_row(preview_opacity);
    glPopMatrix();
}

void qvl_keystone2::draw_io_page()
{
    enter_page_scale();
    glPushMatrix();
    // The controller draws down from the top of its box.
    glTranslatef(0, -controller.get_box().y2, 0);
    controller.draw();
    glPopMatrix();
}

void qvl_keystone2::draw_element_page()
{
    draw_side_control(element_control);
}

void qvl_keystone2::draw_dmx_grabber_page()
{
    draw_side_control(dmx_control);
}

void qvl_keystone2::draw_network_grabber_page()
{
    draw_side_control(network_control);
}

void qvl_keystone2::draw_uvra_grabber_page()
{
    draw_side_control(uvra_control);
}

// Lowering the origin by the control's height puts the top of a control that draws upwards at the
// page's origin.
void qvl_keystone2::draw_side_control(qvl_widget& control)
{
    enter_page_scale();
    glPushMatrix();
    glTranslatef(0, -control.get_height(), 0);
    control.draw();
    glPopMatrix();
}

void qvl_keystone2::draw_pivot_page()
{
    enter_page_scale();
    glPushMatrix();
    pivot_control.draw();
    glPopMatrix();
}

// ---- Mouse ----

void qvl_keystone2::on_mouse(qvl_mouseevent& event)
{
    // The base class handles the event first, so the band is read only after it has seen the
    // release.
    qvl_draggeablearea::on_mouse(event);
    if (event.state == qvl_mouse::release)
        select_in_band();
}

void qvl_keystone2::select_in_band()
{
    const qvl_floatrect band = ordered(get_band_pixels());
    std::vector<qvl_ptr<qvl_keystone2pivot>> pivots;
    std::vector<qvl_ptr<qvl_keystone2element>> inside;
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        std::vector<qvl_ptr<qvl_keystone2pivot>> own;
        // Pivots can be caught only while their surface shows its construction.
        if (element->bshowconstruction)
            element->get_pivots(own);
        for (const qvl_ptr<qvl_keystone2pivot>& p : own) {
            if (lies_inside(p->get_screen_rect(), band))
                pivots.push_back(p);
        }
        if (lies_inside(element->get_screen_rect(), band))
            inside.push_back(element);
    }
    // The old selection goes in any case, so a release with nothing inside the band clears it.
    selection_list = inside;
    qvl_keystone2pivot::deselect_all();
    qvl_keystone2element::deselect_all();
    // Pivots win when no whole surface lies inside, or when Shift is held although some do.
    if (inside.empty() || wxGetKeyState(WXK_SHIFT)) {
        qvl_keystone2pivot::select_list(pivots);
        if (!pivots.empty())
            show_pivot_panel();
        return;
    }
    const qvl_ptr<qvl_keystone2element> network =
        qvl_keystone2element::first_of_type(inside, qvl_keystone2element::type_grabber_ip);
    const qvl_ptr<qvl_keystone2element> uvra =
        qvl_keystone2element::first_of_type(inside, qvl_keystone2element::type_grabber_uvra);
    const qvl_ptr<qvl_keystone2element> dmx =
        qvl_keystone2element::first_of_type(inside, qvl_keystone2element::type_grabber_dmx);
    // One grabber wins over all else in the band, network before uvra before dmx: a band around a
    // plain surface, a dmx and a uvra grabber selects just the uvra grabber and opens its panel.
    const qvl_ptr<qvl_keystone2element> grabber = network ? network : uvra ? uvra : dmx;
    if (!grabber) {
        qvl_keystone2element::select_list(inside);
        show_element_panel();
        return;
    }
    selection_list = {grabber};
    qvl_keystone2element::select(grabber.get());
    if (grabber == network)
        show_network_grabber_panel();
    else if (grabber == uvra)
        show_uvra_grabber_panel();
    else
        show_dmx_grabber_panel();
}
