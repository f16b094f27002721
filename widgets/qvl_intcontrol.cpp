/*
 * Holds one integer that drags, button steps, typed text and the settings dialog change, each of
 * them ending in update, which clamps the value, rebuilds the caption and calls the link target.
 * The arrows and side buttons are linked back to the control itself, so their clicks return
 * through on_linked_value. Drawing places these parts by translating the matrix, each layer a
 * depth step in front of the one before.
 */
#include "widgets/qvl_intcontrol.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_dialog_intcontrol.h"

#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace {

const float default_width = 6;
const float arrow_width = 0.6f;
const float arrow_height = 0.3f;
// Dragging this many box heights covers the whole range.
const float drag_heights = 6;
const qvl_color invisible{0, 0, 0, 0};
const qvl_color arrow_color{0.95f, 0.95f, 0.95f, 1};
const qvl_color outline_color{0.35f, 0.35f, 0.35f, 1};

} // namespace

qvl_intcontrol::qvl_intcontrol(bool pool_option, bool format_option)
    : pool_option(pool_option), format_option(format_option)
{
    set_x2(default_width);
    update();
    const qvl_ptr<qvl_widget> self(this);
    // The add button shares its link id with the up arrow, and the subtract button with the down
    // arrow, so on_linked_value needs only two cases.
    add_button.link_to(self, link_up);
    subtract_button.link_to(self, link_down);
    up_arrow.link_to(self, link_up);
    down_arrow.link_to(self, link_down);
}

float qvl_intcontrol::get_width() const
{
    const float box_width = box_.x2 - box_.x1;
    return show_buttons ? box_width + subtract_button.get_width() + add_button.get_width() : box_width;
}

void qvl_intcontrol::set_active_flag(bool active)
{
    qvl_textbutton::set_active_flag(active);
    // Set before update, which builds the caption from it and, when disabled, shows nothing else.
    caption_prefix = active ? caption_label : wxString("---");
    update();
}

// ---- Value ----

int32_t qvl_intcontrol::limited(int64_t v) const
{
    // Takes 64 bits so that a step past the int32 edge arrives unwrapped: 2147483647 + 1 is cut to
    // max_value instead of turning negative.
    if (v > max_value)
        return max_value;
    if (v < min_value)
        return min_value;
    return static_cast<int32_t>(v);
}

void qvl_intcontrol::set_value(int32_t v)
{
    value = limited(v);
    update();
}

void qvl_intcontrol::show_instead(const wxString& text)
{
    // Only the caption changes and the target is not told; the next update writes the value over
    // it.
    set_text(caption_prefix + " " + text);
}

void qvl_intcontrol::set_from_text(const wxString& text)
{
    set_value(parse_time(text));
}

wxString qvl_intcontrol::format_value() const
{
    return format_time(value, display_format);
}

void qvl_intcontrol::update()
{
    if (!get_active_flag()) {
        set_text(caption_prefix);
        return;
    }
    value = limited(value);
    set_text(caption_prefix + " " + format_value());
    // A direct call, made once value and caption are in place, so the target can read the new
    // value at once. Calling set_value from that handler would come back here and report again.
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0.0f, value_changed_state});
}

// ---- Mouse and steps ----

void qvl_intcontrol::on_mouse(qvl_mouseevent& event)
{
    qvl_textbutton::on_mouse(event);
    switch (event.state) {
    case qvl_mouse::press:
        // Drags are measured from the press, not from the previous event, so rounding to the grid
        // does not add up over a long drag.
        drag_start_value = value;
        press_y = event.y;
        break;
    case qvl_mouse::drag:
        drag_to(event);
        break;
    case qvl_mouse::double_click:
        run_settings_dialog();
        break;
    default:
        break;
    }
}

void qvl_intcontrol::drag_to(const qvl_mouseevent& event)
{
    const float height = event.y2 - event.y1;
    // A box drawn without height gives the drag no measure.
    if (!(height > 0))
        return;
    // With a box 20 high, a move of 60 gives 60 / 120 = 0.5, half the range; the clamp stops at
    // one whole range either way.
    const float c = std::clamp(static_cast<float>(event.y - press_y) / (drag_heights * height), -1.0f, 1.0f);
    // Widened first, since the span of a full int32 range does not fit in 32 bits.
    const int64_t span = static_cast<int64_t>(max_value) - min_value;
    const int64_t moved = drag_start_value + static_cast<int64_t>(static_cast<float>(span) * c);
    // A step of 0 or below would divide by zero: the grid is then 1.
    const int64_t grid = step > 0 ? step : 1;
    // Grid points are multiples of the step counted from zero, not from min_value. Floor rounds
    // down below zero too: with step 5, -3 becomes -5, where integer division would give 0.
    const int64_t on_grid = grid * static_cast<int64_t>(std::floor(static_cast<double>(moved) / grid));
    // This only makes the cast fit; min_value and max_value are applied in update.
    value = static_cast<int32_t>(std::clamp<int64_t>(on_grid, INT32_MIN, INT32_MAX));
    update();
}

