/*
 * Builds the transport controls and pages, turns messages from linked widgets into actions on the
 * current page, and moves loads, timecode and requested triggers on once per frame. Controls and
 * pages report to on_linked_value, which tells them apart by state and link id. Other threads
 * leave timecode texts under timecode_mutex and set an atomic rewind flag; update picks both up on
 * the main thread. An undo snapshot is the document text, and restoring one replaces the pages and
 * then puts the view back.
 */
#include "playlist/qvl_playlist.h"

#include "core/qvl_log.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "playlist/qvl_internalvalueforwarding_textbutton.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlist_text_writer.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_timecode_text.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_pausebutton.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_skiptonextbutton.h"
#include "widgets/qvl_stepfirstbutton.h"
#include "widgets/qvl_stepnextbutton.h"
#include "widgets/qvl_stepprevbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/textdlg.h>
#include <wx/datetime.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const char* const grid_path = "/windows/misc/playlistgrid";
const float icon_width = 1.95f;
const float icon_height = 1.5f;
const float time_field_width = 8.8f;
const float time_field_height = 1.5f;
const int time_field_font = 18;
const float cue_field_width = 13.3f;
const float cue_field_height = 2;
const int cue_field_font = 20;
const float goto_cue_width = 3;
const float goto_cue_height = 2;
const int goto_cue_font = 18;
const float scrollbar_thickness = 0.5f;
const float property_panel_width = 29.6f;
const float property_panel_height = 8;
// The playlist fills the tab, which the editor scales to 30 x 30 units.
const float panel_side = 30;

qvl_ptr<qvl_textbutton> make_field(float width, float height, int font, const wxString& caption)
{
    const qvl_ptr<qvl_textbutton> field(new qvl_textbutton);
    field->set_x2(width);
    field->set_y2(height);
    field->font_size = font;
    field->set_text(caption);
    return field;
}

// The panel on which the selected cells' property controls are drawn: a
// fixed size, no scroll bar.
qvl_ptr<qvl_panel> make_property_panel()
{
    const qvl_ptr<qvl_panel> panel(new qvl_panel);
    panel->set_x2(property_panel_width);
    panel->set_y2(property_panel_height);
    panel->lock_width = true;
    panel->lock_height = true;
    panel->show_scrollbar = false;
    return panel;
}

qvl_ptr<qvl_scrollbar> make_scrollbar(bool horizontal, float width, float height, float value)
{
    const qvl_ptr<qvl_scrollbar> bar(new qvl_scrollbar);
    bar->horizontal = horizontal;
    bar->set_bbox(0, 0, width, height);
    // Copies the box just set, so it has to follow set_bbox.
    bar->set_enlarged_box(bar->get_box());
    bar->set_value(value);
    return bar;
}

} // namespace

qvl_playlist::qvl_playlist()
    : qvl_filesaveable("playlist", "*.qvlplaylist", _("Please Select a Playlist")),
      property_panel(make_property_panel()),
      vertical_scrollbar_(make_scrollbar(false, scrollbar_thickness, qvl_playlistcontainer::page_height, 1)),
      horizontal_scrollbar_(make_scrollbar(true, qvl_playlistcontainer::page_width, scrollbar_thickness, 0)),
      incoming_timecode_(no_timecode),
      last_timecode_(no_timecode)
{
    set_bbox(0, 0, panel_side, panel_side);
    join_update_set();
    build_transport();
    add_page();
    // Recording starts once the controls and the first page exist, so the history begins with a
    // complete playlist as its first state.
    undo_recording = true;
    push_state(qvl_ptr<qvl_widget>(this));
    link();
}

qvl_playlist::~qvl_playlist()
{
    // A load under way goes first, with the pages it made but never handed over, while the
    // playlist's own pages and controls still exist.
    steps_.reset();
    unlink();
    delete_pages();
    for (const qvl_ptr<qvl_widget>& control :
         {qvl_ptr<qvl_widget>(goto_cue_button), qvl_ptr<qvl_widget>(left_time_field),
          qvl_ptr<qvl_widget>(right_time_field), qvl_ptr<qvl_widget>(left_cue_field),
          qvl_ptr<qvl_widget>(right_cue_field), qvl_ptr<qvl_widget>(property_panel),
          qvl_ptr<qvl_widget>(vertical_scrollbar_),
          qvl_ptr<qvl_widget>(horizontal_scrollbar_)})
        qvl_widgetregistry::give_back(control);
    // The six buttons sit in this vector as well as in members of their own. The list above leaves
    // them out, so that none is given back twice; a control kept outside the vector has to be
    // named there.
    for (const qvl_ptr<qvl_button>& button : transport)
        qvl_widgetregistry::give_back(button);
}

