/*
 * Shows one row per queued medium in a scrolling list. set_media rebuilds the rows on the main
 * thread, the compressor thread then stores counts in them through set_progress, and draw turns
 * those counts into captions. A release on a status button arrives in on_linked_value, which finds
 * the row by its link id and passes the toggle on to the compressor. Both threads reach the rows
 * and the two lookup maps, so these change only under rows_mutex.
 */
#include "media/qvl_compressionprogress.h"

#include "core/qvl_gldraw.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

const float status_width = 4;
const float path_width = 12;
const float count_width = 6;
const float row_height = 1.2f;
const float button_gap = 0.05f;
// Rows that fit above the bottom of the list.
const float visible_rows = 23.333332f;
const float first_row_x = 1;
const float first_row_y = 28;
const float scroll_bar_x = 28;
const float scroll_bar_y = 5;

} // namespace

qvl_compressionprogress::qvl_compressionprogress()
{
    // 1 is the top of the list: draw shifts the rows by (1 - value), so the first row shows at the
    // start.
    scroll_bar.set_value(1);
    scroll_bar.set_bbox(0, 0, 1, 20);
    scroll_bar.set_enlarged_box({0, -2, 1, 20});
}

qvl_compressionprogress::~qvl_compressionprogress()
{
    clear_rows();
}

// ---- Rows ----

void qvl_compressionprogress::set_media(const qvl_compressjobs& jobs)
{
    if (!wxThread::IsMain())
        return;
    media_map = jobs;
    clear_rows();
    for (const auto& job : media_map)
        add_row(job.first);
}

void qvl_compressionprogress::add_row(qvl_cached_media* medium)
{
    wxMutexLocker lock(rows_mutex);
    auto made = std::make_unique<compression_row>();
    compression_row& row = *made;
    row.status_button.set_x2(status_width);
    row.path_button.set_x2(path_width);
    row.count_button.set_x2(count_width);
    rows.push_back(std::move(made));
    row.path_button.set_text(wxFileName(medium->file_name).GetFullPath());
    row.status_button.set_text(_("Suspend"));
    row.media = medium;
    // Ids count up from the size of the map: 100 for the first row, 102 for the third. clear_rows
    // empties the map, so numbering starts at 100 again for each new set.
    const int32_t link = first_row_link + static_cast<int32_t>(rows_by_id.size());
    row.status_button.link_to(qvl_ptr<qvl_widget>(this), link);
    // Both maps point into rows. Each row is its own allocation, so the pointers stay valid when
    // the vector grows.
    rows_by_id[link] = &row;
    rows_by_media[medium] = &row;
}

void qvl_compressionprogress::clear_rows()
{
    wxMutexLocker lock(rows_mutex);
    while (!rows.empty())
        rows.pop_back();
    // Cleared under the same lock as the rows, or a report could follow a pointer to a deleted
    // row.
    rows_by_id.clear();
    rows_by_media.clear();
}

void qvl_compressionprogress::set_progress(qvl_cached_media* medium, int64_t frames_total, int64_t frames_done)
{
    wxMutexLocker lock(rows_mutex);
    const auto found = rows_by_media.find(medium);
    // A report for a medium that has no row is dropped.
    if (found == rows_by_media.end())
        return;
    compression_row& row = *found->second;
    row.frames_total = frames_total;
    row.frames_done = frames_done;
    row.counts_reported = true;
    if (frames_total == frames_done)
        row.done_reported = true;
}

void qvl_compressionprogress::on_linked_value(const qvl_linkmessage& message)
{
    // Other mouse states are ignored, so one click toggles once.
    if (message.state != qvl_mouse::release)
        return;
    qvl_cached_media* medium = nullptr;
    {
        wxMutexLocker lock(rows_mutex);
        const auto found = rows_by_id.find(static_cast<int32_t>(message.link_id));
        if (found == rows_by_id.end())
            return;
        compression_row& row = *found->second;
        row.suspended = !row.suspended;
        row.status_button.set_text(row.suspended ? _("(Suspended)") : _("Running"));
        medium = row.media;
    }
    // The compressor's job mutex is taken only after rows_mutex is given
    // back: the compressor reports while it holds its own.
    if (the_media_manager && the_media_manager->compressor)
        the_media_manager->compressor->toggle_suspended(medium);
}

// ---- Drawing ----

void qvl_compressionprogress::draw()
{
    gl_set_color(ui_palette[0]);
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    {
        wxMutexLocker lock(rows_mutex);
        glPushMatrix();
        glTranslatef(first_row_x, first_row_y, 0);
        // With 30 rows about 6.67 do not fit. At scroll value 1 the shift is 0, at 0.5 it is 4 and
        // at 0 it is 6.67 * 1.2 = 8 units up, which brings the last rows into view.
        const float extra = std::max(0.0f, static_cast<float>(rows.size()) - visible_rows);
        const float s = scroll_bar.get_value();
        glTranslatef(0, (1 - s) * extra * row_height, 0);
        for (const std::unique_ptr<compression_row>& row : rows) {
            show_reports(*row);
            draw_row(*row);
            glTranslatef(0, -row_height, 0);
        }
        glPopMatrix();
    }
    glPushMatrix();
    glTranslatef(scroll_bar_x, scroll_bar_y, 0);
    gl_set_color(ui_palette[4]);
    scroll_bar.draw();
    glPopMatrix();
    // Takes back the depth step from above, so the caller's matrix is left as it was.
    glTranslatef(0, 0, -qvl_depth_step);
}

// Captions of the counts reported since the last draw (rows_mutex held).
void qvl_compressionprogress::show_reports(compression_row& row)
{
    if (row.counts_reported) {
        row.count_button.set_text(wxString::Format(" %lld/%lld", static_cast<long long>(row.frames_done),
                                                   static_cast<long long>(row.frames_total)));
        row.counts_reported = false;
    }
    if (row.done_reported) {
        row.status_button.set_text(_("Done"));
        row.done_reported = false;
    }
}

// Each button moves the origin by its own width plus the gap: with the widths from add_row the
// path starts at 4.05 and the count at 16.1. The pushed matrix brings draw back to the row's
// start.
void qvl_compressionprogress::draw_row(compression_row& row)
{
    glPushMatrix();
    gl_set_color(ui_palette[8]);
    row.status_button.draw_framed();
    glTranslatef(row.status_button.get_box().x2 + button_gap, 0, 0);
    gl_set_color(ui_palette[4]);
    row.path_button.draw_framed();
    glTranslatef(row.path_button.get_box().x2 + button_gap, 0, 0);
    gl_set_color(ui_palette[4]);
    row.count_button.draw_framed();
    glPopMatrix();
}
