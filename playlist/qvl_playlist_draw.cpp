// How the playlist panel draws itself into the editor's playlist tab.
#include "playlist/qvl_playlist.h"

#include "core/qvl_gldraw.h"
#include "io/qvl_timerclock.h"
#include "playlist/qvl_internalvalueforwarding_textbutton.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_pausebutton.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_scrollbar.h"

#include <GL/glew.h>

#include <vector>

namespace {

const qvl_color background_colour{0.15f, 0.15f, 0.15f, 1};
const qvl_color control_colour{0.35f, 0.35f, 0.35f, 1};
const qvl_color page_colour{0.25f, 0.25f, 0.25f, 1};
const float margin = 0.2f;
const float control_gap = 0.05f;
// The cell's property controls lie this far inside the property panel.
const float panel_inset = 0.1f;
// From the pages' lower edge to the transport line.
const float transport_rise = 16.7f;
// The transport and cue lines lie this far in front of the pages.
const float transport_depth = 2;
// The visible rows and columns the scroll bars' thumbs stand for.
const int visible_rows = 15;
const int visible_columns = 4;

void draw_line(const std::vector<qvl_button*>& controls)
{
    glPushMatrix();
    for (qvl_button* control : controls) {
        gl_set_color(control_colour);
        control->draw_framed();
        glTranslatef(control->get_width() + control_gap, 0, 0);
    }
    glPopMatrix();
}

} // namespace

void qvl_playlist::draw()
{
    if (has_current_page())
        goto_cue_button->set_text(page(current_page).current_row_number_text());
    gl_set_color(background_colour);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(margin, margin, qvl_depth_step);
    gl_set_color(control_colour);
    property_panel->draw();
    glTranslatef(0, 0, qvl_depth_step);
    draw_property_panels();
    glTranslatef(0, property_panel->get_height() + margin, 0);
    gl_set_color(control_colour);
    horizontal_scrollbar_->draw();
    glTranslatef(0, horizontal_scrollbar_->get_height() + margin, 0);
    draw_pages();
    glTranslatef(0, transport_rise, 0);
    draw_transport();
    glPopMatrix();
}

// The controls of each page's selected cell, in the cell's box made as large
// as the panel less the insets.
void qvl_playlist::draw_property_panels()
{
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages) {
        const qvl_ptr<qvl_playlistitem>& cell = page->get_selected_cell();
        if (!cell)
            continue;
        glPushMatrix();
        glTranslatef(panel_inset, panel_inset, 0);
        cell->set_x2(property_panel->get_width() - 2 * panel_inset);
        cell->set_y2(property_panel->get_height() - 2 * panel_inset);
        cell->draw_panel();
        glPopMatrix();
    }
}

// The pages side by side; the vertical scroll bar at the panel's right edge.
void qvl_playlist::draw_pages()
{
    glPushMatrix();
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages) {
        gl_set_color(page_colour);
        page->draw();
        glTranslatef(page->get_width() + margin, 0, 0);
        vertical_scrollbar_->set_page(visible_rows, page->row_count());
        horizontal_scrollbar_->set_page(visible_columns, page->row_count());
    }
    glPopMatrix();
    glPushMatrix();
    glTranslatef(property_panel->get_width() - vertical_scrollbar_->get_width(), 0, 0);
    gl_set_color(control_colour);
    vertical_scrollbar_->draw();
    glPopMatrix();
}

// The time fields around the transport buttons; above them the cue fields
// around the "GoToCue" control. A running time warp shows its date and time.
void qvl_playlist::draw_transport()
{
    const qvl_timerclock& clock = timer_clock_state();
    if (clock.warp_running()) {
        left_time_field->set_text(clock.warp_date_text);
        right_time_field->set_text(clock.warp_time_text);
    } else if (has_current_page()) {
        if (const int64_t running = current_running_time(); running > 0)
            left_time_field->set_text(time_text(running));
    }
    glPushMatrix();
    glTranslatef(0, 0, transport_depth);
    std::vector<qvl_button*> lower = {left_time_field.get()};
    for (const qvl_ptr<qvl_button>& button : transport)
        lower.push_back(button.get());
    lower.push_back(right_time_field.get());
    draw_line(lower);
    glTranslatef(0, left_time_field->get_height() + control_gap, 0);
    draw_line({left_cue_field.get(), goto_cue_button.get(), right_cue_field.get()});
    glPopMatrix();
}