void qvl_playlist::build_transport()
{
    left_time_field = make_field(time_field_width, time_field_height, time_field_font, "00:00:00");
    right_time_field = make_field(time_field_width, time_field_height, time_field_font, "00:00:00");
    play_button = qvl_ptr<qvl_playbutton>(new qvl_playbutton);
    pause_button = qvl_ptr<qvl_pausebutton>(new qvl_pausebutton);
    step_next_button = qvl_ptr<qvl_button>(new qvl_stepnextbutton);
    skip_to_next_button = qvl_ptr<qvl_button>(new qvl_skiptonextbutton);
    step_previous_button = qvl_ptr<qvl_button>(new qvl_stepprevbutton);
    step_first_button = qvl_ptr<qvl_button>(new qvl_stepfirstbutton);
    // Row order becomes the order of the transport vector. The id comes back as link_id in
    // on_linked_value, so a new button also needs a case there.
    const std::pair<qvl_ptr<qvl_button>, std::pair<int, const char*>> buttons[] = {
        {step_first_button, {link_go_to_start, "GoToStart"}}, {step_previous_button, {link_go_to_previous, "GoToPrev"}},
        {play_button, {link_play, "Play"}},                   {skip_to_next_button, {link_skip_to_next, "SkipToNext"}},
        {pause_button, {link_pause, "Pause"}},                {step_next_button, {link_go_to_next, "GoToNext"}},
    };
    const qvl_ptr<qvl_widget> self(this);
    for (const auto& [button, link] : buttons) {
        button->link_to(self, link.first);
        add_child(link.second, button);
        button->set_x2(icon_width);
        button->set_y2(icon_height);
        button->set_momentary(true);
        transport.push_back(button);
    }
    play_button->set_aux_flag(true);
    left_cue_field = make_field(cue_field_width, cue_field_height, cue_field_font, _("(no clip)"));
    right_cue_field = make_field(cue_field_width, cue_field_height, cue_field_font, _("(no clip)"));
    goto_cue_button = qvl_ptr<qvl_internalvalueforwarding_textbutton>(new qvl_internalvalueforwarding_textbutton);
    goto_cue_button->set_x2(goto_cue_width);
    goto_cue_button->set_y2(goto_cue_height);
    // This control is linked like the buttons but stays out of the transport vector, so the
    // destructor gives it back by name.
    goto_cue_button->link_to(self, link_go_to_cue);
    goto_cue_button->font_size = goto_cue_font;
    add_child("GoToCue", goto_cue_button);
}

// ---- Pages ----

void qvl_playlist::add_page(bool default_grid)
{
    const qvl_ptr<qvl_playlistcontainer> page(new qvl_playlistcontainer(*this, default_grid));
    // The count is read before the page is appended, so the link id equals the index the page is
    // about to get: with two pages present, the new one gets 2. A click on it returns that id and
    // makes it the current page.
    page->link_to(qvl_ptr<qvl_widget>(this), page_count());
    pages.push_back(page);
    note_change();
}

void qvl_playlist::delete_pages()
{
    // Removes the pages from the last to the first. current_page keeps its number, and
    // has_current_page is false until pages are added again.
    while (!pages.empty()) {
        delete pages.back().get();
        pages.pop_back();
    }
}

std::pair<int, int> qvl_playlist::grid_settings()
{
    qvl_use<qvl_settings> settings;
    return {settings->get(qvl_ranges::playlist_columns), settings->get(qvl_ranges::playlist_rows)};
}

