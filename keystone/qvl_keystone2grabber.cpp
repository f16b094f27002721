/*
 * Holds an axis-aligned rectangle on two movable handles, turns it into texture coordinates and
 * has the framebuffer grabber read those pixels from the bound texture. The grab, like the
 * editor's drawing, first derives the two passive corners from the handles, so moving a handle by
 * any route is enough. Pivot positions are relative to the element's own trans_x and trans_y,
 * which drawing, hit area and grab each add. The XML helpers wrap the base element's data for
 * derived grabbers, which decide the element name and what a loaded size means.
 */
#include "keystone/qvl_keystone2grabber.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_dialog_grabber.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>

#include <algorithm>

namespace {

const qvl_floatrect grabber_corners{-0.05f, -0.05f, 0.05f, 0.05f};
const qvl_floatrect grabber_texture_range{0, 0, 1, 1};
const float grabber_opacity = 0.8f;
const qvl_color grabber_outline{0.3f, 0.3f, 0.3f, 1};
// The pivots by position: the first corner, the two handles, the second corner.
enum corner : size_t { first_corner = 0, left_handle = 1, right_handle = 2, second_corner = 3 };
const size_t grabber_corner_count = 4;

// The used part of a power-of-two texture of n texels; 0 for none.
double grabber_texture_extent(int32_t n)
{
    // The grabbed image fills only part of a texture whose side is rounded up to a power of two:
    // 640 texels in 1024 give 0.625, 512 give 1. The test also keeps a negative n from becoming a
    // huge unsigned number.
    return n > 0 ? static_cast<double>(n) / next_pow2(static_cast<uint32_t>(n)) : 0;
}

} // namespace

qvl_keystone2grabber::qvl_keystone2grabber(int element_type)
    : qvl_keystone2element(grabber_pivots, grabber_precision, element_type, grabber_corners, grabber_texture_range, 0)
{
    fopacity = grabber_opacity;
    set_element_name(_("Grabber"));
}

// ---- Rectangle ----

void qvl_keystone2grabber::keep_rectangle()
{
    // The fixed indices below are meaningful only for a grid of two by two pivots.
    if (pivot_count() != grabber_corner_count)
        return;
    qvl_keystone2pivot& first = *pivot(first_corner);
    qvl_keystone2pivot& second = *pivot(second_corner);
    const qvl_keystone2pivot& left = *pivot(left_handle);
    const qvl_keystone2pivot& right = *pivot(right_handle);
    // Only the handles are read and only the corners written, so the order of the four lines does
    // not matter. Handles at (-0.05, 0.05) and (0.05, -0.05) put the corners at (-0.05, -0.05) and
    // (0.05, 0.05).
    first.trans_x = left.trans_x;
    first.trans_y = right.trans_y;
    second.trans_x = right.trans_x;
    second.trans_y = left.trans_y;
}

// ---- Grab ----

// The rectangle follows the handles also while the editor is not drawn (a
// pivot moved through its address).
void qvl_keystone2grabber::before_draw_and_render()
{
    keep_rectangle();
    const qvl_keystone2pivot& first = *pivot(first_corner);
    const qvl_keystone2pivot& left = *pivot(left_handle);
    const qvl_keystone2pivot& right = *pivot(right_handle);
    double sx = 1;
    double sy = 1;
    render_texcoord_max(sx, sy);
    // The sums and products are computed in double and then rounded, so grab_rect holds values
    // that a float represents exactly.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // The element's position is added before scaling, because sx and sy apply to the whole
    // coordinate: position 0.5, pivot -0.05 and sx 0.625 give 0.28125. The edges are not sorted,
    // so x0 is above x1 when the handles have crossed.
    grab_rect.x0 = single((trans_x + first.trans_x) * sx);
    grab_rect.y0 = single((trans_y + first.trans_y) * sy);
    grab_rect.x1 = single((trans_x + right.trans_x) * sx);
    grab_rect.y1 = single((trans_y + left.trans_y) * sy);
    grabber.grab(grab_rect.x0, grab_rect.y0, grab_rect.x1, grab_rect.y1);
}

