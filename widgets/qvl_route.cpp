/*
 * Carries the value of a source widget to a target widget through a muParser formula. Each
 * evaluate call reads the source into x, works out the formula and hands the result, cut to 0..1,
 * to the target. A route loaded with a numeric target id starts without a target and looks for it
 * in evaluate. Both widgets list the route, so removal takes it off their lists and leaves the
 * deletion to the registry's queue. While shown, it draws a draggable label box with lines to both
 * ends; three of its small buttons report back through on_linked_value.
 */
#include <muParser.h> // before the wx headers, which define _T differently

#include "widgets/qvl_route.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

// The canvas is 17 units wide whatever its pixel size: at 1700 pixels a unit is 100 pixels, on
// both axes.
const float gui_width_units = 17;
const float label_depth = 50;
const unsigned label_font_size = 11;
const size_t label_chars = 12;
const GLushort line_stipple = 0xF0F0;
// The label box is 2 by 1 units; it keeps 10 pixels off the canvas's edges.
const float box_width = 2;
const float box_height = 1;
const float edge_pixels = 10;

mu::value_type route_ceil(mu::value_type v)
{
    return std::ceil(v);
}

mu::value_type route_mod(mu::value_type a, mu::value_type b)
{
    // The result takes the sign of the first argument: mod(-1, 3) is -1, not 2.
    return std::fmod(a, b);
}

mu::value_type route_clamp(mu::value_type v, mu::value_type lo, mu::value_type hi)
{
    return v > hi ? hi : std::max(lo, v);
}

qvl_route::input_reader& registered_input_reader()
{
    // A local static is built on first use, so a reader can be registered even while other files'
    // globals are still being set up.
    static qvl_route::input_reader reader;
    return reader;
}

qvl_route::expression_editor& registered_expression_editor()
{
    static qvl_route::expression_editor editor;
    return editor;
}

qvl_route::shown_check& registered_shown_check()
{
    static qvl_route::shown_check check;
    return check;
}

// The last value of the key pair on the device; 0 without a reader.
mu::value_type last_value(qvl_route::input_device device, mu::value_type a, mu::value_type b)
{
    const qvl_route::input_reader& reader = registered_input_reader();
    // The parser knows only floating-point numbers; the cast drops the fraction, so a key of 60.9
    // reads key 60.
    return reader ? reader(device, static_cast<int>(a), static_cast<int>(b)) : 0;
}

mu::value_type route_midi(mu::value_type a, mu::value_type b)
{
    return last_value(qvl_route::input_midi, a, b);
}

mu::value_type route_keyboard(mu::value_type a, mu::value_type b)
{
    return last_value(qvl_route::input_keyboard, a, b);
}

mu::value_type route_dmx(mu::value_type channel)
{
    // A channel is a single number, so the first half of the key pair is fixed at 0.
    return last_value(qvl_route::input_dmx, 0, channel);
}

// No Wii controller device exists.
mu::value_type route_wii(mu::value_type, mu::value_type)
{
    return 0;
}

// Whether the source has a route other than the given one to the target.
bool routes_to(const qvl_widget& source, const qvl_widget* target, const qvl_route* other_than)
{
    for (size_t i = 0; i < source.route_out_count(); ++i) {
        const qvl_ptr<qvl_route> route = source.get_route_out(i);
        if (route && route.get() != other_than && route->get_target().get() == target)
            return true;
    }
    return false;
}

