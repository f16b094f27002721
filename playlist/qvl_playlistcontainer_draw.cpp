// How a playlist page draws its grid inside the playlist panel.
#include "playlist/qvl_playlistcontainer.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_scissor_guard.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "widgets/qvl_scrollbar.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace {

const float column_gap = 0.05f;
const float cell_height = 1;
const qvl_color comment_colour{0.5f, 0.5f, 0.5f, 1};
// The comment of the row that ran last while its time runs.
const qvl_color running_comment_colour{0.1f, 0.6f, 0.1f, 1};
const qvl_color cell_colour{0.35f, 0.35f, 0.35f, 1};
// Every other column, from the first, is this much darker.
const float even_column_shade = 0.95f;
const qvl_color selected_colour{0.6f, 0, 0, 1};
const qvl_color marker_colour{1, 1, 1, 1};
// The right side of the current-row frame lies this far behind the widths.
const float marker_right_offset = 0.15f;

qvl_color scaled(const qvl_color& colour, float factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor, colour.a * factor};
}

} // namespace

void qvl_playlistcontainer::draw()
{
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    qvl_widget::draw();
    draw_outline();
    {
        const qvl_scissor_guard scissor;
        scissor_to_screen_rect();
        if (!columns.empty())
            draw_grid();
    }
    glPopMatrix();
}

// The grid from the page's upper left corner, scrolled by the panel's bars.
// Only the rows in view or next to it are drawn, so a long page costs about
// what its visible rows cost.
void qvl_playlistcontainer::draw_grid()
{
    const float height = get_height();
    const float comment_width = static_cast<float>(column_width(-1));
    float widths = 0;
    for (int c = 0; c < column_count(); ++c)
        widths += static_cast<float>(column_width(c));
    glPushMatrix();
    glTranslatef(column_gap, height, qvl_depth_step);
    const float scrollable = static_cast<float>(row_count()) * row_step - height;
    const float scrolled =
        scrollable > 0 ? (1 - playlist.vertical_scrollbar().get_scaled_value()) * scrollable : 0;
    const float total_width = static_cast<float>(column_count()) * column_gap + comment_width + widths;
    const float overhang = total_width - get_width();
    const float shifted = overhang > 0 ? playlist.horizontal_scrollbar().get_scaled_value() * overhang : 0;
    glTranslatef(-shifted, scrolled, 0);
    glPushMatrix();
    glTranslatef(0, -row_step, 0);
    const bool running = running_time() > 0;
    float x = comment_width + column_gap;
    for (int c = 0; c < column_count(); ++c) {
        const float width = static_cast<float>(column_width(c));
        // Columns wholly outside the page are not drawn (the first carries
        // the comments).
        if (c == 0 || (x - shifted < get_width() && x + width - shifted > 0))
            draw_column(c, x, scrolled, running);
        x += width + column_gap;
    }
    glPopMatrix();
    draw_current_row_marker(comment_width, widths);
    glPopMatrix();
}

// The column's cells at x (and the row comments before the first column) of
// the rows whose offset lies within -(height + 1) .. 1.
void qvl_playlistcontainer::draw_column(int column, float x, float scrolled, bool running)
{
    const float height = get_height();
    const float width = static_cast<float>(column_width(column));
    const float comment_width = static_cast<float>(column_width(-1));
    const int first = std::max(0, static_cast<int>(std::floor((scrolled - 1) / row_step)));
    const int last = std::min(row_count() - 1, static_cast<int>(std::ceil((scrolled + height + 1) / row_step)));
    const qvl_color colour = column % 2 == 0 ? scaled(cell_colour, even_column_shade) : cell_colour;
    const column_cells& cells = columns[static_cast<size_t>(column)];
    for (int r = first; r <= last; ++r) {
        const float y = scrolled - static_cast<float>(r) * row_step;
        if (y < -(height + 1) || y > 1)
            continue;
        glPushMatrix();
        glTranslatef(0, -static_cast<float>(r) * row_step, 0);
        if (column == 0) {
            qvl_playlistrowcomment& comment = *row_comments[static_cast<size_t>(r)];
            comment.set_bbox(0, 0, comment_width, cell_height);
            gl_set_color(running && r == current_row - 1 ? running_comment_colour : comment_colour);
            comment.draw();
        }
        glTranslatef(x, 0, 0);
        qvl_playlistitem& cell = *cells[static_cast<size_t>(r)];
        cell.set_bbox(0, 0, width, cell_height);
        gl_set_color(selected_cell.get() == &cell ? selected_colour : colour);
        cell.draw_cell();
        glPopMatrix();
    }
}

// An open frame (top, right side, bottom) around the row that ran last.
void qvl_playlistcontainer::draw_current_row_marker(float comment_width, float widths)
{
    const float left = comment_width + column_gap;
    const float right = comment_width + widths + marker_right_offset;
    const float top = static_cast<float>(current_row - 1) * -row_step - column_gap;
    const float bottom = static_cast<float>(current_row) * -row_step;
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(marker_colour);
    glBegin(GL_LINE_STRIP);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
    glPopMatrix();
}