void qvl_intcontrol::on_linked_value(const qvl_linkmessage& message)
{
    // Other mouse states are ignored, so a click steps once, on release.
    if (message.state != qvl_mouse::release)
        return;
    switch (static_cast<int>(message.link_id)) {
    case link_up:
        value = limited(int64_t(value) + step);
        break;
    case link_down:
        value = limited(int64_t(value) - step);
        break;
    default:
        return;
    }
    update();
}

void qvl_intcontrol::run_settings_dialog()
{
    qvl_dialog_intcontrol dialog(the_main_window(), wxID_ANY, wxEmptyString);
    // The range goes in before the value, because a spin control may limit a value to the range it
    // has at that moment.
    dialog.number_spinner->SetRange(min_value, max_value);
    dialog.number_spinner->SetValue(value);
    dialog.update_controls();
    // ChangeValue, unlike SetValue, sends no text event.
    dialog.time_text->ChangeValue(format_value());
    dialog.update_controls();
    dialog.format_enabled = format_option;
    dialog.format_radio->Show(format_option);
    dialog.time_text->Show(format_option);
    dialog.number_spinner->Show(!format_option);
    dialog.Fit();
    dialog.update_controls();
    dialog.format_selection = display_format;
    dialog.format_radio->SetSelection(display_format);
    dialog.random_pool_chosen = pool_option;
    dialog.type_radio->Show(pool_option);
    dialog.pool_text->Show(pool_option);
    dialog.Fit();
    dialog.update_controls();
    dialog.stored_pool_text = value_spec;
    dialog.pool_text->ChangeValue(value_spec);
    dialog.update_controls();
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString text = dialog.get_entry_text();
    if (dialog.type_radio->GetSelection() == qvl_dialog_intcontrol::type_random_pool) {
        // Stored before update, so a target that is told of the new value already finds the new
        // spec.
        value_spec = text;
        value = limited(pick_value_from_spec(value_spec));
        update();
    } else {
        // The format must be taken first: set_from_text ends in update, which writes the caption
        // with it.
        display_format = dialog.format_radio->GetSelection();
        set_from_text(text);
        value_spec.clear();
    }
}

// ---- Drawing ----

void qvl_intcontrol::draw()
{
    glPushMatrix();
    // Kept because draw_arrows leaves its own colour current; both side buttons get this one back
    // before they draw.
    const qvl_color color = current_gl_color();
    qvl_textbutton::draw();
    glTranslatef(0, 0, qvl_depth_step);
    glEnable(GL_POLYGON_SMOOTH);
    draw_arrows();
    glDisable(GL_POLYGON_SMOOTH);
    glTranslatef(0, 0, qvl_depth_step);
    if (show_buttons) {
        glPushMatrix();
        glTranslatef(box_.x2, 0, 0);
        gl_set_color(color);
        subtract_button.draw_framed();
        // Moves past the subtract button, the same layout that get_width adds up.
        glTranslatef(subtract_button.get_width(), 0, 0);
        gl_set_color(color);
        add_button.draw_framed();
        glPopMatrix();
    }
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(outline_color);
    qvl_button::draw_outline();
    glPopMatrix();
}

void qvl_intcontrol::draw_arrows()
{
    const float x2 = box_.x2;
    const float y2 = box_.y2;
    // Each click area matches the bounds of its triangle below: the up area starts at x2 - 0.7, y2
    // - 0.4 and, being 0.6 by 0.3, ends at x2 - 0.1, y2 - 0.1.
    up_arrow.set_bbox(0, 0, arrow_width, arrow_height);
    down_arrow.set_bbox(0, 0, arrow_width, arrow_height);
    const struct {
        qvl_button& area;
        float y;
    } areas[] = {{up_arrow, y2 - 0.4f}, {down_arrow, y2 - 0.9f}};
    for (const auto& a : areas) {
        glPushMatrix();
        glTranslatef(x2 - 0.7f, a.y, 0);
        gl_set_color(invisible);
        a.area.qvl_button::draw();
        glPopMatrix();
    }
    gl_set_color(arrow_color);
    glBegin(GL_TRIANGLES);
    glVertex2f(x2 - 0.4f, y2 - 0.1f);
    glVertex2f(x2 - 0.1f, y2 - 0.4f);
    glVertex2f(x2 - 0.7f, y2 - 0.4f);
    glVertex2f(x2 - 0.7f, y2 - 0.6f);
    glVertex2f(x2 - 0.1f, y2 - 0.6f);
    glVertex2f(x2 - 0.4f, y2 - 0.9f);
    glEnd();
}