// A route from the owner to the widget that a "Route" element names, or the
// route from a named widget into the owner; none when the element names no
// usable end or the route exists already.
qvl_route* route_of_element(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset)
{
    const qvl_widgetregistry& registry = *qvl_widgetregistry::instance(); // loads run with a registry
    const qvl_ptr<qvl_widget> self(&owner);
    // A numeric from_id is the owner's own id in the file (which may be 0);
    // a registry name stands for a named source.
    int from_id = 0;
    if (element.QueryIntAttribute("from_id", &from_id) == TIXML_SUCCESS) {
        int to_id = 0;
        // The target may not be loaded yet, so the route only keeps the id and the load offset;
        // evaluate looks the widget up and checks for a duplicate then.
        if (element.QueryIntAttribute("to_id", &to_id) == TIXML_SUCCESS)
            return new qvl_route(self, to_id, load_offset);
        const char* to_name = element.Attribute("to_id");
        const qvl_ptr<qvl_widget> target = registry.find_by_name(to_name ? to_name : "");
        // A route from a widget to itself or a second one between the same two widgets is refused
        // here.
        if (!target || target == self || routes_to(owner, target.get(), nullptr))
            return nullptr;
        return new qvl_route(self, target);
    }
    // Without a numeric from_id the roles turn round: the owner of the element is the target and
    // the named widget the source.
    const char* from_name = element.Attribute("from_id");
    const qvl_ptr<qvl_widget> source = registry.find_by_name(from_name ? from_name : "");
    if (!source || source == self || routes_to(*source, &owner, nullptr))
        return nullptr;
    return new qvl_route(source, self);
}

bool within(float v, float limit)
{
    return v >= 0 && v <= limit;
}

bool rect_within_canvas(const qvl_floatrect& r)
{
    const float w = static_cast<float>(canvas_width);
    const float h = static_cast<float>(canvas_height);
    return within(r.x1, w) && within(r.x2, w) && within(r.y1, h) && within(r.y2, h);
}

} // namespace

qvl_route::qvl_route(const qvl_ptr<qvl_widget>& source, const qvl_ptr<qvl_widget>& target)
    : source_(source), target_(target)
{
    init();
}

qvl_route::qvl_route(const qvl_ptr<qvl_widget>& source, int32_t target_id, int64_t load_offset)
    : source_(source), target_id_(target_id), target_load_offset_(load_offset)
{
    init();
}

qvl_route::~qvl_route()
{
    // An end that was destroyed first has already emptied its pointer, so only living widgets are
    // asked to drop the route.
    if (target_)
        target_->remove_route(this);
    if (source_)
        source_->remove_route(this);
}

void qvl_route::init()
{
    set_label(_("expression route - doubleclick to edit formula"));
    parser_ = std::make_unique<mu::Parser>();
    // The functions must be there before set_expression, which evaluates the formula at once and
    // would reject an unknown name.
    define_functions(*parser_);
    delta_ = 0;
    last_x_ = 0;
    grab_x_ = grab_y_ = offset_x_ = offset_y_ = drag_x_ = drag_y_ = 0;
    set_expression(default_expression);
    pause_.set_paused(false);
    // Making this pointer throws "No strong pointer yet" unless the route already has its owner at
    // this point of construction.
    const qvl_ptr<qvl_widget> self(this);
    delete_.link_to(self, delete_link);
    minimize_.link_to(self, minimize_link);
    maximize_.link_to(self, maximize_link);
}

void qvl_route::define_functions(mu::Parser& parser)
{
    // True lets the parser work out a call with constant arguments once, such as ceil(0.2) to 1,
    // because nothing else affects the result.
    parser.DefineFun("ceil", route_ceil, true);
    parser.DefineFun("mod", route_mod, true);
    parser.DefineFun("clamp", route_clamp, true);
    // The inputs change between evaluations: never folded into constants.
    parser.DefineFun("midi", route_midi, false);
    parser.DefineFun("keyboard", route_keyboard, false);
    parser.DefineFun("dmx", route_dmx, false);
    parser.DefineFun("wii", route_wii, false);
}

// ---- Expression ----

void qvl_route::compile_expression(const wxString& text, mu::Parser& parser)
{
    // Everything from the first "//" on is the user's remark: "x*2 // twice" is compiled as "x*2
    // ". The stored expression keeps the remark.
    const int comment = text.Find("//");
    const wxString formula = comment == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(comment));
    // The parser stores the addresses of these members, so evaluate only has to write new values
    // into them before calling Eval.
    parser.DefineVar("x", &x_);
    parser.DefineVar("millis", &millis_);
    parser.DefineVar("delta", &delta_);
    parser.SetExpr(std::string(formula.utf8_str()));
    // The parser reads the formula on its first Eval, so a mistake in it throws here and not in
    // the first frame.
    parser.Eval();
}

