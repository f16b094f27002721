/*
 * Edits a number as text and exchanges it with a target widget. While the control has the focus,
 * the text belongs to the user: each key builds a candidate text, which replaces the old one only
 * if it could still become a number, and the target changes on Return, Up or Down. Without the
 * focus, draw() overwrites the text with the target's value. The mouse sets the focus, the caret
 * and the selection, which is held both as character indices for editing and as box coordinates
 * for drawing.
 */
#include "widgets/qvl_spinctrl.h"

#include "core/qvl_gldraw.h"
#include "widgets/qvl_gltext.h"

#include <wx/defs.h>

#include <algorithm>

qvl_ptr<qvl_spinctrl> focused_spinctrl;

namespace {

const int pixels_per_char = 5;
const int text_margin_pixels = 10;
const float text_depth = 1;
// The text starts this far in from the box's lower left corner.
const float text_inset_x = 0.2f;
const float text_inset_y = 0.1f;
const unsigned font_size = 11;
const int keypad_enter = WXK_NUMPAD_ENTER;

// A number as a whole, with "." for the decimal point.
bool is_number(const wxString& text, double& value)
{
    // ToCDouble succeeds only if the whole string is a number, so "1.5x" fails.
    return !text.empty() && text.ToCDouble(&value);
}

bool acceptable(const wxString& candidate)
{
    double ignored = 0;
    // Beginnings of a number must pass too, or "-.5" could not be typed one key at a time. "1e" is
    // neither a number nor one of these beginnings, so it is refused.
    return candidate.empty() || candidate == "-" || candidate == "-." || candidate == "." ||
           is_number(candidate, ignored);
}

wxString fixed(double value, int digits)
{
    return wxString::FromCDouble(value, digits);
}

} // namespace

qvl_spinctrl::qvl_spinctrl()
{
    set_bbox(0, 0, 4, 1);
}

bool qvl_spinctrl::is_focused() const
{
    return focused_spinctrl.get() == this;
}

void qvl_spinctrl::set_target(const qvl_ptr<qvl_widget>& widget)
{
    if (!widget) {
        target.release();
        text.clear();
        return;
    }
    if (widget->get_type() == qvl_kind_button || widget->get_type() == qvl_kind_slider)
        target = widget;
    if (!target)
        return;
    text = fixed(target->get_scaled_value(), 6);
    const int point = text.Find('.');
    // Puts the caret behind the first decimal: in "0.500000" the point is at 1 and the caret goes
    // to 3.
    caret = point == wxNOT_FOUND ? static_cast<int>(text.length()) : point + 2;
}

// ---- Keys ----

void qvl_spinctrl::on_key(int key_code, bool shift)
{
    // A modifier pressed alone must not reach the code below, which would cut out the selection.
    if (key_code == WXK_SHIFT || key_code == WXK_CONTROL)
        return;
    const size_t length = text.length();
    wxString left;
    wxString right;
    wxString whole = text;
    if (sel_start == sel_end) {
        const size_t at = std::min(static_cast<size_t>(std::max(caret, 0)), length);
        left = text.Left(at);
        right = text.Mid(at);
    } else {
        const size_t a = std::min(static_cast<size_t>(std::min(sel_start, sel_end)), length);
        const size_t b = std::min(static_cast<size_t>(std::max(sel_start, sel_end)), length);
        // The selection is cut out first, so a typed character replaces it: with 2 to 5 selected
        // in "0.500", the key 7 joins "0." and "7" to "0.7".
        left = text.Left(a);
        right = text.Mid(b);
        whole = left + right;
        caret = static_cast<int>(a);
        sel_start = sel_end = 0;
        sel_start_x = sel_end_x = 0;
    }
    int step = 0;
    wxString candidate = apply_key(key_code, shift, left, right, whole, step);
    if (candidate == ".") {
        candidate = "0.";
        caret = 2;
    }
    if (acceptable(candidate)) {
        caret = std::min(caret + step, max_length);
        // One character less than max_length is kept, which leaves room for the caret bar among
        // the characters that draw_text shows. After Up, "0.600000" is stored as "0.60000".
        text = candidate.Left(static_cast<size_t>(max_length - 1));
    }
    // Sent for refused keys as well; the value field is just 0.
    if (const qvl_ptr<qvl_widget> link = get_link_target())
        link->on_linked_value({static_cast<float>(get_link_id()), 0, qvl_link_spin_key});
}

