/*
 * Warps a source picture over a movable square grid of pivots and draws it for the output and,
 * with handles, for the editor. Pivot positions, texture coordinates and colours pass through
 * evaluator_controls into a mesh, while the source is a helper picture, a scene, a soft-edge ramp
 * or the output stage's history texture. The pivot list runs column by column, so a pivot's index
 * is column * n + row; lookup, key selection, meshes and stored files depend on that order. A soft
 * edge has a curve whose changes return through on_linked_value and rebuild the ramp texture.
 * Loading reads the settings first, rebuilds the grid from them, then fills in the stored pivots.
 */
#include "keystone/qvl_keystone2element.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_animationcontroller.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2pivot.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "keystone/qvl_scene3ds.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_splinecontrol.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const qvl_floatrect handle_box{0, 0, 0.08f, 0.04f};
const float delete_button_share = 0.8f;
const float handle_depth = 0.05f;
// From the marker's outline up to the name label: over the pivots drawn
// there (their squares and outlines).
const float label_above_pivots = 3 * qvl_depth_step;
const int delete_button_pixels = 10;
const int name_gap_pixels = 5;
const int name_width_pixels = 100;
// Taken off name_timer on each drawn frame: from 1 the label stays for about 50 draws after the
// mouse has left.
const double name_timer_step = 0.02;
const int spline_pixels = 100;
const float spline_offset_share = 1.1f;
const int border_steps = 20;
const float grid_line_shade = 0.7f;
// Lifts the curve before the power is taken, so the ramp is already full where the curve reaches 1
// / 1.1, about 0.91.
const float ramp_gain = 1.1f;
const int ramp_exponent = 5;
// One unit of frotation is 10 degrees, in radians.
const float rotation_unit = static_cast<float>(M_PI / 18);
const qvl_color white{1, 1, 1, 1};
// How far, in output units, a pivot may sit from its grid place and still
// count as unwarped: far below a pixel of any render size.
const double unwarped_tolerance = 1e-6;
const qvl_color light_grey{0.75f, 0.75f, 0.75f, 1};
const qvl_color mid_grey{0.55f, 0.55f, 0.55f, 1};
const qvl_color dark_grey{0.35f, 0.35f, 0.35f, 1};
// Any link id with this state: a pivot tells its new position.
const int pivot_moved_state = qvl_link_pivot_published;

// The value limited to the range, reported when it was outside.
int32_t limited_setting(int32_t value, int32_t lowest, int32_t highest, const char* name)
{
    const int32_t limited = std::clamp(value, lowest, highest);
    if (limited != value)
        QVL_ERROR(qvl_keystone_file_reading::report(wxString::Format(
            _("Keystone element: %s %d is outside %d..%d, using %d"), name, value, lowest, highest, limited)));
    return limited;
}

// The used part of a texture of the size's next power of two.
double texture_extent(int size)
{
    // A width of 1920 gives 1920 / 2048 = 0.9375. Sizes below 1 reach next_pow2_float as 1, so a
    // negative size is never cast to a huge unsigned number.
    return static_cast<double>(size) / next_pow2_float(static_cast<uint32_t>(std::max(size, 1)));
}

// Turns a texture target off for the scope and back on when it was on.
class texture_target_off {
public:
    // The old state is read in the initialiser list, before the body disables the target; read
    // afterwards it would always be off.
    explicit texture_target_off(GLenum target) : target_(target), was_on_(glIsEnabled(target))
    {
        glDisable(target);
    }
    ~texture_target_off()
    {
        if (was_on_)
            glEnable(target_);
    }
    // A copy would turn the target back on when it ends, while the first object's scope still
    // needs it off.
    texture_target_off(const texture_target_off&) = delete;
    texture_target_off& operator=(const texture_target_off&) = delete;

private:
    GLenum target_;
    GLboolean was_on_;
};

} // namespace

// The clamped pivot count matters beyond its range: build_grid divides by n - 1, so fewest_pivots
// must stay at 2 or more. The order in the body counts too: the box is set before get_height sizes
// the delete button, and a soft edge needs its curve before the ramp can be computed from it.
qvl_keystone2element::qvl_keystone2element(int n, int precision, int element_type, const qvl_floatrect& corner_rect,
                                           const qvl_floatrect& texture_rect, float soft_overlap)
    : type(element_type),
      iprecision(std::clamp(precision, lowest_precision, highest_precision)),
      inumpivots(std::clamp(n, fewest_pivots, most_pivots)),
      overlap(soft_overlap),
      corners(corner_rect),
      texture_range(texture_rect)
{
    name_button.set_text(_("Element"));
    set_bbox(handle_box.x1, handle_box.y1, handle_box.x2, handle_box.y2);
    set_label(_("Doubleclick to toggle geometry"));
    const float side = delete_button_share * get_height();
    delete_button.set_bbox(0, 0, side, side);
    delete_button.link_to(qvl_ptr<qvl_widget>(this), link_delete);
    build_grid();
    if (is_soft_edge()) {
        make_spline();
        build_ramp_texture();
    }
}

