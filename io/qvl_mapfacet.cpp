/*
 * Shows one key pair of an input device as a widget and turns mouse input into events of that
 * pair. Clicks and drags leave through the device's dispatch_event; events come back through
 * note_event, whose clock and value feed the glow and the level bar, while knob and fader ask the
 * device for its last value at each draw. A widget dropped here becomes a line in the device's
 * mapping set. The device may go first, so each use of device_ tests it for null.
 */
#include "io/qvl_mapfacet.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iomapline.h"
#include "mixer/qvl_patch.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/utils.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t facet_glow_ms = 1000;
constexpr int preview_refresh_frames = 52;
constexpr int64_t preview_turn_ms = 500;
// Layers in one plane would compete for the same depth, so each layer is moved this far along z
// from the one before.
constexpr float facet_depth_step = 0.01f;
constexpr float facet_thick_line = 3;
// Knob pointer: a sweep of 0.9 of a turn from 4.398 (0) to -1.257 (1).
constexpr float knob_full_turn = 6.28318f;
constexpr float knob_quarter_turn = 1.570795f;
// The pointer formula's own result for 1: 6.28318 * (0.95 - 0.9) - 1.570795 = -1.256636. Values
// above 1 therefore rest at the end of the sweep.
constexpr float knob_angle_above_one = -1.2566360235214233f;
constexpr float knob_pointer_length = 0.3f;
constexpr float key_preview_height = 0.3f;

const qvl_color facet_transparent{0, 0, 0, 0};
const qvl_color facet_black{0, 0, 0, 1};
const qvl_color facet_white{1, 1, 1, 1};
const qvl_color facet_grey{0.25f, 0.25f, 0.25f, 1};
const qvl_color facet_dark_red{0.6f, 0, 0, 1};
const qvl_color facet_yellow{1, 1, 0, 1};

// Mapping-line defaults for a widget dropped on a facet.
struct drop_defaults {
    double delta = 0;
    double time = 0;
    int type = qvl_iomapline::set_at_once;
};

struct drop_rule {
    int facet_kind;
    int widget_kind;
    drop_defaults defaults;
};

// The first rule that fits both kinds wins. A pair without a rule gets the defaults of
// drop_defaults: delta 0, time 0, set_at_once.
const drop_rule drop_rules[] = {
    {qvl_mapfacet::kind_keyboard, qvl_kind_slider, {0.1, 100, qvl_iomapline::ping_pong}},
    {qvl_mapfacet::kind_keyboard, qvl_kind_track, {0.1, 100, qvl_iomapline::ping_pong}},
    {qvl_mapfacet::kind_midi, qvl_kind_choice, {0, 100, qvl_iomapline::linear}},
};

drop_defaults defaults_for(int facet_kind, int widget_kind)
{
    for (const drop_rule& rule : drop_rules)
        if (rule.facet_kind == facet_kind && rule.widget_kind == widget_kind)
            return rule.defaults;
    return {};
}

void push_depth_step()
{
    glTranslatef(0, 0, facet_depth_step);
}

} // namespace

qvl_mapfacet::qvl_mapfacet(qvl_iobase& device, int kind, int style, int key_a, int key_b)
    : device_(&device), kind_(kind), style_(style), key_a_(key_a), key_b_(key_b)
{
    device.add_facet(this, key_a, key_b);
}

qvl_mapfacet::~qvl_mapfacet()
{
    if (device_)
        device_->remove_facet(this, key_a_, key_b_);
}

void qvl_mapfacet::note_event(float value)
{
    last_event_time_ = global_clock;
    last_value_ = value;
}

// ---- Mouse ----

bool qvl_mapfacet::plays_on_click() const
{
    // Level, knob and fader facets stand for a continuous value, which a click would throw to 1
    // and back to 0. draw() uses the same test to decide which facets show previews.
    return style_ != style_level && style_ != style_knob && style_ != style_fader;
}

void qvl_mapfacet::play(float value)
{
    if (device_)
        device_->dispatch_event(key_a_, key_b_, {value, qvl_iovalue::mode_set}, source_facet);
}

// The position grows from y1 to y2 and is clamped first, so a pointer outside the rectangle gives
// 0 or 1. With y1 = 100, y2 = 400 and the pointer at 200, 100 / 300 is cut to 0.333. A rectangle
// without height gives 0.
float qvl_mapfacet::drag_position(const qvl_mouseevent& event) const
{
    const qvl_floatrect rect = get_screen_rect();
    const float height = rect.y2 - rect.y1;
    const float v = height != 0 ? (static_cast<float>(event.y) - rect.y1) / height : 0;
    return std::floor(1000 * std::clamp(v, 0.0f, 1.0f)) / 1000;
}

// Takes the key pair's mapping away, but only while the registry's hover widget is of kind
// qvl_kind_linksunten; a shift release over other kinds changes nothing.
void qvl_mapfacet::on_shift_release()
{
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (device_ && registry && registry->hover() && registry->hover()->get_type() == qvl_kind_linksunten)
        device_->remove_key_mapping(key_a_, key_b_);
}

