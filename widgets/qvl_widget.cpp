/*
 * Implements what all widgets share: a box in GUI units with its screen rectangle, a value from 0
 * to 1, mouse handling with edge resizing, family, links, routes, conditions, animation and XML.
 * In frames that record hits, update resets the screen rectangle and draw projects the box again
 * and enters it in the hit list; the pointer tests read that rectangle. update then runs
 * animation, outgoing routes and conditions in that order. The registry is looked up at each use,
 * and without one the step that needs it is left out.
 */
#include "widgets/qvl_widget.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_conditions.h"
#include "widgets/qvl_hint.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_xml_attributes.h"

#include <GL/glu.h>
#include <tinyxml.h>
#include <wx/cursor.h>
#include <wx/intl.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace {

const double gui_width_units = 17.0;
const int near_pixels = 20;
const int grip_pixels = 10;
const float shadow_pixels = 6;

// Pixels of the main canvas per GUI unit.
double pixels_per_unit()
{
    return static_cast<double>(canvas_width) / gui_width_units;
}

// Takes the corners in either order, so a flipped box is tested correctly; the margin widens all
// four sides and the border counts as inside.
bool rect_holds(const qvl_floatrect& r, float x, float y, float margin)
{
    return x >= std::min(r.x1, r.x2) - margin && x <= std::max(r.x1, r.x2) + margin &&
           y >= std::min(r.y1, r.y2) - margin && y <= std::max(r.y1, r.y2) + margin;
}

qvl_floatrect normalised(const qvl_floatrect& r)
{
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

// Leaves the attribute out at its usual value, so a box from (0, 0) to (1, 1) is saved without any
// box attributes.
void write_box_attribute(TiXmlElement& element, const char* name, float value, float usual)
{
    if (value != usual)
        element.SetAttribute(name, format_xml_double(value));
}

} // namespace

qvl_widget::qvl_widget()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        id_ = registry->register_widget(this);
    set_range(0, 1);
}

qvl_widget::~qvl_widget()
{
    // Walks a copy, so that a detaching route may take itself out of routes_out_ without upsetting
    // the loop. The same holds for the incoming routes below.
    for (const qvl_ptr<qvl_route>& route : std::vector<qvl_ptr<qvl_route>>(routes_out_)) {
        if (route)
            route->detach_from_target();
    }
    for (const qvl_ptr<qvl_route>& route : std::vector<qvl_ptr<qvl_route>>(routes_in_)) {
        if (route)
            route->detach_from_source();
    }
    routes_out_.clear();
    routes_in_.clear();
    animation_.reset();
    conditions_.reset();
    children_.clear();
    // Leaves the registry last, after the routes, animation, conditions and children have been let
    // go.
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->unregister_widget(this);
}

// ---- Box ----

void qvl_widget::set_x2(float x2)
{
    box_.x2 = x2;
}

void qvl_widget::set_y2(float y2)
{
    box_.y2 = y2;
}

float qvl_widget::get_width() const
{
    return box_.x2 - box_.x1;
}

float qvl_widget::get_height() const
{
    return box_.y2 - box_.y1;
}

void qvl_widget::set_bbox(float x1, float y1, float x2, float y2)
{
    box_ = {x1, y1, x2, y2};
}

void qvl_widget::translate_x_by_width(float a, float b)
{
    glTranslatef(get_width() * a + b, 0, 0);
}

// The vertical step is measured in widths too, not in heights.
void qvl_widget::translate_y_by_width(float a, float b)
{
    glTranslatef(0, get_width() * a + b, 0);
}

void qvl_widget::set_resizable_edges(uint8_t edges)
{
    // The low four bits say which edges may be dragged, the high four which are being dragged.
    // Only the low ones are replaced here: 0x25 with edges 0x0F becomes 0x2F.
    edges_ = static_cast<uint8_t>((edges_ & 0xF0) | (edges & 0x0F));
}

void qvl_widget::copy_screen_rect(float rect[4]) const
{
    rect[0] = screen_rect_.x1;
    rect[1] = screen_rect_.y1;
    rect[2] = screen_rect_.x2;
    rect[3] = screen_rect_.y2;
}