qvl_keystone2element::~qvl_keystone2element()
{
    // Pivots and curve go back through the widget registry, and the pivots first leave their
    // animation controllers.
    drop_pivots();
    if (spline)
        qvl_widgetregistry::give_back(spline);
    release_texture(own_texture);
}

// ---- Grid ----

void qvl_keystone2element::leave_animation_set()
{
    // Each pivot is asked for its own controller, as a pivot may have none. This has to run while
    // the list is still filled, so drop_pivots calls it before emptying the list.
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        if (qvl_animationcontroller* controller = p->get_controller())
            controller->remove_member(p.get());
    }
}

void qvl_keystone2element::drop_pivots()
{
    leave_animation_set();
    std::vector<qvl_ptr<qvl_keystone2pivot>> gone;
    // The member list is emptied before the first pivot is given back, so code that runs during
    // give_back and looks at this element finds no half-removed grid.
    gone.swap(pivots);
    for (const qvl_ptr<qvl_keystone2pivot>& p : gone)
        qvl_widgetregistry::give_back(p);
}

// Replaces the pivots with a regular n by n grid spread over corners and texture_range. Pointers
// to earlier pivots no longer belong to the element afterwards, and moved positions are lost
// unless they are read back in, as load_xml does.
void qvl_keystone2element::build_grid()
{
    drop_pivots();
    // Rotation and scale are applied as changes against the previous value, so a fresh grid has to
    // start with both pairs equal: 0 for rotation, 100 for scale.
    frotation = 0;
    previous_rotation = 0;
    iscale = 100;
    previous_scale = 100;
    const int n = inumpivots;
    const double u_span = static_cast<double>(texture_range.x2) - texture_range.x1;
    const float overlap_width = static_cast<float>(u_span) * overlap;
    const bool overlap_first = type == type_overlap_first || type == type_overlap_both;
    const bool overlap_last = type == type_overlap_last || type == type_overlap_both;
    const qvl_ptr<qvl_widget> self(this);
    // Columns are the outer loop, which fixes the list order: with n = 3, column 1 and row 2 land
    // at index 5, with grid place (0.5, 1).
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            const double tc = static_cast<double>(c) / (n - 1);
            const double tr = static_cast<double>(r) / (n - 1);
            double u = texture_range.x1 + tc * u_span;
            // Only the texture coordinate of the outer column is widened, not its position. With a
            // range of 0 to 1 and an overlap of 0.1, the first column samples at -0.1 and the last
            // at 1.1, so the outer strips show more picture in the same space.
            if (c == 0 && overlap_first)
                u -= overlap_width;
            if (c == n - 1 && overlap_last)
                u += overlap_width;
            const double v = texture_range.y1 + tr * (static_cast<double>(texture_range.y2) - texture_range.y1);
            auto* p = new qvl_keystone2pivot(*this);
            p->set_texcoords(u, v);
            p->set_grid_coords(tc, tr);
            p->set_colour(white);
            p->set_position(corners.x1 + tc * (static_cast<double>(corners.x2) - corners.x1),
                            corners.y1 + tr * (static_cast<double>(corners.y2) - corners.y1));
            p->link_to(self, c + r + 2);
            pivots.emplace_back(p);
        }
    }
}

void qvl_keystone2element::apply_scale()
{
    // Scales by the ratio to the last applied value, since the pivots already carry that one.
    // Going from 100 to 150 multiplies by 1.5, then from 150 to 75 by 0.5, which leaves 0.75 of
    // the start. The centre is the element's own origin.
    const float f = static_cast<float>(iscale) / static_cast<float>(previous_scale);
    previous_scale = iscale;
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        p->trans_x *= f;
        p->trans_y *= f;
    }
}