bool qvl_playlist::apply_grid_settings()
{
    const auto [columns, rows] = grid_settings();
    // The cast widens the whole product to 64 bits: 2000 columns by 2000 rows on 600 pages is
    // 2,400,000,000, more than a 32-bit int holds. The check precedes the first resize, since a
    // refusal halfway would leave some pages already cleared.
    const wxString fault = qvl_playlist_bounds::cells_fault(static_cast<int64_t>(columns) * rows * page_count());
    if (!fault.empty()) {
        QVL_ERROR(wxString::Format(_("The playlist was not cleared: its %d pages of the grid of the settings, %d x %d "
                                     "cells each, would pass what it holds (%s). Choose a smaller grid under "
                                     "Settings > Windows, page \"Preload/Playlist\", or load a playlist of fewer "
                                     "pages."),
                                   page_count(), columns, rows, fault));
        return false;
    }
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        page->resize(columns, rows);
    note_change();
    return true;
}

// ---- Controls ----

void qvl_playlist::on_linked_value(const qvl_linkmessage& message)
{
    const int id = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    // A cue notice counts whatever its link id. GoToCue has two ways in: a value set on it jumps
    // straight to that row, while a mouse release opens the dialog. Other mouse states fall
    // through and do nothing.
    if (state == qvl_playlistcontainer::state_cues_changed) {
        refresh_cue_display();
    } else if (state == qvl_link_programmatic && id == link_go_to_cue) {
        go_to_row(message.value);
    } else if (state == qvl_mouse::release) {
        switch (id) {
        case link_go_to_start:
            resume_all();
            rewind();
            break;
        case link_go_to_previous:
            resume_all();
            go_to_previous();
            break;
        case link_play:
            play();
            break;
        case link_skip_to_next:
            skip_to_next();
            break;
        case link_pause:
            toggle_pause();
            break;
        case link_go_to_next:
            resume_all();
            // Here the media is prepared before the step; go_to_previous does it afterwards by
            // itself, and skip_to_next makes no such call.
            prepare_all_pages();
            go_to_next();
            break;
        case link_go_to_cue:
            ask_for_cue();
            break;
        default:
            // Page ids are indexes from 0 and the transport ids start at 1007, so what arrives
            // here is a page or an id to ignore.
            if (id >= 0 && id < page_count())
                current_page = id;
            break;
        }
    }
}

// A row number set on the "GoToCue" control: that row fires.
void qvl_playlist::go_to_row(float value)
{
    // Converting NaN or a float beyond int's range is undefined, so these values are dropped
    // first. INT_MAX becomes 2147483648 as a float, one too many for an int, hence the >=
    // comparison. Fractions are cut off below: 4.7 selects row 4.
    if (!has_current_page() || !std::isfinite(value) || value <= static_cast<float>(INT_MIN) ||
        value >= static_cast<float>(INT_MAX))
        return;
    qvl_playlistcontainer& current = page(current_page);
    // trigger_row is not told a row, so the selection has to be made before it.
    current.select_row(static_cast<int>(value), true);
    current.trigger_row(true);
}

void qvl_playlist::ask_for_cue()
{
    if (!has_current_page())
        return;
    wxTextEntryDialog dialog(nullptr, _("Enter row number or name"), _("Go to cue"), wxEmptyString,
                             wxOK | wxCANCEL | wxCENTRE);
    // Cancel and an empty entry leave the position alone; other text goes to the page as typed.
    if (dialog.ShowModal() == wxID_OK && !dialog.GetValue().empty())
        page(current_page).go_to_cue(dialog.GetValue(), true);
}

// ---- Transport ----

void qvl_playlist::play()
{
    if (has_current_page())
        page(current_page).trigger_row(true);
}

void qvl_playlist::toggle_pause()
{
    if (!has_current_page())
        return;
    // The flag flips after the call, so is_paused still returns the old state while the page
    // changes over.
    page(current_page).set_paused(!paused);
    paused = !paused;
}

void qvl_playlist::resume_all()
{
    // Sets the state outright rather than toggling it, so a call while nothing is paused does not
    // start a pause. Conditions are cancelled on every page, whereas toggle_pause addresses the
    // current one alone.
    paused = false;
    pause_button->set_paused(false);
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        page->cancel_conditions();
}

void qvl_playlist::prepare_all_pages()
{
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        page->prepare_media();
}