// ---- Idle timer, flags, pointer ----

void qvl_widget::arm_idle_timer()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->idle_timers().arm(id_, global_clock);
}

void qvl_widget::on_idle_timeout()
{
}

bool qvl_widget::is_expanded() const
{
    return false;
}

void qvl_widget::set_active_flag(bool active)
{
    active_ = active;
}

// Tests the rectangle stored by record_screen_rect, widened by near_pixels, so the answer is as
// old as the last frame that recorded hits.
bool qvl_widget::is_mouse_near() const
{
    const wxPoint mouse = mouse_pos_pixels();
    return rect_holds(screen_rect_, static_cast<float>(mouse.x), static_cast<float>(mouse.y), near_pixels);
}

bool qvl_widget::is_mouse_inside() const
{
    const wxPoint mouse = mouse_pos_pixels();
    return rect_holds(screen_rect_, static_cast<float>(mouse.x), static_cast<float>(mouse.y), 0);
}

// ---- Commands and links ----

bool qvl_widget::send_command(const wxString& text)
{
    // The base class handles no command itself: it passes the text on, and reports false when no
    // receiver is set.
    return command_receiver_ ? command_receiver_->send_command(text) : false;
}

void qvl_widget::set_command_receiver(const qvl_ptr<qvl_widget>& receiver)
{
    command_receiver_ = receiver;
}

void qvl_widget::on_linked_value(const qvl_linkmessage&)
{
}

void qvl_widget::link_to(const qvl_ptr<qvl_widget>& target, int link_id)
{
    link_target_ = target;
    link_id_ = link_id;
}

// ---- Mouse ----

void qvl_widget::on_mouse(qvl_mouseevent& event)
{
    switch (event.state) {
    case 0:
        pressed_ = true;
        break;
    case 1:
        pressed_ = false;
        break;
    case 2:
        toggled_ = !toggled_;
        break;
    case 3:
        if (wxWindow* canvas = the_main_canvas_window())
            canvas->SetCursor(wxNullCursor);
        // Clears the active edges, so that a later resize event moves nothing until test_edges has
        // chosen edges again.
        edges_ &= 0x0F;
        break;
    // This state prepares the next one: test_edges picks the active edges and stores the scale and
    // offsets that resize_by_edges relies on.
    case -2:
        test_edges(event);
        show_edge_cursor();
        show_hint(label_);
        break;
    case -1:
        resize_by_edges(event);
        break;
    default:
        break;
    }
}

bool qvl_widget::test_edges(const qvl_mouseevent& event)
{
    // The event's rectangle must have a width and a height, as both are divisors. A box 2 units
    // wide shown on 200 pixels gives 0.01 units per pixel.
    const float width = event.x2 - event.x1;
    const float height = event.y2 - event.y1;
    units_per_pixel_x_ = get_width() / width;
    units_per_pixel_y_ = get_height() / height;
    // The grip is at most a third of the side, so a small widget keeps a middle that resizes
    // nothing: 18 pixels give a grip of 6, and 30 or more give 10.
    const float grip_x = std::min(width / 3, static_cast<float>(grip_pixels));
    const float grip_y = std::min(height / 3, static_cast<float>(grip_pixels));
    const float x = static_cast<float>(event.x);
    const float y = static_cast<float>(event.y);
    uint8_t active = 0;
    if ((edges_ & edge_right) && grip_x > event.x2 - x) {
        active |= active_right;
        // Remembers how far the edge lies from the pointer, so that it does not jump when the drag
        // starts. With the edge at 2, x = 195 and 0.01 units per pixel the offset is 0.05;
        // dragging to 205 then puts the edge at 2.05 + 0.05 = 2.1.
        edge_offset_x_ = box_.x2 - x * units_per_pixel_x_;
    } else if ((edges_ & edge_left) && grip_x > x - event.x1) {
        active |= active_left;
        edge_offset_x_ = box_.x1 - x * units_per_pixel_x_;
    }
    if ((edges_ & edge_top) && grip_y > event.y2 - y) {
        active |= active_top;
        edge_offset_y_ = box_.y2 - y * units_per_pixel_y_;
    } else if ((edges_ & edge_bottom) && grip_y > y - event.y1) {
        active |= active_bottom;
        edge_offset_y_ = box_.y1 - y * units_per_pixel_y_;
    }
    // Replaces the active edges of the previous test and keeps the permitted ones.
    edges_ = static_cast<uint8_t>((edges_ & 0x0F) | active);
    return active != 0;
}