void qvl_keystone2grabber::grab_keystoned_output()
{
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    const qvl_output_stage* stage = qvl_output_stage::instance();
    glBindTexture(GL_TEXTURE_2D, stage ? stage->output_texture(false) : 0);
    // Named with its class to bypass virtual dispatch: a derived before_draw_and_render may itself
    // call grab_keystoned_output, as the DMX grabber's does, and a virtual call would then recurse
    // without end.
    qvl_keystone2grabber::before_draw_and_render();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void qvl_keystone2grabber::read_pixels(uint8_t* buffer) const
{
    grabber.read(buffer);
}

void qvl_keystone2grabber::get_grab_size(int32_t& width, int32_t& height) const
{
    width = grabber.width();
    height = grabber.height();
}

void qvl_keystone2grabber::get_texcoord_scale(double& s, double& t) const
{
    s = grabber_texture_extent(grabber.width());
    t = grabber_texture_extent(grabber.height());
}

void qvl_keystone2grabber::set_grab_size(int32_t width, int32_t height)
{
    if (grabber.set_size(width, height))
        return;
    QVL_ERROR(qvl_keystone_file_reading::report(
        wxString::Format(_("Grabber \"%s\": a grab of %d x %d pixels is not possible (each side 0 to %d, at most "
                           "%lld pixels); it grabs nothing until a smaller size is set."),
                         get_element_name(), width, height, qvl_framebuffer_grabber::largest_side(),
                         static_cast<long long>(qvl_framebuffer_grabber::most_pixels))));
}

void qvl_keystone2grabber::define_grab_size()
{
    int render_width = 1;
    int render_height = 1;
    current_render_size(render_width, render_height);
    qvl_dialog_grabber dialog(the_main_window());
    dialog.width_control->SetRange(0, render_width);
    dialog.width_control->SetValue(grabber.width());
    dialog.height_control->SetRange(0, render_height);
    dialog.height_control->SetValue(grabber.height());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const int width = dialog.width_control->GetValue();
    const int height = dialog.height_control->GetValue();
    // One side of 0 is enough to switch grabbing off, so 640 x 0 becomes 0 x 0. Both calls are
    // virtual, so a derived grabber's own limits apply to the size entered here.
    if (width > 0 && height > 0)
        set_grab_size(width, height);
    else
        set_grab_size(0, 0);
}

// ---- Editor view ----

void qvl_keystone2grabber::draw()
{
    keep_rectangle();
    if (pivot_count() != grabber_corner_count)
        return;
    // The outer matrix lifts the face by one depth step and the inner one moves it to the
    // grabber's position. Both are popped before draw_handle, which therefore starts from the
    // caller's model-view.
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    glPushMatrix();
    glTranslatef(trans_x, trans_y, 0);
    const qvl_keystone_mesh& mesh = surface_mesh(true);
    if (bind_preview_texture()) {
        glEnable(GL_TEXTURE_2D);
        mesh.draw(true);
        glDisable(GL_TEXTURE_2D);
    }
    if (bshowconstruction) {
        glEnable(GL_MAP2_VERTEX_3);
        // The evaluator map must be loaded and enabled before the outline is drawn, since
        // glEvalMesh2 takes its vertices from it.
        load_vertex_map();
        draw_construction_outline();
        glDisable(GL_MAP2_VERTEX_3);
    }
    glPopMatrix();
    glPopMatrix();
    draw_handle();
}

void qvl_keystone2grabber::record_region()
{
    // region() dereferences both handles without a check of its own, so the count is tested here.
    if (pivot_count() != grabber_corner_count)
        return;
    glPushMatrix();
    glTranslatef(trans_x, trans_y, 0);
    record_hit_area(region());
    glPopMatrix();
}

qvl_floatrect qvl_keystone2grabber::region() const
{
    const qvl_keystone2pivot& left = *pivot(left_handle);
    const qvl_keystone2pivot& right = *pivot(right_handle);
    // Sorting keeps the area valid after the handles were dragged past each other: a left x of 0.2
    // and a right x of -0.1 give -0.1 to 0.2.
    return {std::min(left.trans_x, right.trans_x), std::min(left.trans_y, right.trans_y),
            std::max(left.trans_x, right.trans_x), std::max(left.trans_y, right.trans_y)};
}

void qvl_keystone2grabber::draw_construction_outline()
{
    if (is_mouse_inside())
        name_timer = 1;
    glTranslatef(0, 0, qvl_depth_step);
    // A grid of a single cell makes the line mesh consist of just the rectangle's four edges; the
    // extra depth step above keeps them in front of the preview.
    glMapGrid2f(1, 0, 1, 1, 0, 1);
    gl_set_color(grabber_outline);
    glEvalMesh2(GL_LINE, 0, 1, 0, 1);
}

void qvl_keystone2grabber::draw_pivots()
{
    // The other two pivots are left out because keep_rectangle overwrites their positions, so
    // moving them would have no effect.
    pivot(left_handle)->draw();
    pivot(right_handle)->draw();
}

// ---- XML ----

void qvl_keystone2grabber::save_element_part(TiXmlElement& grabber_element)
{
    qvl_keystone2element::save_xml(grabber_element);
}

void qvl_keystone2grabber::load_element_part(const TiXmlElement& grabber_element, int64_t load_offset)
{
    // Whatever kind the base loading leaves in type is replaced by this grabber's own, since the
    // kind belongs to the object's class and not to the file.
    const int32_t kind = type;
    qvl_keystone2element::load_xml(grabber_element.FirstChildElement("Keystone2Element"), load_offset);
    type = kind;
}

void qvl_keystone2grabber::save_sized_element(TiXmlElement& parent, const char* element_name)
{
    TiXmlElement saved(element_name);
    saved.SetAttribute("grabsize_x", grabber.width());
    saved.SetAttribute("grabsize_y", grabber.height());
    save_element_part(saved);
    // TinyXML inserts a clone, so the element must be complete by now and the local one may go out
    // of scope.
    parent.InsertEndChild(saved);
}

void qvl_keystone2grabber::load_sized_element(const TiXmlElement* element, int64_t load_offset,
                                              const std::function<void(int width, int height)>& loaded)
{
    if (!element || !element->FirstChildElement("Keystone2Element"))
        return;
    try {
        int width = 0;
        int height = 0;
        read_int_attribute(*element, "grabsize_x", width);
        read_int_attribute(*element, "grabsize_y", height);
        // The element part is read before the size is handed over, so an exception here means that
        // loaded is not called and no new size is set.
        load_element_part(*element, load_offset);
        loaded(width, height);
    } catch (const std::exception& error) {
        QVL_ERROR(qvl_keystone_file_reading::report(wxString::FromUTF8(error.what())));
    } catch (...) {
        QVL_ERROR(qvl_keystone_file_reading::report("cannot load keystone2 element"));
    }
}