bool qvl_route::set_expression(const wxString& text)
{
    try {
        compile_expression(text, *parser_);
        // Reached only when the text compiled, so expression_ does not take over a formula that
        // the parser rejected.
        expression_ = text;
        return true;
    } catch (const mu::Parser::exception_type& error) {
        expression_ = default_expression;
        const wxString message = _("Expression incorrect ") + "(" + wxString::FromUTF8(error.GetMsg()) + ")" +
                                 _(" - reset to default ") + "[" + expression_ + "]";
        qvl_messagebox box(the_main_window(), message, wxEmptyString, 0x8800);
        box.ShowModal();
        // Puts a working formula back into the parser. default_expression itself must compile, or
        // this would call itself without end.
        return set_expression(default_expression);
    }
}

void qvl_route::edit_expression()
{
    // Without a registered editor the request is dropped silently.
    if (const expression_editor& editor = registered_expression_editor())
        editor(*this);
}

void qvl_route::set_input_reader(input_reader reader)
{
    registered_input_reader() = std::move(reader);
}

void qvl_route::set_expression_editor(expression_editor editor)
{
    registered_expression_editor() = std::move(editor);
}

void qvl_route::set_shown_check(shown_check check)
{
    registered_shown_check() = std::move(check);
}

// ---- Per frame ----

void qvl_route::evaluate()
{
    // The search is repeated on each call until the widget turns up; until then nothing is
    // evaluated.
    if (!target_) {
        const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
        const qvl_ptr<qvl_widget> found =
            registry ? registry->find_loaded(target_id_, target_load_offset_) : qvl_ptr<qvl_widget>();
        if (!found)
            return;
        // A document loaded again into the same widgets names a route that
        // exists already.
        if (source_ && routes_to(*source_, found.get(), this)) {
            // target_ is still empty here, so the source is the only widget that has to let go.
            detach_from_source();
            return;
        }
        target_ = found;
        target_->add_route(qvl_ptr<qvl_route>(this), true);
    }
    x_ = source_->raw_value();
    millis_ = global_clock_real;
    double result = 0;
    try {
        result = parser_->Eval();
    } catch (const mu::Parser::exception_type&) {
        // The target keeps its value, and last_x_ stays too, so the next rise is measured from the
        // last evaluation that worked.
        return;
    }
    // delta sums only the rises of x: readings of 0.2, 0.5, 0.1 and 0.3 after a start at 0 add
    // 0.2, 0.3, nothing and 0.2, making 0.7. The formula above has already run, so it sees a rise
    // one evaluation later.
    if (x_ > last_x_)
        delta_ += x_ - last_x_;
    last_x_ = x_;
    // Checked only now so that delta keeps counting during a pause.
    if (pause_.is_paused())
        return;
    // A result of 1.7 arrives as 1 and one of -0.2 as 0.
    target_->set_value(result > 1 ? 1.0f : result < 0 ? 0.0f : static_cast<float>(result));
}

// ---- Removal ----

void qvl_route::remove()
{
    // Both ends must be set, as an empty pointer throws on use; the two detach methods accept an
    // empty end.
    target_->remove_route(this);
    source_->remove_route(this);
    queue_for_deletion();
}

void qvl_route::detach_from_target()
{
    if (target_)
        target_->remove_route(this);
    // The source still lists the route at this point; the destructor takes it off that list.
    queue_for_deletion();
}

void qvl_route::detach_from_source()
{
    if (source_)
        source_->remove_route(this);
    queue_for_deletion();
}

// Once the registry is gone there is no queue: it deleted its routes with
// its top-level widgets.
void qvl_route::queue_for_deletion()
{
    // Deletion is queued because the callers are often methods of this same route, which still
    // have to return.
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->queue_delete(qvl_ptr<qvl_widget>(this));
}

// ---- Mouse and small buttons ----