void qvl_widget::show_edge_cursor() const
{
    wxWindow* canvas = the_main_canvas_window();
    if (!canvas)
        return;
    const bool left = edges_ & active_left;
    const bool right = edges_ & active_right;
    const bool top = edges_ & active_top;
    const bool bottom = edges_ & active_bottom;
    // Corners are tested before single edges, since a corner also has a single edge set and would
    // otherwise get the straight arrow.
    if ((top && left) || (bottom && right))
        canvas->SetCursor(wxCursor(wxCURSOR_SIZENWSE));
    else if ((top && right) || (bottom && left))
        canvas->SetCursor(wxCursor(wxCURSOR_SIZENESW));
    else if (top || bottom)
        canvas->SetCursor(wxCursor(wxCURSOR_SIZENS));
    else if (left || right)
        canvas->SetCursor(wxCursor(wxCURSOR_SIZEWE));
    else
        canvas->SetCursor(wxNullCursor);
}

void qvl_widget::resize_by_edges(const qvl_mouseevent& event)
{
    if ((edges_ & 0xF0) == 0)
        return;
    // Changes a copy and hands it to on_resize. box_ stays as it is unless an override takes the
    // new box over; the base on_resize ignores it.
    qvl_floatrect box = box_;
    const float x = static_cast<float>(event.x) * units_per_pixel_x_ + edge_offset_x_;
    const float y = static_cast<float>(event.y) * units_per_pixel_y_ + edge_offset_y_;
    if (edges_ & active_right)
        box.x2 = x;
    else if (edges_ & active_left)
        box.x1 = x;
    if (edges_ & active_top)
        box.y2 = y;
    else if (edges_ & active_bottom)
        box.y1 = y;
    on_resize(box);
}

// ---- Drawing ----

void qvl_widget::draw()
{
    if (hit_list().recording())
        record_screen_rect();
    // A widget with routes at either end is tinted towards red: a grey of 0.8 becomes (0.8, 0.6,
    // 0.6). The tinted colour stays current after the draw.
    if (!routes_out_.empty() || !routes_in_.empty()) {
        qvl_color tinted = current_gl_color();
        tinted.g -= 0.2f;
        tinted.b -= 0.2f;
        gl_set_color(tinted);
    }
    glRectf(box_.x1, box_.y1, box_.x2, box_.y2);
}

void qvl_widget::record_screen_rect()
{
    double depth = 0;
    screen_rect_ = hit_rect_of(box_, depth);
    add_hit(screen_rect_, depth);
}

// Makes a further area answer for this widget's id. screen_rect_ is left alone, so is_mouse_inside
// and is_mouse_near still test the box only.
void qvl_widget::record_hit_area(const qvl_floatrect& area)
{
    if (!hit_list().recording())
        return;
    double depth = 0;
    const qvl_floatrect rect = hit_rect_of(area, depth);
    add_hit(rect, depth);
}

// Projects two opposite corners with the current modelview matrix, so it must be called while the
// widget's own transform is in force. Two corners describe the area only as long as that matrix
// does not rotate it. The depth handed back is that of the first corner; the second one's is
// dropped.
qvl_floatrect qvl_widget::hit_rect_of(const qvl_floatrect& area, double& depth) const
{
    const qvl_hitlist& hits = hit_list();
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    GLdouble x1 = 0, y1 = 0, x2 = 0, y2 = 0, depth2 = 0;
    gluProject(area.x1, area.y1, 0, modelview, hits.projection(), hits.viewport(), &x1, &y1, &depth);
    gluProject(area.x2, area.y2, 0, modelview, hits.projection(), hits.viewport(), &x2, &y2, &depth2);
    return {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2)};
}