void qvl_keystone2element::apply_rotation()
{
    // Only the difference to the last applied rotation is turned, because the pivot positions
    // already contain the rest.
    const double d = (frotation - previous_rotation) * rotation_unit;
    previous_rotation = frotation;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    // Positions are shares of the output's width and height, so turning them directly would shear
    // the grid on a non-square output. Dividing x by k puts both axes in units of the height: at
    // 1920 by 1080, k is 0.5625 and x = 0.5625 becomes 1. The result is multiplied by k again.
    const double k = static_cast<double>(height) / width;
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        const double x = p->trans_x / k;
        const double y = p->trans_y;
        const double radius = std::sqrt(x * x + y * y);
        // With x as the first argument the angle is measured from the y axis, which is why y takes
        // the cosine and x the sine below. A positive change turns the y axis towards the x axis.
        const double angle = std::atan2(x, y) + d;
        p->trans_y = static_cast<float>(radius * std::cos(angle));
        p->trans_x = static_cast<float>(radius * std::sin(angle) * k);
    }
}

void qvl_keystone2element::get_pivots(std::vector<qvl_ptr<qvl_keystone2pivot>>& list) const
{
    list.insert(list.end(), pivots.begin(), pivots.end());
}

qvl_ptr<qvl_keystone2pivot> qvl_keystone2element::find_pivot(const wxArrayString& tokens, size_t first) const
{
    // Words and numbers past the end of the list simply do not match, so a short command needs no
    // length check of its own.
    const auto word = [&](size_t i, const char* expected) {
        return first + i < tokens.size() && tokens[first + i] == expected;
    };
    const auto number = [&](size_t i) {
        long value = 0;
        const wxString text = first + i < tokens.size() ? tokens[first + i] : wxString();
        // Plain digits only: a sign, blank or decimal point makes the number 0, which stands for
        // invalid because columns and rows count from 1.
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == wxString::npos;
        return digits && text.ToCLong(&value) && value >= 1 && value <= inumpivots ? static_cast<int>(value) : 0;
    };
    const int column = number(2);
    const int row = number(4);
    if (!word(0, "pivot") || !word(1, "col") || !word(3, "row") || column == 0 || row == 0)
        return qvl_ptr<qvl_keystone2pivot>();
    // Turns the 1-based numbers into the list index: "pivot col 2 row 3" with n = 4 gives 1 * 4 +
    // 2 = 6.
    const size_t index = static_cast<size_t>((column - 1) * inumpivots + (row - 1));
    return index < pivots.size() ? pivots[index] : qvl_ptr<qvl_keystone2pivot>();
}

void qvl_keystone2element::move_pivot_selection(int key_code)
{
    // The step is a distance in the pivot list: a whole column for left and right, one entry for
    // up and down. Other keys leave the selection alone.
    int step = 0;
    switch (key_code) {
    case WXK_LEFT:
        step = -inumpivots;
        break;
    case WXK_RIGHT:
        step = inumpivots;
        break;
    case WXK_DOWN:
        step = -1;
        break;
    case WXK_UP:
        step = 1;
        break;
    default:
        return;
    }
    // The walk starts at the end the selection moves towards, so a target has already been visited
    // and a pivot selected here is not met again and moved twice. For positive steps the list is
    // reversed, which makes walk[i - reach] the pivot at the higher index.
    std::vector<qvl_ptr<qvl_keystone2pivot>> walk(pivots);
    if (step > 0)
        std::reverse(walk.begin(), walk.end());
    const size_t reach = static_cast<size_t>(std::abs(step));
    for (size_t i = 0; i < walk.size(); ++i) {
        if (!walk[i] || !qvl_keystone2pivot::is_selected(walk[i].get()))
            continue;
        // A selected pivot within reach of the list's end has no target. Such pivots come first in
        // the walk, so this returns before anything has moved and the whole selection stays as it
        // was.
        if (i < reach)
            return;
        qvl_keystone2pivot::deselect(walk[i].get());
        qvl_keystone2pivot::select(walk[i - reach].get());
    }
}

// Takes the power-of-two share out of the stored coordinates, since evaluator_controls multiplies
// it in when drawing. At a width of 1920, a stored 0.9375 becomes 1. Each call divides again, so
// it must run just once on a loaded grid.
void qvl_keystone2element::convert_old_texcoords()
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const double s = texture_extent(width);
    const double t = texture_extent(height);
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        const wxRealPoint uv = p->get_texcoords();
        p->set_texcoords(uv.x / s, uv.y / t);
    }
}

// ---- Sources ----