wxString qvl_spinctrl::apply_key(int key_code, bool shift, const wxString& left, const wxString& right,
                                 const wxString& whole, int& step)
{
    switch (key_code) {
    case WXK_BACK:
        step = caret > 0 ? -1 : 0;
        return left.empty() ? whole : left.Left(left.length() - 1) + right;
    case WXK_RETURN:
    case keypad_enter: {
        double number = 0;
        // An unfinished text such as "-" is acceptable while typing but is no number, so the
        // target keeps its value.
        if (target && is_number(text, number))
            target->set_scaled_value(static_cast<float>(number));
        return whole;
    }
    case WXK_DELETE:
        return right.empty() ? whole : left + right.Mid(1);
    case WXK_LEFT:
        step = caret > 0 ? -1 : 0;
        return whole;
    case WXK_RIGHT:
        step = caret < static_cast<int>(text.length()) ? 1 : 0;
        return whole;
    case WXK_UP:
    case WXK_DOWN:
        if (!target)
            return whole;
        step_target(key_code == WXK_UP ? 1 : -1, shift);
        // Reads the value back from the target, so the text shows what the target holds after the
        // step.
        return fixed(target->get_scaled_value(), 6);
    case WXK_NUMPAD_DECIMAL:
        step = 1;
        return left + "." + right;
    default:
        step = 1;
        if (key_code >= WXK_NUMPAD0 && key_code <= WXK_NUMPAD9)
            return left + wxString::Format("%d", key_code - WXK_NUMPAD0) + right;
        // Other key codes are inserted as characters; acceptable() then refuses the result if it
        // cannot be a number.
        return left + wxString(wxUniChar(static_cast<unsigned>(key_code))) + right;
    }
}

void qvl_spinctrl::step_target(double direction, bool shift)
{
    const auto [min, max] = target->get_range();
    // A tenth of the range, or a hundredth with Shift: for -50..50 that is 10 or 1. The caller has
    // checked that there is a target.
    const double change = (max - min) * (shift ? 0.01 : 0.1) * direction;
    target->set_scaled_value(static_cast<float>(target->get_scaled_value() + change));
}

// ---- Mouse ----

int qvl_spinctrl::char_under(float pointer_x) const
{
    const float offset = pointer_x - get_screen_rect().x1;
    if (offset <= 0)
        return 0;
    // Counts whole characters of 5 pixels: 17 pixels from the left edge is character 3.
    return std::min(static_cast<int>(offset) / pixels_per_char, static_cast<int>(text.length()));
}

float qvl_spinctrl::highlight_x(float pointer_x) const
{
    const qvl_floatrect rect = get_screen_rect();
    // Screen pixels per box unit, so the box must have a width. With 80 pixels for a width of 4, k
    // is 20; five characters end at 35 pixels, so a pointer at 50 pixels gives 35 / 20 = 1.75.
    const float k = (rect.x2 - rect.x1) / (box_.x2 - box_.x1);
    const float end = static_cast<float>(pixels_per_char * static_cast<int>(text.length()) + text_margin_pixels);
    return std::max(0.0f, std::min(pointer_x - rect.x1, end) / k);
}

void qvl_spinctrl::on_mouse(qvl_mouseevent& event)
{
    const float mx = static_cast<float>(event.x);
    const int i = char_under(mx);
    const float x = highlight_x(mx);
    qvl_widget::on_mouse(event);
    switch (event.state) {
    case qvl_mouse::press:
        focused_spinctrl = qvl_ptr<qvl_spinctrl>(this);
        caret = sel_start = sel_end = i;
        sel_start_x = x;
        break;
    case qvl_mouse::drag:
        sel_end = i;
        sel_end_x = x;
        if (std::abs(sel_end - sel_start) <= 1) {
            sel_end = sel_start;
            sel_end_x = sel_start_x;
        }
        break;
    case qvl_mouse::double_click:
        sel_start = 0;
        sel_start_x = 0;
        sel_end = static_cast<int>(text.length());
        // A pointer far beyond the right edge makes highlight_x stop at the end of the text.
        sel_end_x = highlight_x(get_screen_rect().x2 + 1000);
        break;
    default:
        break;
    }
}

// ---- Drawing ----

void qvl_spinctrl::draw()
{
    const bool focused = is_focused();
    gl_set_color(focused ? ui_palette[8] : ui_palette[4]);
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[0]);
    glRectf(sel_start_x, box_.y1, sel_end_x, box_.y2);
    glTranslatef(0, 0, text_depth);
    gl_set_color(ui_palette[7]);
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    if (focused) {
        const size_t at = std::min(static_cast<size_t>(std::max(caret, 0)), text.length());
        draw_text(text.Left(at) + "|" + text.Mid(at));
    } else if (target) {
        const float value = target->get_scaled_value();
        // Typed text that was not set with Return is lost here once the focus has gone. A value of
        // 7.5 shows as "7.5", 0.25 as "0.250".
        text = fixed(value, value > 5 ? 1 : 3);
        draw_text(text);
    }
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glTranslatef(0, 0, -(text_depth + qvl_depth_step));
}

void qvl_spinctrl::draw_text(const wxString& shown)
{
    qvl_use<qvl_gltext> gltext;
    gltext->draw_label_in(shown.Left(static_cast<size_t>(max_length)), font_size, 0,
                          {text_inset_x, text_inset_y, box_.x2, box_.y2});
}