void qvl_playlist::go_to_next()
{
    if (!has_current_page())
        return;
    // On the last row there is no step, but the buttons and the cue display are still brought up
    // to date.
    if (page(current_page).has_next_row())
        page(current_page).step_forward();
    play_button->set_playing(false);
    pause_button->set_paused(false);
    refresh_cue_display();
}

void qvl_playlist::go_to_previous()
{
    play_button->set_playing(false);
    if (has_current_page() && page(current_page).has_previous_row())
        page(current_page).step_back();
    refresh_cue_display();
    // Runs after the step, so the pages prepare from the new position.
    prepare_all_pages();
}

void qvl_playlist::skip_to_next()
{
    // Conditions are cancelled before the step and the trigger. On the last row go_to_next stays
    // put, and play then triggers the page where it stands.
    resume_all();
    go_to_next();
    play();
}

void qvl_playlist::rewind()
{
    // Set even when there are no pages, in which case nothing else happens. Of the pages, only the
    // first is rewound.
    current_page = 0;
    if (!has_current_page())
        return;
    page(0).rewind();
    refresh_cue_display();
    vertical_scrollbar_->set_value(1);
    // Without this, a timecode starting over from zero would count as earlier than the last one,
    // and take_timecode would hold it back until it passed the old time.
    reset_timecodes();
    prepare_all_pages();
}

void qvl_playlist::refresh_cue_display()
{
    if (!has_current_page())
        return;
    const qvl_playlistcontainer& current = page(current_page);
    // A page without a current row is shown as if it stood on row 0. With row 3 current, the left
    // side reads the first column's cell at row 3 and the right side searches row 4.
    const int row = current.get_current_row() == qvl_playlistcontainer::no_row ? 0 : current.get_current_row();
    // Cleared first, so the fields stay blank when no cell is found.
    left_cue_field->clear_text();
    left_time_field->clear_text();
    if (const qvl_ptr<qvl_playlistitem> cell = current.cell_at(0, row)) {
        left_cue_field->set_text(current.previous_row_label());
        left_time_field->set_text(time_text(cell->get_time_left_ms()));
    }
    right_cue_field->clear_text();
    right_time_field->clear_text();
    qvl_ptr<qvl_playlistitem> longest;
    for (int c = 0; c < current.column_count(); ++c) {
        const qvl_ptr<qvl_playlistitem> cell = current.cell_at(c, row + 1);
        // Missing cells are skipped, and a tie keeps the leftmost cell: with 4000, 9000 and 9000
        // ms the second column supplies the time shown.
        if (cell && (!longest || cell->get_time_left_ms() > longest->get_time_left_ms()))
            longest = cell;
    }
    if (longest) {
        right_cue_field->set_text(current.current_row_label());
        right_time_field->set_text(time_text(longest->get_time_left_ms()));
    }
}

wxString qvl_playlist::time_text(int64_t milliseconds)
{
    // Fractions of a second are dropped and hours run on past a day: 3,725,900 ms gives "01:02:05"
    // and 90,000,000 ms gives "25:00:00".
    return wxTimeSpan::Milliseconds(milliseconds).Format();
}

int64_t qvl_playlist::current_running_time()
{
    return has_current_page() ? page(current_page).running_time() : 0;
}

// ---- Per frame ----

void qvl_playlist::update()
{
    // Comes first, so pages that a finished load puts in place already receive this frame's
    // timecode.
    if (steps_)
        step_load();
    take_timecode();
    // The exchange reads and clears the flag in one step, so a request arriving from another
    // thread meanwhile is kept for the next frame.
    if (timecode_reset_requested.exchange(false))
        rewind();
    if (pending_trigger) {
        // Cleared before play, so a trigger requested while the row fires is not lost. Coming
        // after the rewind, it acts on the rewound position.
        pending_trigger = false;
        play();
    }
}