void qvl_widget::add_hit(const qvl_floatrect& rect, double depth) const
{
    qvl_hitentry entry{rect, depth, static_cast<int32_t>(id_)};
    // Clips the entry to the scissor box, so that parts scrolled out of view do not take the
    // pointer. OpenGL gives that box as origin and size: {10, 20, 100, 50} becomes the corners
    // (10, 20) and (110, 70). screen_rect_ itself stays unclipped.
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        const qvl_floatrect box{static_cast<float>(scissor[0]), static_cast<float>(scissor[1]),
                                static_cast<float>(scissor[0] + scissor[2]),
                                static_cast<float>(scissor[1] + scissor[3])};
        entry.rect = rect_intersection(normalised(rect), box);
    }
    hit_list().add(entry);
}

void qvl_widget::draw_shadow()
{
    // The shadow keeps its pixel width on any canvas: at 1700 pixels a unit is 100 pixels, so d is
    // 0.06. Two strips, right of the box and below it, fade from opaque at the box to transparent
    // at distance d.
    const float d = static_cast<float>(shadow_pixels / pixels_per_unit());
    const qvl_color inner{0.1f, 0.1f, 0.1f, 1};
    const qvl_color outer{0.1f, 0.1f, 0.1f, 0};
    const auto vertex = [](const qvl_color& color, float x, float y) {
        glColor4f(color.r, color.g, color.b, color.a);
        glVertex2f(x, y);
    };
    glBegin(GL_POLYGON);
    vertex(inner, box_.x2, box_.y2);
    vertex(outer, box_.x2 + d, box_.y2 - d);
    vertex(outer, box_.x2 + d, box_.y1 - d);
    vertex(inner, box_.x2, box_.y1);
    glEnd();
    glBegin(GL_POLYGON);
    vertex(inner, box_.x1, box_.y1);
    vertex(inner, box_.x2, box_.y1);
    vertex(outer, box_.x2 + d, box_.y1 - d);
    vertex(outer, box_.x1 + d, box_.y1 - d);
    glEnd();
    gl_set_color(current_gl_color());
}

void qvl_widget::draw_outline()
{
    glBegin(GL_LINE_LOOP);
    glVertex2f(box_.x1, box_.y1);
    glVertex2f(box_.x1, box_.y2);
    glVertex2f(box_.x2, box_.y2);
    glVertex2f(box_.x2, box_.y1);
    glEnd();
}

void qvl_widget::draw_drag_marker()
{
    const wxRealPoint mouse = mouse_pos_units();
    const float x = static_cast<float>(mouse.x);
    const float y = static_cast<float>(mouse.y);
    // The marker is drawn without the depth test so that nothing already drawn hides it. The test
    // is switched on again only if it was on before.
    const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    const auto quad = [x, y](GLenum mode) {
        glBegin(mode);
        glVertex2f(x - 0.15f, y - 0.1f);
        glVertex2f(x + 0.1f, y - 0.1f);
        glVertex2f(x + 0.15f, y + 0.1f);
        glVertex2f(x - 0.1f, y + 0.1f);
        glEnd();
    };
    gl_set_color({0.25f, 0.25f, 0.25f, 1});
    quad(GL_QUADS);
    gl_set_color({0.75f, 0.75f, 0.75f, 1});
    quad(GL_LINE_LOOP);
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
}

// Leaves the scissor test on; the caller has to switch it off. The rectangle must be ordered,
// because glScissor rejects a negative width or height.
void qvl_widget::scissor_to_screen_rect()
{
    glScissor(static_cast<GLint>(screen_rect_.x1), static_cast<GLint>(screen_rect_.y1),
              static_cast<GLsizei>(screen_rect_.x2 - screen_rect_.x1),
              static_cast<GLsizei>(screen_rect_.y2 - screen_rect_.y1));
    glEnable(GL_SCISSOR_TEST);
}

void qvl_widget::scale_to_pixels(float w, float h)
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double u = pixels_per_unit();
    // Divides by the scale already in the matrix, so that the box comes out w by h pixels. A box 2
    // units wide at matrix scale 1 and 100 pixels per unit covers 200 pixels, so w = 50 scales by
    // 0.25. The box size and both matrix scales must not be zero.
    glScaled(w / (get_width() * m[0] * u), h / (get_height() * m[5] * u), 1);
}

