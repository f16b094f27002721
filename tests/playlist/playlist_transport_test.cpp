// The playlist's transport: its controls by receiver address, the "Go to
// cue" entry, pausing, grid edits and their undo.
#include "tests/playlist/qvl_playlist_test.h"

#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_expect_text_entry.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_scrollbar.h"

#include <string>
#include <vector>

namespace {

class playlist_transport_test : public qvl_playlist_test {
protected:
    // A click on a control of the playlist (state 1 from its link).
    void click(int link_id) { playlist->on_linked_value({static_cast<float>(link_id), 0, qvl_mouse::release}); }

    // An address that matches no control gives an empty pointer.
    qvl_ptr<qvl_widget> control(const char* address) { return resolver->resolve(address); }

    qvl_use<qvl_addressresolver> resolver;
};

} // namespace

TEST_F(playlist_transport_test, play_fires_the_current_row_once_a_press_and_gotocue_fires_its_row_once)
{
    const qvl_ptr<qvl_widget> play = control("/qvl/playlist/play");
    ASSERT_TRUE(play);
    EXPECT_EQ(control("/qvl/playlist/PLAY"), play) << "letter case is ignored";
    EXPECT_FALSE(control("/qvl/sequencer/x"));
    EXPECT_FALSE(control("/qvl/playlist/nothing"));

    // A 0 with no press before it counts as a play of its own; after a 1 it is taken as that
    // press's release.
    play->on_osc(qvl_oscmessage{"/qvl/playlist/play", {0.0f}}, wxString());
    EXPECT_EQ(page().get_current_row(), 1) << "a release alone fired row 0";
    play->on_osc(qvl_oscmessage{"/qvl/playlist/play", {1.0f}}, wxString());
    EXPECT_EQ(page().get_current_row(), 2) << "a press fired row 1";
    play->on_osc(qvl_oscmessage{"/qvl/playlist/play", {0.0f}}, wxString());
    EXPECT_EQ(page().get_current_row(), 2) << "its release fires nothing more";
    play->on_osc(qvl_oscmessage{"/qvl/playlist/play", {}}, wxString());
    EXPECT_EQ(page().get_current_row(), 3) << "no value fired row 2";
    // Moves away from row 3, so that ending on row 6 can only come from the number in the gotocue
    // message, which counts rows from 0.
    page().select_row(1, false);

    control("/qvl/playlist/gotocue")->on_osc(qvl_oscmessage{"/qvl/playlist/gotocue", {int32_t(5)}}, wxString());
    EXPECT_EQ(page().get_current_row(), 6) << "row 5 fired, and nothing after it";
}

TEST_F(playlist_transport_test, go_to_cue_selects_the_row_after_the_first_comment_that_starts_with_the_text)
{
    // Starts with a text the dialog would not offer, so that finding it empty afterwards proves
    // the dialog's own first text was read.
    wxString offered = "x";
    // Rows are named from 1, so "3" is the comment of row 2 and the row after it is 3. A text that
    // matches nothing leaves the row as it was.
    wxTEST_DIALOG(click(qvl_playlist::link_go_to_cue), wxExpectModal<wxTextEntryDialog>(offered, "3"));
    EXPECT_EQ(offered, "");
    EXPECT_EQ(page().get_current_row(), 3);
    wxTEST_DIALOG(click(qvl_playlist::link_go_to_cue), wxExpectModal<wxTextEntryDialog>(offered, "no such cue"));
    EXPECT_EQ(page().get_current_row(), 3);
}

TEST_F(playlist_transport_test, go_to_start_makes_page_0_current_and_rewinds_page_0_only)
{
    playlist->add_page();
    playlist->add_page();
    playlist->page(2).select_row(7, false);
    page().select_row(5, false);
    // Low link ids are page indices, so this clicks page 2. Each page keeps its own current row,
    // which is why page 2 still stands on row 7 after the rewind of page 0.
    click(2);
    ASSERT_EQ(playlist->get_current_page(), 2) << "a click on a page selects it";
    click(qvl_playlist::link_go_to_start);
    EXPECT_EQ(playlist->get_current_page(), 0);
    EXPECT_EQ(page().get_current_row(), 0);
    EXPECT_EQ(playlist->page(2).get_current_row(), 7);
    EXPECT_EQ(playlist->last_timecode(), "XX:XX:XX:XX");
}