void qvl_route::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    const float x = static_cast<float>(event.x);
    const float y = static_cast<float>(event.y);
    switch (event.state) {
    case qvl_mouse::press:
        grab_x_ = x;
        grab_y_ = y;
        break;
    case qvl_mouse::release:
        // The finished drag is folded into the lasting offset: pressing at x 100 and dragging to
        // 130 gives a drag of 30, which moves into offset_x_ while drag_x_ returns to 0, so the
        // box does not jump.
        offset_x_ += drag_x_;
        offset_y_ += drag_y_;
        drag_x_ = drag_y_ = 0;
        break;
    case qvl_mouse::double_click:
        edit_expression();
        break;
    case qvl_mouse::drag: {
        // Tested during the drag, so passing over such a widget removes the route at once, without
        // waiting for the release.
        const qvl_ptr<qvl_widget>& hover = qvl_widgetregistry::instance()->hover();
        if (hover && hover.get() != this && hover->get_type() == qvl_kind_linksunten) {
            remove();
        } else {
            drag_x_ = x - grab_x_;
            drag_y_ = y - grab_y_;
        }
        break;
    }
    default:
        break;
    }
}

void qvl_route::on_linked_value(const qvl_linkmessage& message)
{
    if (message.state != qvl_mouse::release)
        return;
    switch (static_cast<int>(message.link_id)) {
    case delete_link:
        remove();
        break;
    // is_shown needs at least one toggled end, so switching both off hides the route while
    // evaluate goes on working.
    case minimize_link:
        if (source_)
            source_->set_toggled(false);
        if (target_)
            target_->set_toggled(false);
        break;
    case maximize_link:
        edit_expression();
        break;
    default:
        break;
    }
}

// ---- Drawing ----

bool qvl_route::is_shown() const
{
    // The ends are tested first because the calls after them would throw on an empty pointer.
    if (!source_ || !target_ || !(source_->is_toggled() || target_->is_toggled()))
        return false;
    const qvl_floatrect a = source_->get_screen_rect();
    const qvl_floatrect b = target_->get_screen_rect();
    const shown_check& shown = registered_shown_check();
    // An end whose screen rect has no width hides the route, and so does the lack of a registered
    // check.
    return a.x2 != a.x1 && b.x2 != b.x1 && shown && shown();
}

bool qvl_route::ends_on_screen() const
{
    const qvl_floatrect own = get_screen_rect();
    return own.x2 != own.x1 && rect_within_canvas(source_->get_screen_rect()) &&
           rect_within_canvas(target_->get_screen_rect()) && rect_within_canvas(own);
}

void qvl_route::place_label_box()
{
    const float w = static_cast<float>(canvas_width);
    const float h = static_cast<float>(canvas_height);
    const float u = w / gui_width_units;
    const qvl_floatrect a = source_->get_screen_rect();
    const qvl_floatrect b = target_->get_screen_rect();
    // The box sits midway between the first corners of the two ends, shifted by the user's drags,
    // so it follows when either widget moves.
    float px = offset_x_ + drag_x_ + (a.x1 + b.x1) / 2;
    float py = offset_y_ + drag_y_ + (a.y1 + b.y1) / 2;
    const bool fits = within(px - edge_pixels, w) && within(px - edge_pixels + 3 * u, w) &&
                      within(py - edge_pixels, h) && within(py - edge_pixels + 1.5f * u, h);
    if (!fits) {
        // On a canvas of 1700 by 1000 pixels u is 100: a px of 1500 becomes 1400 and a py of 4
        // becomes 10. The stored offsets stay as dragged.
        px = px > w - 3 * u ? w - 3 * u : std::max(edge_pixels, px);
        py = py > h - 1.5f * u ? h - 1.5f * u : std::max(edge_pixels, py);
    }
    const float x1 = px * gui_width_units / w;
    // Divided by the width as well, not the height, which keeps units square: 340 pixels on a
    // canvas 1700 wide are 3.4 units.
    const float y1 = py * gui_width_units / w;
    box_ = {x1, y1, x1 + box_width, y1 + box_height};
}