void qvl_widget::translate_by_pixels(float x, float y)
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double u = pixels_per_unit();
    // The matrix multiplies the step by its own scale, so that scale is divided out first: 50
    // pixels at m[0] = 2 and 100 pixels per unit give 0.25, which the matrix turns back into 0.5
    // units.
    glTranslated(x / (m[0] * u), y / (m[5] * u), 0);
}

void qvl_widget::place_at_pixels(float w, float h, float x, float y)
{
    const float u = static_cast<float>(pixels_per_unit());
    const float sx = w / (get_width() * u);
    const float sy = h / (get_height() * u);
    glLoadIdentity();
    // Replaces the whole matrix, unlike the two methods above. Subtracting the scaled corner puts
    // the corner (x1, y1) at the wanted place: with x1 = 1, sx = 0.5, x = 300 and u = 100 the
    // shift is 2.5, and 1 * 0.5 + 2.5 is 3 units, or 300 pixels.
    glTranslatef(x / u - box_.x1 * sx, y / u - box_.y1 * sy, 1);
    glScalef(sx, sy, 1);
}

// ---- Per-frame update ----

void qvl_widget::update()
{
    // Resets the old rectangle, so that a widget that is not drawn this time does not go on
    // answering for its former place.
    if (hit_list().recording())
        screen_rect_ = qvl_floatrect();
    // The animated value is set first, so that the routes and conditions below run after it. Type
    // 0 leaves the value as it is.
    if (animation_ && animation_->type() != 0)
        set_value(static_cast<float>(animation_->value()));
    // A route that removes itself during its evaluation lets the next one
    // wait for the next frame.
    for (size_t i = 0; i < routes_out_.size(); ++i)
        routes_out_[i]->evaluate();
    if (conditions_)
        conditions_->run();
}

// ---- Conditions ----

void qvl_widget::add_condition(const wxString& expression, const qvl_ptr<qvl_widget>& target, int value,
                               bool one_shot)
{
    // The condition list is made on first use and watches value_ through a pointer, so it must not
    // outlive this widget. Joining the update set is what gets it run, as update is where
    // conditions are evaluated.
    if (!conditions_) {
        conditions_ = std::make_unique<qvl_conditions>(&value_);
        join_update_set();
    }
    conditions_->add({value, target, expression, one_shot});
}

std::vector<wxString> qvl_widget::condition_expressions() const
{
    std::vector<wxString> expressions;
    if (conditions_) {
        for (const qvl_condition& condition : conditions_->pending())
            expressions.push_back(condition.expression);
    }
    return expressions;
}

bool qvl_widget::has_condition(const qvl_widget* target, int value) const
{
    return conditions_ && conditions_->contains(target, value);
}

void qvl_widget::remove_conditions(const qvl_widget* target, int value)
{
    if (conditions_)
        conditions_->remove_all(target, value);
}

size_t qvl_widget::condition_count() const
{
    return conditions_ ? conditions_->size() : 0;
}

void qvl_widget::clear_conditions()
{
    if (conditions_)
        conditions_->clear();
}

// ---- Family ----

qvl_ptr<qvl_widget> qvl_widget::find_child(const wxString& name) const
{
    for (const qvl_ptr<qvl_widget>& child : children_) {
        // Compares the label up to its first colon and ignores case: "speed" finds a child
        // labelled "Speed: 3". The first match wins, and empty pointers are passed over.
        if (child && child->get_label().BeforeFirst(':').IsSameAs(name, false))
            return child;
    }
    return qvl_ptr<qvl_widget>();
}

void qvl_widget::set_parent(const qvl_ptr<qvl_widget>& parent)
{
    parent_ = parent;
}

qvl_ptr<qvl_widget> qvl_widget::get_parent() const
{
    return parent_;
}

void qvl_widget::add_child(const wxString& label, const qvl_ptr<qvl_widget>& child)
{
    // The child must not be null. Its label goes through set_label and may be translated there,
    // and find_child then compares with the stored text.
    child->set_label(label);
    children_.push_back(child);
    child->set_parent(qvl_ptr<qvl_widget>(this));
}