void qvl_mapfacet::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    // With shift held the gesture belongs to unmapping, so nothing is played.
    if (wxGetKeyState(WXK_SHIFT)) {
        if (event.state == qvl_mouse::release)
            on_shift_release();
        return;
    }
    switch (event.state) {
    case qvl_mouse::press:
        if (plays_on_click())
            play(1.0f);
        break;
    case qvl_mouse::release:
        if (plays_on_click())
            play(0.0f);
        break;
    case qvl_mouse::move:
        // A move counts as an event for the glow, which keeps the facet lit under a moving
        // pointer; last_value_ stays as it was.
        last_event_time_ = global_clock;
        // Each move also starts the turn of the previews again from the first one.
        hover_time_ = global_clock;
        break;
    case qvl_mouse::drag:
        play(drag_position(event));
        break;
    default:
        break;
    }
}

// ---- Binding ----

void qvl_mapfacet::bind_dropped_widget(const qvl_ptr<qvl_widget>& widget)
{
    // This test comes before the null check of the widget, so a facet without a device returns
    // quietly even for an empty pointer.
    if (!device_)
        return;
    qvl_use<qvl_addressresolver> resolver;
    if (!widget)
        throw std::runtime_error("Null pointer");
    const int widget_kind = widget->get_type();
    qvl_iomapline line;
    line.key_a = key_a_;
    line.key_b = key_b_;
    const drop_defaults defaults = defaults_for(kind_, widget_kind);
    line.delta = defaults.delta;
    line.time = defaults.time;
    line.type = defaults.type;
    // A registry name is preferred to the resolver's address. An unnamed patch is reached by
    // neither, but through "/qvl/set" below.
    if (widget->has_name()) {
        line.receiver = widget->get_name();
    } else {
        line.receiver = resolver->address_of(widget);
        if (widget_kind == qvl_kind_patch) {
            line.receiver = "/qvl/set";
            // Left out are the level, knob and fader facets of a midi picture: their lines keep
            // delta 0, time 0 and set_at_once. Elsewhere the patch index travels as delta, so a
            // pad and a patch of index 5 give delta 5, time 0, linear.
            const bool patch_takes_index =
                kind_ != kind_midi || style_ == style_pad || style_ == style_white_key || style_ == style_black_key;
            if (patch_takes_index) {
                line.delta = static_cast<const qvl_patch&>(*widget).index();
                line.time = 0;
                line.type = qvl_iomapline::linear;
            }
        }
    }
    if (line.receiver.empty())
        return;
    // The new line is added to the current set and the whole set is handed back, because
    // replace_mapping takes a full set; passing the line alone would lose the others.
    TiXmlElement set = device_->get_current_config_xml();
    line.to_xml(set);
    device_->replace_mapping(set);
}

// ---- Drawing ----

float qvl_mapfacet::highlight() const
{
    // Falls in a straight line from 1 at the event to 0 after facet_glow_ms. 250 ms after an event
    // h is 0.75, which gives a pad 0.75, a knob 0.12 and the other styles 0.3.
    const float h = static_cast<float>(last_event_time_ + facet_glow_ms - global_clock) / facet_glow_ms;
    if (!(h > 0))
        return 0;
    if (style_ == style_knob)
        return 0.16f * h;
    if (style_ == style_pad)
        return h;
    return 0.4f * h;
}

void qvl_mapfacet::draw_highlight()
{
    const float h = highlight();
    push_depth_step();
    gl_set_color({0.8f * h, 0, 0, h});
    const qvl_floatrect& box = get_box();
    glRectf(box.x1, box.y1, box.x2, box.y2);
}

void qvl_mapfacet::draw_level()
{
    if (!(last_value_ > 0))
        return;
    push_depth_step();
    const qvl_floatrect& box = get_box();
    const float centre = (box.x1 + box.x2) / 2;
    // The bar grows from the centre to both sides: value 0.5 in a box 100 wide gives half = 25, a
    // bar over the middle 50.
    const float half = last_value_ * (box.x2 - box.x1) / 2;
    gl_set_color(facet_white);
    glRectf(centre - half, box.y1, centre + half, box.y2);
}

void qvl_mapfacet::draw_knob()
{
    const float v = device_ ? device_->get_last_value(key_a_, key_b_) : qvl_iobase::no_value;
    // Negative values count as 0. For 0.5 the angle is 6.28318 * 0.5 - 1.570795, a quarter turn,
    // so the pointer stands straight towards y2.
    const float angle = v > 1 ? knob_angle_above_one
                              : knob_full_turn * (0.95f - 0.9f * std::max(v, 0.0f)) - knob_quarter_turn;
    const qvl_floatrect& box = get_box();
    const float cx = (box.x1 + box.x2) / 2;
    const float cy = (box.y1 + box.y2) / 2;
    const float ex = cx + knob_pointer_length * (box.x2 - box.x1) * std::cos(angle);
    const float ey = cy + knob_pointer_length * (box.y2 - box.y1) * std::sin(angle);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glLineWidth(facet_thick_line);
    glPointSize(facet_thick_line);
    push_depth_step();
    gl_set_color(facet_black);
    glBegin(GL_LINES);
    glVertex2f(cx, cy);
    glVertex2f(ex, ey);
    glEnd();
    push_depth_step();
    gl_set_color(facet_dark_red);
    glBegin(GL_POINTS);
    glVertex2f(ex, ey);
    glEnd();
    // Line width, point size and smoothing are not part of the matrix that draw() restores, so
    // they are set back by hand or later drawing would inherit them.
    glLineWidth(1);
    glPointSize(1);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
}