qvl_skin_picture qvl_keystone2element::helper_picture() const
{
    // The names come from files: only a plain name below the helper
    // folders is opened.
    for (const wxString& name : {helper_texture, helper_texture_size}) {
        if (name.find_first_of("/\\") != wxString::npos || name.Contains(".."))
            return qvl_skin_picture();
    }
    return qvl_skin::load_picture({"keystone", helper_texture_size, helper_texture});
}

void qvl_keystone2element::get_grab_size(int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
}

void qvl_keystone2element::read_pixels(uint8_t*) const
{
}

// Gives the factors that map coordinates of 0 to 1 onto the used part of the source texture. They
// have to follow the same choice of source as bind_source_texture: a helper picture wins over a
// scene, and a scene, like the types outside the plain to overlap range, keeps 1.
void qvl_keystone2element::get_texcoord_scale(double& s, double& t) const
{
    s = 1;
    t = 1;
    if (type < type_plain || type > type_overlap_both)
        return;
    if (helper_texture.empty() && scene)
        return;
    if (!helper_texture.empty()) {
        const qvl_skin_picture picture = helper_picture();
        s = picture.u;
        t = picture.v;
        return;
    }
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    s = texture_extent(width);
    t = texture_extent(height);
}

// Picks the source by priority: helper picture, scene, own ramp, then the newest render. If none
// is there, texture 0 is bound so that no earlier texture shows through. Other types return
// without touching the current binding. Neither draw nor draw_mesh calls this itself.
void qvl_keystone2element::bind_source_texture()
{
    const bool shows_output = (type >= type_plain && type <= type_overlap_both) ||
                              (type >= type_grabber && type <= type_grabber_ip);
    if (!shows_output && !is_soft_edge())
        return;
    GLuint texture = 0;
    if (!helper_texture.empty())
        texture = helper_picture().texture;
    else if (scene)
        texture = scene_texture();
    else if (is_soft_edge())
        texture = own_texture;
    else if (qvl_output_stage* render = qvl_output_stage::instance())
        texture = render->history_texture(0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// ---- Soft-edge ramp ----

void qvl_keystone2element::make_spline()
{
    spline = qvl_ptr<qvl_splinecontrol>(new qvl_splinecontrol);
    spline->construct_with_points({{0, 0}, {0.5, 0.5}, {1, 1}});
    spline->link_to(qvl_ptr<qvl_widget>(this), link_spline);
}

void qvl_keystone2element::build_ramp_texture()
{
    // The texture is created on the first call and then reused; glTexSubImage2D further down needs
    // its storage to exist already.
    if (!glIsTexture(own_texture))
        own_texture = acquire_texture(ramp_side, ramp_side, texture_tag_kept, texture_kind_plain, GL_RGBA);
    // The curve must exist by now, so make_spline has to be called first.
    qvl_splinecontrol& curve = *spline;
    std::vector<GLubyte> block(static_cast<size_t>(ramp_side) * ramp_side * 4, 0);
    for (int i = 0; i < ramp_side; ++i) {
        const float a = static_cast<float>(i) / ramp_side;
        // A rising ramp reads the curve from left to right, the other soft edge from right to
        // left, so one curve serves both directions.
        const float x = type == type_ramp_rising ? a : 1 - a;
        const float y = static_cast<float>(curve.evaluate(x));
        const float v = static_cast<float>(std::pow(static_cast<double>(ramp_gain * y), ramp_exponent));
        // At y = 0.5 the value is 0.55 to the fifth, about 0.05, and alpha becomes 12. The odd
        // exponent keeps the sign of a curve below zero, so both ends are limited before the cast
        // to a byte.
        const GLubyte alpha = v > 1 ? 255 : v < 0 ? 0 : static_cast<GLubyte>(v * 255);
        // All rows are alike, and only the alpha byte is written; red, green and blue stay 0.
        for (int row = 0; row < ramp_side; ++row)
            block[(static_cast<size_t>(row) * ramp_side + i) * 4 + 3] = alpha;
    }
    glBindTexture(GL_TEXTURE_2D, own_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ramp_side, ramp_side, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

qvl_ptr<qvl_keystone2element>
qvl_keystone2element::first_of_type(const std::vector<qvl_ptr<qvl_keystone2element>>& elements, int element_type)
{
    const auto found = std::find_if(elements.begin(), elements.end(), [element_type](const auto& element) {
        return element && element->type == element_type;
    });
    return found == elements.end() ? qvl_ptr<qvl_keystone2element>() : *found;
}

// ---- Mesh ----

bool qvl_keystone2element::covers_output_unwarped() const
{
    // The element's offset and the pivot's position are added first, so a shifted element still
    // passes when its pivots make up for the shift.
    const auto on_grid = [](double position, double grid) { return std::fabs(position - grid) < unwarped_tolerance; };
    return std::all_of(pivots.begin(), pivots.end(), [&](const qvl_ptr<qvl_keystone2pivot>& p) {
        const wxRealPoint grid = p->get_grid_coords();
        return on_grid(static_cast<double>(trans_x) + p->trans_x, grid.x) &&
               on_grid(static_cast<double>(trans_y) + p->trans_y, grid.y) && p->trans_z == 0;
    });
}

// Collects the pivots in list order as flat arrays for the mesh. In the editor view, types up to
// type_mask take fopacity as alpha in place of the pivot's own, so the element can be made
// see-through there without changing the output.
qvl_keystone_mesh::controls qvl_keystone2element::evaluator_controls(bool editor_view) const
{
    qvl_keystone_mesh::controls controls;
    controls.side = inumpivots;
    controls.precision = iprecision;
    double s = 1;
    double t = 1;
    get_texcoord_scale(s, t);
    // A helper picture is laid over the whole grid from 0 to 1, whatever texture range or overlap
    // the pivots carry.
    const bool by_grid = !helper_texture.empty();
    const bool faded = editor_view && type <= type_mask;
    const size_t count = std::min(pivots.size(), static_cast<size_t>(inumpivots) * inumpivots);
    for (size_t i = 0; i < count; ++i) {
        const qvl_keystone2pivot& p = *pivots[i];
        controls.positions.insert(controls.positions.end(), {p.trans_x, p.trans_y, p.trans_z});
        const wxRealPoint uv = by_grid ? p.get_grid_coords() : p.get_texcoords();
        controls.texcoords.insert(controls.texcoords.end(),
                                  {static_cast<GLfloat>(uv.x * s), static_cast<GLfloat>(uv.y * t)});
        const qvl_color& c = p.get_colour();
        controls.colours.insert(controls.colours.end(), {c.r, c.g, c.b, faded ? fopacity : c.a});
    }
    return controls;
}

const qvl_keystone_mesh& qvl_keystone2element::surface_mesh(bool editor_view)
{
    const bool faded = editor_view && type <= type_mask;
    // The two views differ only in alpha, and only for faded types. Separate meshes keep drawing
    // one view from overwriting the controls of the other; types that do not fade share the output
    // mesh.
    qvl_keystone_mesh& mesh = faded ? editor_mesh : output_mesh;
    mesh.update(evaluator_controls(editor_view));
    return mesh;
}

void qvl_keystone2element::load_vertex_map() const
{
    const qvl_keystone_mesh::controls controls = evaluator_controls(false);
    // glMap2f reads n * n points of three floats, so with fewer pivots no map is loaded.
    if (controls.positions.size() != static_cast<size_t>(inumpivots) * inumpivots * 3)
        return;
    const int n = inumpivots;
    // Points 3 floats apart are neighbours in a column, so the first parameter runs along the rows
    // and the second, with a stride of 3 * n, across the columns. OpenGL copies the points, so the
    // local array may go afterwards.
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, n, 0, 1, 3 * n, n, controls.positions.data());
}

void qvl_keystone2element::draw_surface(bool editor_view)
{
    const qvl_keystone_mesh& mesh = surface_mesh(editor_view);
    glEnable(GL_MULTISAMPLE);
    if (is_soft_edge())
        gl_set_color(white);
    mesh.draw(!is_soft_edge());
    glDisable(GL_MULTISAMPLE);
}

// Output path: passing false keeps the pivots' own alpha, and no construction lines or handles are
// drawn.
void qvl_keystone2element::draw_mesh()
{
    glPushMatrix();
    glTranslatef(trans_x, trans_y, 0);
    draw_surface(false);
    glPopMatrix();
}

// ---- Editor view ----

void qvl_keystone2element::draw()
{
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    glPushMatrix();
    glTranslatef(trans_x, trans_y, 0);
    glEnable(GL_TEXTURE_2D);
    draw_surface(true);
    glDisable(GL_TEXTURE_2D);
    if (bshowconstruction) {
        // The lines are to show in plain colour, so both texture targets are off until the block
        // ends.
        const texture_target_off plain(GL_TEXTURE_2D);
        const texture_target_off rectangle(GL_TEXTURE_RECTANGLE);
        // The evaluator must be enabled and loaded before draw_construction, whose glEvalMesh2
        // calls work on this map.
        glEnable(GL_MAP2_VERTEX_3);
        load_vertex_map();
        draw_construction();
        glDisable(GL_MAP2_VERTEX_3);
    }
    glPopMatrix();
    glPopMatrix();
    // Called after both matrices are popped, because draw_handle applies trans_x and trans_y
    // itself.
    draw_handle();
}

void qvl_keystone2element::draw_construction()
{
    const bool inside = is_mouse_inside();
    // The timer is refilled while the mouse is inside; draw_handle, which runs later in the same
    // frame, shows the name as long as it is above 0.
    if (inside)
        name_timer = 1;
    gl_set_color(inside || inumpivots == 2 ? light_grey : mid_grey);
    glTranslatef(0, 0, qvl_depth_step);
    if (!is_soft_edge()) {
        glEnable(GL_LINE_SMOOTH);
        glMapGrid2f(border_steps, 0, 1, border_steps, 0, 1);
        // The four calls draw the borders: the first index range is along the rows, the second
        // along the columns, and giving a range equal ends reduces the mesh to a single line.
        glEvalMesh2(GL_LINE, 0, 0, 0, border_steps);
        glEvalMesh2(GL_LINE, border_steps, border_steps, 0, border_steps);
        glEvalMesh2(GL_LINE, 0, border_steps, 0, 0);
        glEvalMesh2(GL_LINE, 0, border_steps, border_steps, border_steps);
        if (inumpivots > 2) {
            glTranslatef(0, 0, qvl_depth_step);
            const qvl_color line = current_gl_color();
            gl_set_color({line.r * grid_line_shade, line.g * grid_line_shade, line.b * grid_line_shade,
                          line.a * grid_line_shade});
            // Puts four mesh cells between neighbouring pivots: n = 3 gives d = 8. The lines
            // follow the curved surface, not straight links between pivots.
            const int d = 4 * inumpivots - 4;
            glMapGrid2f(d, 0, 1, d, 0, 1);
            glEvalMesh2(GL_LINE, 0, d, 0, d);
            gl_set_color(line);
        }
        glDisable(GL_LINE_SMOOTH);
    }
    glTranslatef(0, 0, qvl_depth_step);
    if (spline)
        draw_spline();
}

void qvl_keystone2element::draw_pivots()
{
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots)
        p->draw();
}

void qvl_keystone2element::draw_spline()
{
    glPushMatrix();
    glTranslatef(spline_offset_share * get_width(), 0, 0);
    // Scaled after the shift, so the curve stands beside the element at a fixed size on screen.
    spline->scale_to_pixels(spline_pixels, spline_pixels);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(mid_grey);
    spline->draw_curve(true);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(light_grey);
    spline->draw_outline();
    glPopMatrix();
}

void qvl_keystone2element::draw_handle()
{
    const texture_target_off plain(GL_TEXTURE_2D);
    const texture_target_off rectangle(GL_TEXTURE_RECTANGLE);
    glPushMatrix();
    const float b = get_height();
    glTranslatef(0, 0, handle_depth);
    glTranslatef(b, b, 0);
    glPushMatrix();
    glTranslatef(trans_x, trans_y, 0);
    delete_button.scale_to_pixels(delete_button_pixels, delete_button_pixels);
    gl_set_color(dark_grey);
    delete_button.draw();
    delete_button.draw_outline();
    glPopMatrix();
    const qvl_floatrect shown = delete_button.get_screen_rect();
    // The marker is twice as wide as the delete button appears, so the button must have been
    // scaled before its rectangle is read. A shown width of 10 gives 20, and at least 1 remains
    // when the view is very small.
    const int e = std::max(1, static_cast<int>(std::lround(2 * std::fabs(shown.x2 - shown.x1))));
    draw_square(e);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(light_grey);
    draw_outline_square(e);
    // The pivots over the centre marker: one dropped on it shows there, and
    // a press there takes it; the rest of the marker takes the surface.
    if (bshowconstruction) {
        glPushMatrix();
        // Where the element stands: the marker's offset taken back.
        glTranslatef(trans_x - b, trans_y - b, 0);
        draw_pivots();
        glPopMatrix();
    }
    glTranslatef(0, 0, label_above_pivots);
    if (name_timer > 0) {
        glPushMatrix();
        glTranslatef(trans_x, trans_y, 0);
        translate_by_pixels(static_cast<float>(e + name_gap_pixels), 0);
        name_button.scale_to_pixels(name_width_pixels, static_cast<float>(e));
        name_button.draw();
        name_timer -= name_timer_step;
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Mouse and links ----

void qvl_keystone2element::on_mouse(qvl_mouseevent& event)
{
    if (event.state == qvl_mouse::double_click) {
        bshowconstruction = !bshowconstruction;
        for (const qvl_ptr<qvl_keystone2pivot>& p : pivots)
            qvl_keystone2pivot::deselect(p.get());
    }
    if (event.state == qvl_mouse::press || event.state == qvl_mouse::double_click) {
        select(this);
        if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
            keystone->show_element_panel();
    }
    // Tested after the toggle above, so a double click that opens the geometry already goes to the
    // pivot handler, and one that closes it goes to the button handler.
    if (bshowconstruction)
        qvl_pivot::on_mouse(event);
    else
        qvl_button::on_mouse(event);
}

void qvl_keystone2element::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    // Acts on release, only for a deletable element, and only after the user has agreed.
    if (link == link_delete && state == qvl_mouse::release && deletable) {
        qvl_messagebox box(the_main_window(), _("Delete this element?"), _("Delete element"), wxYES_NO);
        if (box.ShowModal() == wxID_YES) {
            if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
                keystone->delete_element(qvl_ptr<qvl_keystone2element>(this));
        }
    } else if (link == link_spline && state == qvl_splinecontrol::curve_changed_state) {
        build_ramp_texture();
    }
}

// ---- XML ----

void qvl_keystone2element::save_xml(TiXmlElement& parent)
{
    TiXmlElement& saved = append_xml_element(parent, "Keystone2Element");
    saved.SetAttribute("iprecision", iprecision);
    saved.SetAttribute("inumpivots", inumpivots);
    saved.SetAttribute("frotation", format_xml_double(frotation));
    saved.SetAttribute("iscale", iscale);
    saved.SetAttribute("fopacity", format_xml_double(fopacity));
    saved.SetAttribute("bshowconstruction", bshowconstruction ? 1 : 0);
    saved.SetAttribute("type", type);
    saved.SetAttribute("element_name", get_element_name().utf8_string());
    saved.SetAttribute("helper_texture", helper_texture.utf8_string());
    saved.SetAttribute("helper_texture_size", helper_texture_size.utf8_string());
    saved.SetAttribute("mesh_file", mesh_file.utf8_string());
    saved.SetAttribute("mesh_current_viewer", mesh_current_viewer.utf8_string());
    saved.SetAttribute("mesh_current_projector", mesh_current_projector.utf8_string());
    saved.SetAttribute("projector_fov", format_xml_double(projector_fov));
    saved.SetAttribute("viewer_fov", format_xml_double(viewer_fov));
    qvl_pivot::save_xml(saved);
    // The order is part of the format: read_pivots assigns the stored entries to the grid by
    // position alone.
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots)
        p->save_xml(saved);
    if (spline)
        spline->save_xml(saved);
}

void qvl_keystone2element::load_xml(const TiXmlElement* saved, int64_t load_offset)
{
    if (!saved)
        return;
    pivots_missing = false;
    try {
        // The settings come first because the pivot count shapes the grid and the type decides
        // whether a curve is needed. An exception at any step is reported and ends the loading,
        // and the element keeps what was read up to then.
        read_settings(*saved);
        give_soft_edge_a_curve(*saved);
        if (const TiXmlElement* own = saved->FirstChildElement("Pivot"))
            qvl_pivot::load_xml(own, load_offset);
        // The stored pivots are filled into existing ones, so the grid must be rebuilt with the
        // new count before read_pivots.
        build_grid();
        read_texts(*saved);
        // Opened after read_texts, which supplies the file name along with the viewer and
        // projector names.
        if (!mesh_file.empty())
            open_stored_scene();
        read_pivots(*saved, load_offset);
        fit_rectangles_to_pivots();
        read_spline(*saved, load_offset);
    } catch (const std::exception& error) {
        QVL_ERROR(qvl_keystone_file_reading::report(wxString::FromUTF8(error.what())));
    } catch (...) {
        QVL_ERROR(qvl_keystone_file_reading::report("cannot load keystone2 element"));
    }
}

void qvl_keystone2element::read_settings(const TiXmlElement& saved)
{
    int precision = iprecision;
    int n = inumpivots;
    read_int_attribute(saved, "iprecision", precision);
    read_int_attribute(saved, "inumpivots", n);
    iprecision = limited_setting(precision, lowest_precision, highest_precision, "iprecision");
    inumpivots = fixed_grid() ? fewest_pivots : limited_setting(n, fewest_pivots, most_pivots, "inumpivots");
    read_double_attribute(saved, "frotation", frotation);
    read_int_attribute(saved, "iscale", iscale);
    int shown = 0;
    read_int_attribute(saved, "bshowconstruction", shown);
    bshowconstruction = shown > 0;
    read_int_attribute(saved, "type", type);
    double opacity = 0;
    read_double_attribute(saved, "fopacity", opacity);
    fopacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
}

void qvl_keystone2element::read_texts(const TiXmlElement& saved)
{
    const wxString name = text_attribute(saved, "element_name");
    // An empty name leaves the one set by the constructor.
    if (!name.empty())
        set_element_name(name);
    helper_texture = text_attribute(saved, "helper_texture");
    helper_texture_size = text_attribute(saved, "helper_texture_size");
    mesh_file = text_attribute(saved, "mesh_file");
    if (mesh_file.empty())
        return;
    mesh_current_viewer = text_attribute(saved, "mesh_current_viewer");
    mesh_current_projector = text_attribute(saved, "mesh_current_projector");
    // Files without projector_fov are read through the attribute mesh_fov instead.
    if (saved.Attribute("projector_fov"))
        read_double_attribute(saved, "projector_fov", projector_fov);
    else
        read_double_attribute(saved, "mesh_fov", projector_fov);
    read_double_attribute(saved, "viewer_fov", viewer_fov);
}

void qvl_keystone2element::read_pivots(const TiXmlElement& saved, int64_t load_offset)
{
    const TiXmlElement* child = saved.FirstChildElement(qvl_keystone2pivot::element_name);
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        if (!child) {
            // Recorded before the throw, so the flag remains set after load_xml has caught the
            // error.
            pivots_missing = true;
            // This is a plain string, not a std::exception, so it ends in the catch-all of
            // load_xml and the general message is reported. The pivots before the gap keep their
            // loaded values, and the steps after read_pivots are skipped.
            throw "Null pointer at xml_pivot!";
        }
        p->load_xml(child, load_offset);
        child = child->NextSiblingElement(qvl_keystone2pivot::element_name);
    }
}

void qvl_keystone2element::fit_rectangles_to_pivots()
{
    const float start = 10;
    // Starts inside out, from 10 down to -10, so the first pivot sets all four sides. This relies
    // on coordinates staying between -10 and 10.
    qvl_floatrect grid{start, start, -start, -start};
    qvl_floatrect range{start, start, -start, -start};
    for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
        grid = {std::min(grid.x1, p->trans_x), std::min(grid.y1, p->trans_y), std::max(grid.x2, p->trans_x),
                std::max(grid.y2, p->trans_y)};
        const wxRealPoint uv = p->get_texcoords();
        const float u = static_cast<float>(uv.x);
        const float v = static_cast<float>(uv.y);
        range = {std::min(range.x1, u), std::min(range.y1, v), std::max(range.x2, u), std::max(range.y2, v)};
    }
    // A later build_grid lays its pivots over these rectangles. They are bounding boxes, so a
    // warped or turned grid comes back as the upright rectangle around it.
    corners = grid;
    texture_range = range;
}