qvl_ptr<qvl_widget> qvl_widget::get_child(size_t i) const
{
    return i < children_.size() ? children_[i] : qvl_ptr<qvl_widget>();
}

void qvl_widget::set_label(const wxString& text)
{
    label_ = kind_keeps_label_untranslated(get_type()) ? text : wxGetTranslation(text);
}

// ---- Names ----

wxString qvl_widget::get_name_or_id() const
{
    // Pads the id to six digits, the form save_xml writes: id 42 gives "000042".
    return name_.empty() ? wxString::Format("%.6d", static_cast<int>(id_)) : name_;
}

void qvl_widget::set_name(const wxString& name)
{
    name_ = name;
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->set_name(qvl_ptr<qvl_widget>(this), name);
}

// ---- OSC ----

bool qvl_widget::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    // A message without arguments acts as a trigger: it sets the value to 1 and returns before the
    // link target is told.
    if (message.arguments.empty()) {
        set_value(1.0f);
        return true;
    }
    float value = 0;
    if (!message.value_argument(!message_id.empty(), value))
        return false;
    set_value(value);
    // Passes on what get_value reads back rather than the argument: with the base setter, 1.7
    // reaches the target as 1.
    if (link_target_)
        link_target_->on_linked_value({static_cast<float>(link_id_), get_value(), 4});
    return true;
}

void qvl_widget::bind_dropped_widget(const qvl_ptr<qvl_widget>&) {}

void qvl_widget::bind_if_dropped_on_facet(qvl_widget& widget)
{
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> target = registry ? registry->hover() : qvl_ptr<qvl_widget>();
    // A widget is not dropped on itself, and kinds other than the map facet ignore the drop.
    // Without a registry the target is empty and nothing happens.
    if (target && target.get() != &widget && target->get_type() == qvl_kind_mapfacet)
        target->bind_dropped_widget(qvl_ptr<qvl_widget>(&widget));
}

// ---- XML ----

void qvl_widget::save_xml(TiXmlElement& parent)
{
    TiXmlElement& element = append_xml_element(parent, "InnerWidget");
    element.SetAttribute("id", wxString::Format("%.6d", static_cast<int>(id_)).ToStdString());
    write_box_attribute(element, "bboxx1", box_.x1, 0);
    write_box_attribute(element, "bboxx2", box_.x2, 1);
    write_box_attribute(element, "bboxy1", box_.y1, 0);
    write_box_attribute(element, "bboxy2", box_.y2, 1);
    for (const qvl_ptr<qvl_route>& route : routes_out_)
        route->save_xml(element);
    // An incoming route is saved with its target only when its source still exists and has a name.
    for (const qvl_ptr<qvl_route>& route : routes_in_) {
        if (route->get_source() && route->get_source()->has_name())
            route->save_xml(element);
    }
}

void qvl_widget::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    load_offset_ = load_offset;
    read_float_attribute(*element, "bboxx1", box_.x1);
    read_float_attribute(*element, "bboxx2", box_.x2);
    read_float_attribute(*element, "bboxy1", box_.y1);
    read_float_attribute(*element, "bboxy2", box_.y2);
    double file_id = 0;
    const char* id_text = element->Attribute("id");
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (!registry)
        return; // after teardown a widget enters nothing more
    // A missing or unreadable id skips only this registration; the box is already read, and the
    // routes are loaded all the same.
    if (id_text && parse_xml_double(id_text, file_id))
        registry->add_loaded(*this, static_cast<int64_t>(file_id), load_offset);
    qvl_route::load_routes(*this, *element, load_offset);
}

// ---- Value ----

float qvl_widget::get_value() const
{
    return static_cast<float>(value_);
}

float qvl_widget::get_default_value() const
{
    return default_value_;
}

void qvl_widget::set_value(float value)
{
    // NaN needs its own test: it compares false with everything, so std::min(value, 1.0f) would
    // return it. -0.5 is stored as 0 and 1.7 as 1.
    if (std::isnan(value) || value < 0)
        value_ = 0;
    else
        value_ = std::min(value, 1.0f);
}