void qvl_mapfacet::draw_fader()
{
    const qvl_floatrect& box = get_box();
    push_depth_step();
    gl_set_color(facet_grey);
    glRectf(box.x1, box.y1, box.x2, box.y2);
    push_depth_step();
    const float v = device_ ? std::clamp(device_->get_last_value(key_a_, key_b_), 0.0f, 1.0f) : 0;
    // Measured from the smaller y, so the line rises with the value whichever of y1 and y2 is
    // larger. A box from 2 to -2 with value 0.25 puts it at -1.
    const float y = std::min(box.y1, box.y2) + v * std::fabs(box.y2 - box.y1);
    gl_set_color(facet_white);
    glBegin(GL_LINES);
    glVertex2f(box.x1, y);
    glVertex2f(box.x2, y);
    glEnd();
}

void qvl_mapfacet::draw_mapped_mark()
{
    if (!device_ || !device_->has_lines(key_a_, key_b_))
        return;
    const qvl_floatrect& box = get_box();
    push_depth_step();
    gl_set_color(facet_dark_red);
    // Piano keys are marked by a thick line along their y1 edge only, other styles by an outline
    // of the whole box.
    if (style_ == style_white_key || style_ == style_black_key) {
        glLineWidth(facet_thick_line);
        glBegin(GL_LINES);
        glVertex2f(box.x1, box.y1);
        glVertex2f(box.x2, box.y1);
        glEnd();
        glLineWidth(1);
        return;
    }
    glBegin(GL_LINE_LOOP);
    glVertex2f(box.x1, box.y1);
    glVertex2f(box.x2, box.y1);
    glVertex2f(box.x2, box.y2);
    glVertex2f(box.x1, box.y2);
    glEnd();
}

void qvl_mapfacet::draw_previews()
{
    // The device is asked only on every 52nd frame and the list is kept in between, so a changed
    // mapping can take that long to show.
    if (device_ && frame_counter % preview_refresh_frames == 0)
        previews_ = device_->facet_previews(key_a_, key_b_);
    if (previews_.empty())
        return;
    const int64_t count = static_cast<int64_t>(previews_.size());
    // Under the pointer the previews take turns of 500 ms: with three of them, 1200 ms after the
    // last move shows index 2 and 1600 ms shows index 0 again. Otherwise the last one stays.
    const qvl_iofacetpreview& shown =
        is_mouse_inside() ? previews_[static_cast<size_t>(((global_clock - hover_time_) / preview_turn_ms) % count)]
                          : previews_.back();
    const qvl_floatrect& box = get_box();
    const float hp = style_ == style_pad ? box.y2 - box.y1 : key_preview_height * (box.y2 - box.y1);
    const float ew = static_cast<float>(shown.width);
    const float eh = static_cast<float>(shown.height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, shown.texture);
    gl_set_color(facet_white);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, 0);
    glVertex2f(box.x1, box.y1);
    glTexCoord2f(0, eh);
    glVertex2f(box.x1, box.y1 + hp);
    glTexCoord2f(ew, eh);
    glVertex2f(box.x2, box.y1 + hp);
    glTexCoord2f(ew, 0);
    glVertex2f(box.x2, box.y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    if (count < 2)
        return;
    const float w = box.x2 - box.x1;
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(facet_thick_line);
    push_depth_step();
    // Two crossing lines near the x1, y1 corner tell that more than one preview exists. The colour
    // set before each vertex blends along the line.
    glBegin(GL_LINES);
    gl_set_color(facet_dark_red);
    glVertex2f(box.x1 + 0.1f * w, box.y1 + 0.1f * hp);
    gl_set_color(facet_yellow);
    glVertex2f(box.x1 + 0.4f * w, box.y1 + 0.4f * hp);
    glVertex2f(box.x1 + 0.1f * w, box.y1 + 0.4f * hp);
    gl_set_color(facet_dark_red);
    glVertex2f(box.x1 + 0.4f * w, box.y1 + 0.1f * hp);
    glEnd();
    glLineWidth(1);
    glDisable(GL_LINE_SMOOTH);
}

void qvl_mapfacet::draw()
{
    // The helpers step forward in depth and never step back, so their order here is the order of
    // the layers, and the matrix saved here undoes all the steps at the end.
    glPushMatrix();
    // A black key starts one step further on, which separates it from the white keys it overlaps.
    if (style_ == style_black_key)
        push_depth_step();
    qvl_widget::draw();
    draw_highlight();
    if (style_ == style_level)
        draw_level();
    else if (style_ == style_knob)
        draw_knob();
    else if (style_ == style_fader)
        draw_fader();
    draw_mapped_mark();
    if (plays_on_click())
        draw_previews();
    glPopMatrix();
}
