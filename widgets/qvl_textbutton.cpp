/*
 * Draws a captioned button whose text is fitted anew on each draw. Mouse events set the hover
 * state and the hint; draw lightens the face, asks shown_text for the fitted caption and draws it
 * clipped to the screen rectangle. shown_text also sets the flags that tell draw and is_scrolling
 * which form was chosen.
 */
#include "widgets/qvl_textbutton.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_scissor_guard.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hint.h"

#include <wx/filename.h>

namespace {

const float hover_lightening = 0.1f;
// The caption starts to scroll after resting this long under the pointer,
// and moves by one character per step.
const int32_t scroll_delay_ms = 500;
const int32_t scroll_step_ms = 200;
const float pressed_shift_pixels = 2;

// The part after the last occurrence of the separator, or the whole text.
wxString after_last(const wxString& text, wxUniChar separator)
{
    const int at = text.Find(separator, true);
    return at == wxNOT_FOUND ? text : text.Mid(static_cast<size_t>(at) + 1);
}

} // namespace

void qvl_textbutton::on_mouse(qvl_mouseevent& event)
{
    qvl_button::on_mouse(event);
    if (event.state == qvl_mouse::leave) {
        text_hovered = false;
    } else if (event.state == qvl_mouse::move) {
        show_hint(caption);
        text_hovered = true;
    }
}

int qvl_textbutton::fitting_chars() const
{
    const qvl_floatrect rect = get_screen_rect();
    // Counts a character as half the font size wide and uses 70 percent of the room: 100 pixels at
    // size 11 give 18.18 * 0.7 = 12.7, so 12 characters.
    return static_cast<int>((rect.x2 - rect.x1) / (font_size * 0.5) * 0.7);
}

wxString qvl_textbutton::shown_text()
{
    const int n = fitting_chars();
    const int32_t rested = static_cast<int32_t>(global_clock - hover_since);
    marquee = hovered && rested > scroll_delay_ms && press_highlight;
    shortened = false;
    wxString text = caption;
    const auto too_long = [&] { return static_cast<int>(text.length()) > n; };
    // A scrolling caption keeps its whole path; a resting one is cut at the native separator, or
    // at '/' when it has none.
    if (too_long() && !marquee) {
        const wxUniChar native = wxFileName::GetPathSeparator();
        text = text.Find(native) != wxNOT_FOUND ? after_last(text, native) : after_last(text, '/');
    }
    if (!too_long())
        return text;
    if (marquee) {
        // For 20 characters and n = 12, k is 10, so start runs from 0 to 9 and wraps. After 1100
        // ms of rest it is (600 / 200) % 10 = 3.
        const int k = static_cast<int>(text.length()) + 2 - n;
        if (k > 0) {
            text = " " + text + " ";
            const int start = ((rested - scroll_delay_ms) / scroll_step_ms) % k;
            text = text.Mid(static_cast<size_t>(start), static_cast<size_t>(n));
        }
        return text;
    }
    // n = 12 gives m = 5, so 5 + 2 + 5 characters. The lower bound keeps n = 0 from turning -1
    // into a huge size_t.
    const size_t m = static_cast<size_t>(std::max(0, static_cast<int>(n * 0.5 - 1)));
    shortened = true;
    return text.Left(m) + ".." + text.Right(m);
}

void qvl_textbutton::draw()
{
    if (text_hovered && press_highlight) {
        const qvl_color c = current_gl_color();
        gl_set_color({c.r + hover_lightening, c.g + hover_lightening, c.b + hover_lightening, c.a});
    }
    qvl_button::draw();
    glTranslatef(0, 0, qvl_depth_step);
    const wxString text = shown_text();
    gl_set_color(ui_palette[7]);
    float shift = 0;
    if (pressed && press_highlight)
        shift = pressed_shift_pixels * 17.0f / static_cast<float>(canvas_width);
    glRasterPos2f(box_.x1 + shift, box_.y1 - shift);
    const qvl_floatrect rect = get_screen_rect();
    {
        const auto clip = qvl_scissor_guard::clip_to_rect(rect.x1, rect.y1, rect.x2, rect.y2);
        qvl_use<qvl_gltext> gltext;
        if (shortened)
            gltext->record_whole_text(caption);
        gltext->draw_label(text, static_cast<unsigned>(font_size), alignment, rect.x1, rect.y1, rect.x2,
                           rect.y2);
    }
    glTranslatef(0, 0, -qvl_depth_step);
}