// The second pause of a clip that is paused already keeps the clip's mode,
// so the pause after it brings the clip back to play.
TEST_F(playlist_transport_test, pause_go_to_next_pause_pause_plays_the_clip_again)
{
    preload_colour(0, qvl_test_colours::red);
    // Places count from 1 and preloads from 0, so place 1 is the preload filled above. The mode
    // "loop" can be told from the "stop" that a pause sets.
    trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual).clip_play_mode = "loop";
    playlist->play();
    const qvl_ptr<qvl_clip> clip = cell(0, 0).layer->get_clip();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->get_mode_name(), "loop");
    click(qvl_playlist::link_pause);
    EXPECT_EQ(clip->get_mode_name(), "stop");
    EXPECT_TRUE(playlist->is_paused());
    // Going on ends the playlist's paused state but leaves the clip stopped, so the next click is
    // a new pause of a clip that already stands.
    click(qvl_playlist::link_go_to_next);
    EXPECT_FALSE(playlist->is_paused());
    EXPECT_EQ(clip->get_mode_name(), "stop") << "going on does not resume";
    // This pause must not store "stop" as the mode to return to, or the click after it would bring
    // back "stop" instead of "loop".
    click(qvl_playlist::link_pause);
    click(qvl_playlist::link_pause);
    EXPECT_EQ(clip->get_mode_name(), "loop");
    const float position = clip->get_position();
    // 200 ms is a fifth of the medium's 1000 ms, so the loop cannot have come round to the same
    // position.
    run_frames(200);
    EXPECT_NE(clip->get_position(), position) << "it plays";
}

TEST_F(playlist_transport_test, an_inserted_row_is_named_after_the_row_above_and_comments_select_their_rows)
{
    // The arguments are the column, the row, insert (true) or remove (false), then whether a whole
    // row or a whole column is meant. The new row 3 lies below the row named "3", hence "3.1", and
    // the old row "4" moves to index 4.
    page().edit_grid(1, 3, true, true, false);
    ASSERT_EQ(page().row_count(), 21);
    EXPECT_EQ(page().row_comment_text(3), "3.1");
    EXPECT_EQ(page().row_comment_text(4), "4");
    EXPECT_EQ(cell(1, 4).get_row(), 4) << "the cells below moved down";
    const qvl_ptr<qvl_playlistrowcomment> four = page().row_comment(4);
    // Sends the click through the comment's own target and link id, so it also checks that the id
    // moved along with the row.
    four->get_link_target()->on_linked_value({static_cast<float>(four->get_link_id()), 0, qvl_mouse::release});
    EXPECT_EQ(page().get_current_row(), 4);

    // Removes the row "3.1" again, which brings "4" back to index 3.
    page().edit_grid(0, 3, false, true, false);
    EXPECT_EQ(page().row_count(), 20);
    EXPECT_EQ(page().row_comment_text(3), "4");
}

// Widths stay with their index; a column edit keeps the comment column's.
TEST_F(playlist_transport_test, column_widths_stay_by_index_and_the_comment_width_survives_column_edits)
{
    // The third number is the new width, and 0.4 is raised to the least width of 1. Column -1
    // stands for the comment column.
    page().row_comment(0)->on_resize({0, 0, 0.4f, 1});
    EXPECT_EQ(page().column_width(-1), 1) << "no narrower than 1";
    page().row_comment(0)->on_resize({0, 0, 6, 1});
    page().set_column_width(1, 5);
    // The insert at column 1 makes four columns. The width 5 stays at index 1 instead of moving on
    // with the old column, and index 3, which is new, starts at the default.
    page().edit_grid(1, 0, true, false, true);
    EXPECT_EQ(page().column_width(1), 5) << "the new column shows the width of its index";
    EXPECT_EQ(page().column_width(3), qvl_playlistcontainer::default_column_width);
    page().set_column_width(3, 7);
    EXPECT_EQ(page().column_width(-1), 6);
    EXPECT_EQ(page().column_width(3), 7);
}