// A timecode not earlier than the last one goes to every page.
void qvl_playlist::take_timecode()
{
    wxString timecode;
    {
        // The lock ends before the pages are called. Cues may take time to fire, and a page asking
        // for last_timecode under the lock would deadlock, as std::mutex cannot be locked twice by
        // one thread.
        const std::lock_guard<std::mutex> lock(timecode_mutex);
        // Equal times pass, so a timecode that stands still reaches the pages again each frame.
        // After 00:01:10:00, a time of 00:01:09:24 is held back.
        if (compare_timecodes(incoming_timecode_, last_timecode_) < 0)
            return;
        last_timecode_ = wxString(incoming_timecode_.wc_str());
        // Built from the characters, so the text used outside the lock shares no buffer with the
        // guarded one.
        timecode = wxString(last_timecode_.wc_str());
    }
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        page->on_timecode(timecode);
}

void qvl_playlist::set_timecode(const wxString& text)
{
    // A copy of its own: the text leaves the thread that made it.
    const wxString copy(text.wc_str());
    const std::lock_guard<std::mutex> lock(timecode_mutex);
    // Overwrites a time not yet taken: when several arrive within one frame, the update sees the
    // last.
    incoming_timecode_ = copy;
}

wxString qvl_playlist::incoming_timecode()
{
    const std::lock_guard<std::mutex> lock(timecode_mutex);
    return wxString(incoming_timecode_.wc_str());
}

wxString qvl_playlist::last_timecode()
{
    const std::lock_guard<std::mutex> lock(timecode_mutex);
    return wxString(last_timecode_.wc_str());
}

void qvl_playlist::reset_timecodes()
{
    const std::lock_guard<std::mutex> lock(timecode_mutex);
    incoming_timecode_ = no_timecode;
    last_timecode_ = no_timecode;
}

// ---- Undo ----

void qvl_playlist::record_undo()
{
    // Counted even while recording is off, since the change count also tells state_text that its
    // partial print is out of date.
    note_change();
    if (undo_recording)
        push_state(qvl_ptr<qvl_widget>(this));
}

std::string qvl_playlist::get_state()
{
    qvl_use<qvl_settings> settings;
    // Read at each snapshot, so one history can hold both full and empty states.
    if (!settings->get_bool(grid_path, "checkbox_playlist_undo", true))
        return std::string();
    return document_text();
}

void qvl_playlist::set_state(std::string state)
{
    restore(state, _("The playlist's undo step was not restored"));
}

bool qvl_playlist::restore(const std::string& state, const wxString& refused)
{
    // An empty snapshot (undo switched off) is an empty document: the load
    // only rewinds.
    TiXmlDocument document;
    wxString problem;
    // An empty state skips the parser, and a failed parse skips the load, so problem names the
    // step that failed.
    if ((state.empty() || parse_xml_text(state, document, problem, qvl_playlist_bounds::max_nodes)) &&
        load_keeping_view(document, problem))
        return true;
    QVL_ERROR(refused + ": " + problem);
    return false;
}

bool qvl_playlist::load_keeping_view(const TiXmlDocument& document, wxString& problem)
{
    // The view is noted before load_xml replaces the pages it is read from.
    std::vector<std::vector<double>> widths;
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        widths.push_back(page->get_column_widths());
    const int remembered_page = current_page;
    const int row = has_current_page() ? page(current_page).get_current_row() : qvl_playlistcontainer::no_row;
    const qvl_ptr<qvl_playlistitem> cell = has_current_page() ? page(current_page).get_selected_cell()
                                                              : qvl_ptr<qvl_playlistitem>();
    // Position numbers are kept instead of the cell, which goes with the old pages; -1 stands for
    // no selection.
    const int cell_column = cell ? cell->get_column() : -1;
    const int cell_row = cell ? cell->get_row() : -1;
    const float scrolled = vertical_scrollbar_->get_scaled_value();
    if (!load_xml(document, -1, -1, problem))
        return false;
    // Widths return by page index for as many pages as both sides have: going from three pages to
    // two restores the first two.
    for (size_t i = 0; i < std::min(widths.size(), pages.size()); ++i)
        pages[i]->set_column_widths(widths[i]);
    // If the snapshot has fewer pages and the remembered one is gone, the first page is shown.
    current_page = remembered_page < page_count() ? remembered_page : 0;
    if (has_current_page()) {
        page(current_page).select_row(row, true);
        if (cell_column >= 0)
            page(current_page).select_cell(cell_column, cell_row);
    }
    vertical_scrollbar_->set_scaled_value(scrolled);
    return true;
}