void qvl_route::draw_lines() const
{
    // Widget rects are in pixels but box_ is in units, so only the former are multiplied by s.
    const float s = gui_width_units / static_cast<float>(canvas_width);
    const qvl_floatrect a = source_->get_screen_rect();
    const qvl_floatrect b = target_->get_screen_rect();
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, line_stipple);
    gl_set_color(ui_palette[9]);
    glBegin(GL_LINE_STRIP);
    glVertex2f(a.x2 * s, a.y1 * s);
    // The line bends halfway to the box and at the box's height, so its last stretch runs level.
    glVertex2f((a.x2 * s + box_.x1) / 2, box_.y1);
    glVertex2f(box_.x1, box_.y1);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex2f(box_.x2, box_.y1);
    glVertex2f((b.x1 * s + box_.x1) / 2, box_.y1);
    glVertex2f(b.x1 * s, b.y1 * s);
    glEnd();
    // Both are switched off again so that whatever is drawn next gets plain solid lines.
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LINE_SMOOTH);
}

void qvl_route::draw_small_buttons()
{
    glPushMatrix();
    glTranslatef(box_.x2 - 1.1f, box_.y2 - 0.3f, 0);
    glScalef(0.2f, 0.2f, 1);
    for (qvl_button* button : std::initializer_list<qvl_button*>{&pause_, &maximize_, &minimize_, &delete_}) {
        // The shifts add up, placing each button one delete_ width after the one before; the first
        // is shifted too.
        glTranslatef(delete_.get_width(), 0, 0);
        gl_set_color(ui_palette[4]);
        button->draw_framed();
    }
    glPopMatrix();
}

void qvl_route::draw()
{
    // Returns before the push, so pushes and pops stay balanced.
    if (!is_shown())
        return;
    glPushMatrix();
    glTranslatef(0, 0, label_depth);
    gl_set_color(ui_palette[0]);
    qvl_widget::draw();
    // With an end off the canvas only the base drawing happens, and box_ keeps its last place.
    if (ends_on_screen()) {
        place_label_box();
        draw_lines();
        // Each layer gets its own depth, so label and buttons do not compete with the face in the
        // depth test.
        glTranslatef(0, 0, qvl_depth_step);
        gl_set_color(ui_palette[11]);
        const qvl_floatrect rect = get_screen_rect();
        glRasterPos2f(box_.x1, box_.y1);
        {
            qvl_use<qvl_gltext> gltext;
            gltext->draw_label(expression_.Left(label_chars), label_font_size, 0, rect.x1, rect.y1, rect.x2,
                               rect.y2);
        }
        qvl_widget::draw_outline();
        glTranslatef(0, 0, qvl_depth_step);
        draw_small_buttons();
    }
    glPopMatrix();
}

// ---- XML ----

void qvl_route::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Route");
    element.SetAttribute("Function", std::string(expression_.utf8_str()));
    if (source_)
        element.SetAttribute("from_id", std::string(source_->get_name_or_id().utf8_str()));
    if (target_)
        element.SetAttribute("to_id", std::string(target_->get_name_or_id().utf8_str()));
    // TinyXML inserts a copy, so attributes have to be set before this call.
    parent.InsertEndChild(element);
}

void qvl_route::load_routes(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset)
{
    for (const TiXmlElement* child = element.FirstChildElement("Route"); child;
         child = child->NextSiblingElement("Route")) {
        qvl_route* route = route_of_element(owner, *child, load_offset);
        if (!route)
            continue;
        const qvl_ptr<qvl_route> pointer(route);
        route->source_->add_route(pointer, false);
        // A target known only by id is empty here; evaluate enters the route there once it is
        // found.
        if (route->target_)
            route->target_->add_route(pointer, true);
        const char* function = child->Attribute("Function");
        // A formula that does not compile brings up the message box and leaves the default in
        // place, so loading goes on.
        route->set_expression(function ? qvl_text_of_bytes(function) : wxString(default_expression));
        bring_to_front(route);
    }
}