void qvl_widget::set_default_value(float value)
{
    default_value_ = value;
}

void qvl_widget::reset_to_default()
{
    // Goes through the virtual set_value, so an override sees the reset, and a default outside 0
    // to 1, which is stored as given, is clamped by the base setter.
    set_value(default_value_);
}

float qvl_widget::get_scaled_value() const
{
    // With a range from 20 to 120, the value 0.25 gives 20 + 100 * 0.25 = 45.
    return static_cast<float>(min_ + (max_ - min_) * value_);
}

void qvl_widget::set_scaled_value(float value)
{
    // Inverts get_scaled_value, so min and max must differ. With a range from 20 to 120, 70 gives
    // 0.5, and 150 gives 1.3, which the base setter clamps to 1.
    set_value(static_cast<float>((value - min_) / (max_ - min_)));
}

// The stored value is not converted: 0.5 reads as 0.5 in the range 0 to 1 and as 5 once the range
// is 0 to 10.
void qvl_widget::set_range(double min, double max)
{
    min_ = min;
    max_ = max;
}

void qvl_widget::undo()
{
}

void qvl_widget::redo()
{
}

void qvl_widget::on_press()
{
}

void qvl_widget::on_release()
{
}

void qvl_widget::on_resize(const qvl_floatrect&)
{
}

// ---- Animation and routes ----

qvl_animvalue& qvl_widget::get_animation()
{
    // Merely asking for the animation creates it and puts the widget in the update set for good
    // measure of later frames; the destructor releases it.
    if (!animation_) {
        animation_ = std::make_unique<qvl_animvalue>();
        join_update_set();
    }
    return *animation_;
}

// Widgets that animate, evaluate conditions or carry routes update every
// frame; after teardown there is no frame.
void qvl_widget::join_update_set()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->add_to_update_set(*this);
}

// Both ends of a route may list it, but update evaluates routes_out_ only, so it is the source
// that runs it.
void qvl_widget::add_route(const qvl_ptr<qvl_route>& route, bool incoming)
{
    (incoming ? routes_in_ : routes_out_).push_back(route);
    join_update_set();
}

qvl_ptr<qvl_route> qvl_widget::get_route_out(size_t i) const
{
    return i < routes_out_.size() ? routes_out_[i] : qvl_ptr<qvl_route>();
}

qvl_ptr<qvl_route> qvl_widget::get_route_in(size_t i) const
{
    return i < routes_in_.size() ? routes_in_[i] : qvl_ptr<qvl_route>();
}

void qvl_widget::remove_route(const qvl_route* route)
{
    // Looks in both lists, because a route may start and end at the same widget. At most one entry
    // leaves each list, and an unknown route changes nothing.
    for (std::vector<qvl_ptr<qvl_route>>* list : {&routes_in_, &routes_out_}) {
        const auto found = std::find_if(list->begin(), list->end(),
                                        [route](const qvl_ptr<qvl_route>& r) { return r.get() == route; });
        if (found != list->end())
            list->erase(found);
    }
}

void qvl_widget::add_route_to(const qvl_ptr<qvl_widget>& target)
{
    // The target must not be null, as it is dereferenced at once.
    qvl_widget& end = *target;
    // A second route to the same target is refused silently, so asking twice leaves one route.
    for (const qvl_ptr<qvl_route>& route : routes_out_) {
        if (route && route->get_target() == target)
            return;
    }
    qvl_ptr<qvl_route> route(new qvl_route(qvl_ptr<qvl_widget>(this), target));
    // The route is entered at both ends, so that either widget's destructor can detach it.
    add_route(route, false);
    end.add_route(route, true);
    ::bring_to_front(route.get());
}

void qvl_widget::add_route_to_id(int32_t file_id, int64_t load_offset)
{
    // The target is known only by its id in the file and the load offset, so the route is entered
    // at the source end alone here.
    qvl_ptr<qvl_route> route(new qvl_route(qvl_ptr<qvl_widget>(this), file_id, load_offset));
    add_route(route, false);
    ::bring_to_front(route.get());
}

void bring_to_front(qvl_widget* widget)
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->bring_to_front(qvl_ptr<qvl_widget>(widget));
}