// A soft edge draws its ramp from its curve: one stored without it gets the
// default curve.
void qvl_keystone2element::give_soft_edge_a_curve(const TiXmlElement& saved)
{
    if (!is_soft_edge() || spline)
        return;
    // Needed when the file turns the element into a soft edge that the constructor did not set up.
    // If a stored curve exists, read_spline loads it into this one later.
    make_spline();
    build_ramp_texture();
    if (!saved.FirstChildElement("SplineCurve"))
        QVL_ERROR(qvl_keystone_file_reading::report(
            wxString::Format(_("Keystone element \"%s\": a soft edge without its curve, using the default curve"),
                             text_attribute(saved, "element_name"))));
}

void qvl_keystone2element::read_spline(const TiXmlElement& saved, int64_t load_offset)
{
    if (!saved.FirstChildElement("SplineCurve") || !is_soft_edge())
        return;
    if (!spline)
        make_spline();
    // Unlinked while loading, so changes to the curve do not come back through on_linked_value and
    // rebuild the texture from a half-read curve. The ramp is built once at the end.
    spline->link_to(qvl_ptr<qvl_widget>(), -33);
    spline->load_xml(&saved, load_offset);
    spline->link_to(qvl_ptr<qvl_widget>(this), link_spline);
    build_ramp_texture();
}