// A removed cell leaves the cells that hold layers; "Clear Clip" and the
// pause then find only cells that exist.
TEST_F(playlist_transport_test, a_removed_cell_that_held_a_layer_leaves_clear_clip_and_pause_working)
{
    preload_colour(0, qvl_test_colours::red);
    trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual);
    playlist->play();
    // Without a layer in the cell the removal below would prove nothing.
    ASSERT_TRUE(cell(0, 0).layer);
    // With neither the row nor the column flag set, the edit removes this one cell.
    page().edit_grid(0, 0, false, false, false);
    run_frame();
    EXPECT_TRUE(page().get_layer_holders(0).empty());
    cell(0, 5).type = qvl_playlistitem::type_clear;
    page().select_row(5, false);
    EXPECT_NO_THROW(playlist->play());
    EXPECT_NO_THROW(click(qvl_playlist::link_pause));
    EXPECT_NO_THROW(playlist->refresh_cue_display());
}

// With undo off every snapshot is empty: undo reloads nothing but keeps the
// view that the rewind of a load would change.
TEST_F(playlist_transport_test, undo_without_snapshots_keeps_the_page_row_cell_widths_and_scrolling)
{
    // Switched off before the first edit, so that none of the edits below stores a snapshot.
    set_setting("/windows/misc/playlistgrid", "checkbox_playlist_undo", 0);
    playlist->add_page();
    click(1);
    qvl_playlistcontainer& second = playlist->page(1);
    // Two rows more than the 20 of a new page; the 22 must still be there after the undo.
    second.edit_grid(0, 0, true, true, false);
    second.edit_grid(0, 0, true, true, false);
    ASSERT_EQ(second.row_count(), 22);
    second.select_row(12, true);
    second.select_cell(2, 4);
    second.set_column_width(1, 5.5);
    const float scrolled = playlist->vertical_scrollbar().get_scaled_value();
    // The bar must stand below 1 here, so that a bar put back to 1 by the undo would fail the last
    // comparison.
    ASSERT_LT(scrolled, 1.0f);
    playlist->undo();
    EXPECT_EQ(playlist->page_count(), 2);
    EXPECT_EQ(playlist->get_current_page(), 1);
    // The reference still holds after the undo because no page was loaded anew.
    EXPECT_EQ(second.row_count(), 22) << "no snapshot to go back to";
    EXPECT_EQ(second.get_current_row(), 12);
    ASSERT_TRUE(second.get_selected_cell());
    EXPECT_EQ(second.get_selected_cell()->get_column(), 2);
    EXPECT_EQ(second.get_selected_cell()->get_row(), 4);
    EXPECT_EQ(second.column_width(1), 5.5);
    EXPECT_FLOAT_EQ(playlist->vertical_scrollbar().get_scaled_value(), scrolled);
}

TEST_F(playlist_transport_test, undo_and_redo_step_through_grid_edits)
{
    page().edit_grid(0, 0, true, false, true);
    ASSERT_EQ(page().column_count(), 4);
    page().row_comment(0)->set_text("Intro");
    // Setting the text alone tells the page nothing; this message reports the changed caption of
    // row 0 (the base id plus 0), which makes the new text an undo step of its own.
    page().on_linked_value({qvl_playlistcontainer::comment_link_base, 0, qvl_link_caption_changed});
    // Steps come back newest first: this undo takes the text and leaves the four columns, the next
    // takes the column. The two redos go forward in the opposite order.
    playlist->undo();
    EXPECT_EQ(playlist->page(0).row_comment_text(0), "1");
    EXPECT_EQ(playlist->page(0).column_count(), 4);
    playlist->undo();
    EXPECT_EQ(playlist->page(0).column_count(), 3);
    playlist->redo();
    playlist->redo();
    EXPECT_EQ(playlist->page(0).column_count(), 4);
    EXPECT_EQ(playlist->page(0).row_comment_text(0), "Intro");
}

TEST_F(playlist_transport_test, clear_playlist_takes_the_grid_of_the_settings_within_its_bounds)
{
    const struct {
        int columns;
        int rows;
        int columns_made;
        int rows_made;
    } cases[] = {{-1, 5, 3, 5}, {30, 5000, 3, 20}, {4, 0, 4, 20}, {10, 1000, 10, 1000}, {2, 7, 2, 7}};
    for (const auto& test : cases) {
        // The column numbers differ from case to case, so this one number tells which case failed.
        SCOPED_TRACE(test.columns);
        set_setting("/windows/misc/playlistgrid", "cols", test.columns);
        set_setting("/windows/misc/playlistgrid", "rows", test.rows);
        playlist->apply_grid_settings();
        EXPECT_EQ(page().column_count(), test.columns_made);
        EXPECT_EQ(page().row_count(), test.rows_made);
    }
}
