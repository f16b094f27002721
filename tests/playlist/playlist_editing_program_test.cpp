// Editing the playlist in the whole program: the "Insert Playlist" and
// "Playlist wizard.." menu commands of the main window, and cells dragged
// with the real X pointer on the playlist tab.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "mixer/qvl_editor.h"
#include "playlist/qvl_dialog_insertplaylist.h"
#include "playlist/qvl_dialog_preload2playlist.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/playlist/qvl_dialog_answer.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "video/qvl_linksunten.h"

#include <gtest/gtest.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the running program through its main window and checks the outcome twice over, in the
// cells' fields and in images of the canvas. Three of the four tests hand a script to
// run_on_playlist_tab, which starts the program, shows the playlist tab and shuts the program down
// again; the hover test does this itself under a runner that lets no box open. Cells are looked up
// on page 0 of the editor's one playlist, so a script sees what the program did to it. Frames have
// to run between a change and the next image or pointer action, because both depend on what is on
// the screen.
const int menu_insert_playlist = 6044;
const int menu_playlist_wizard = 6046;

// The cast to a reference throws std::bad_cast if the editor holds another kind of playlist, so a
// script stops there and does not go on with a wrong object.
qvl_playlist& editing_playlist()
{
    return dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
}

// The reference points into the page itself. After a command that may rebuild the page, look the
// cell up again, as the wizard checks do, and do not keep an older reference.
qvl_playlistitem& editing_cell(int column, int row)
{
    return *editing_playlist().page(0).cell_at(column, row);
}

// Runs the script in the program with the playlist tab shown; the script
// gets the resources folder.
void run_on_playlist_tab(const std::function<void(const std::string&)>& script)
{
    // Declared outside the run, so the folder and its settings outlive the program that uses them.
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const std::string folder = resources.folder();
    EXPECT_EQ(qvl_run_app([&] {
                  qvl_editor& editor = *qvl_editor::instance();
                  // The tab is found by its kind, so the order of the tabs may change without
                  // breaking the scripts.
                  for (int i = 0; i < editor.tab_count(); ++i) {
                      if (editor.tab_kind(i) == qvl_editor::tab_playlist)
                          editor.show_tab(i);
                  }
                  // A failed ASSERT leaves only the lambda it stands in. Here that skips the
                  // script and the shutdown; one inside the script ends just the script, and the
                  // shutdown below still runs.
                  ASSERT_TRUE(qvl_run_frames(2));
                  script(folder);
                  // Shutting down asks in a modal box. The expected answer is Yes, and
                  // wxTEST_DIALOG also fails the test if the box does not come.
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// ProcessEvent runs the handler before it returns, modal dialogs included. The wxTEST_DIALOG
// around a call relies on that: its expected dialogs must open while the call is still running.
void choose_menu_item(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    the_app()->main_frame()->GetEventHandler()->ProcessEvent(event);
}

// How many pixels of the cell's box differ between the two images.
int changed_pixels(const qvl_window_image& before, const qvl_window_image& after, const qvl_playlistitem& cell)
{
    // Both images must have the same size, since the height of the later one serves for both.
    const qvl_floatrect box = cell.get_screen_rect();
    const int height = after.height();
    int changed = 0;
    // The outermost pixels of the box are left out. The box counts y from the bottom and the image
    // counts rows from the top, hence height - y: for y1 = 10, y2 = 20 and a height of 600, rows
    // 589 down to 581 are compared. A y of 0 would give row 600, one past the last.
    for (int y = static_cast<int>(box.y1) + 1; y < static_cast<int>(box.y2); ++y) {
        for (int x = static_cast<int>(box.x1) + 1; x < static_cast<int>(box.x2); ++x)
            changed += before.at(x, height - y) != after.at(x, height - y);
    }
    return changed;
}

} // namespace

TEST(playlist_editing_program, own_display_insert_and_wizard_menu_commands_fill_the_shown_page)
{
    run_on_playlist_tab([](const std::string& folder) {
        const std::string file = folder + "/cue.qvlplaylist";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the program opens it.
        std::ofstream(file) << "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\">"
                               "<QuorvellePlaylistContainerVersion2><PlaylistContainerCol>"
                               "<PlaylistItem Type=\"5\" Comment=\"WWWWWWWW\"/></PlaylistContainerCol>"
                               "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>";
        qvlGLCanvas* canvas = the_main_canvas();
        const qvl_window_image before(canvas);
        // The command opens two dialogs in this order: the file chooser, then the insert dialog,
        // which is accepted with the place it offers.
        wxTEST_DIALOG(choose_menu_item(menu_insert_playlist), qvl_expect_file_dialog(wxString::FromUTF8(file)),
                      qvl_dialog_answer<qvl_dialog_insertplaylist>([](qvl_dialog_insertplaylist&) { return wxID_OK; }));
        EXPECT_EQ(editing_cell(0, 0).get_text(), "WWWWWWWW");
        EXPECT_TRUE(editing_playlist().is_untitled()) << "the inserted file is not the playlist's file";
        ASSERT_TRUE(qvl_run_frames(2));
        // Taken only after two more frames; an earlier image could still show the page without the
        // caption.
        const qvl_window_image after(canvas);
        ASSERT_FALSE(before.empty() || after.empty());
        EXPECT_GT(changed_pixels(before, after, editing_cell(0, 0)), 20) << "the cell shows its caption";
        // The neighbour must not change by a single pixel, so the caption stays inside its own
        // cell.
        EXPECT_EQ(changed_pixels(before, after, editing_cell(1, 0)), 0);

        wxTEST_DIALOG(choose_menu_item(menu_playlist_wizard),
                      qvl_dialog_answer<qvl_dialog_preload2playlist>([](qvl_dialog_preload2playlist& wizard) {
                          wizard.wizard_type_box->SetSelection(qvl_dialog_preload2playlist::text_mode);
                          // Each line fills one row of the chosen column. The spin control counts
                          // columns from 1 and cell_at from 0, so the third line, "drei", lands in
                          // cell (1, 2).
                          wizard.text->SetValue("eins\nzwei\ndrei");
                          wizard.column_spin->SetValue(2);
                          return wxID_OK;
                      }));
        EXPECT_EQ(editing_cell(1, 2).preload_title_text_string, "drei");
        EXPECT_EQ(editing_cell(1, 2).type, qvl_playlistitem::type_trigger);
        EXPECT_EQ(editing_cell(0, 0).get_text(), "") << "Clear Playlist rebuilt the page";
        ASSERT_TRUE(qvl_run_frames(2));
        const qvl_window_image cleared(canvas);
        EXPECT_GT(changed_pixels(after, cleared, editing_cell(0, 0)), 20) << "the caption is gone";
    });
}

TEST(playlist_editing_program, pointer_drags_move_copy_and_clear_cells_and_an_edge_sets_the_width)
{
    run_on_playlist_tab([](const std::string&) {
        qvl_playlist& playlist = editing_playlist();
        // These references are used across all the drags, which works only because a drag changes
        // cells in place; the check of the selected cell compares addresses.
        qvl_playlistitem& source = editing_cell(0, 0);
        qvl_playlistitem& target = editing_cell(1, 0);
        qvl_playlistitem& copy = editing_cell(2, 0);
        source.type = qvl_playlistitem::type_dmx;
        source.dmx_channel = 17;
        source.midi_value = 64;
        source.preload_index_string = "2-2";
        // A value of its own in the target shows that the drop overwrites this field too, even
        // when the source holds no preload.
        target.preload_index = 5;
        ASSERT_TRUE(qvl_run_frames(2));

        qvl_pointer_drag(qvl_screen_point_of(source), qvl_screen_point_of(target));
        EXPECT_EQ(target.type, qvl_playlistitem::type_dmx);
        EXPECT_EQ(target.preload_index, qvl_playlistitem::no_preload) << "the target takes the source's none";
        EXPECT_EQ(source.type, qvl_playlistitem::type_none) << "a move clears the source";
        // Clearing resets the type but leaves these fields as they were, so the source still holds
        // 17, 64 and "2-2".
        EXPECT_EQ(source.dmx_channel, 17);
        EXPECT_EQ(source.midi_value, 64);
        EXPECT_EQ(source.preload_index_string, "2-2");
        EXPECT_EQ(playlist.page(0).get_selected_cell().get(), &target);

        // Shift has to be down for the whole drag and released before the next one, which would
        // otherwise run as a Shift drag as well.
        qvl_hold_shift(true);
        qvl_pointer_drag(qvl_screen_point_of(target), qvl_screen_point_of(copy));
        qvl_hold_shift(false);
        EXPECT_EQ(copy.type, qvl_playlistitem::type_dmx);
        EXPECT_EQ(target.type, qvl_playlistitem::type_dmx) << "Shift copies";

        // Read after the copy, so only the drop on the panel is measured.
        const size_t steps = playlist.history_size();
        qvl_pointer_drag(qvl_screen_point_of(copy), qvl_screen_point_of(*qvl_linksunten::instance(), 0.5f, 0.1f));
        EXPECT_EQ(copy.type, qvl_playlistitem::type_none) << "a drop on the beat panel clears";
        EXPECT_EQ(playlist.history_size(), steps) << "without an undo step";

        qvl_playlistitem& edged = editing_cell(1, 1);
        // The press lies close to the right edge of column 1, and the release lies in column 0,
        // left of where column 1 begins. The width that asks for would be below zero, so it stops
        // at the narrowest, 1.
        qvl_pointer_drag(qvl_screen_point_of(edged, 0.985f, 0.5f), qvl_screen_point_of(editing_cell(0, 1)));
        EXPECT_EQ(playlist.page(0).column_width(1), 1);
    });
}

// A cell whose text is far too long for the hint line (a million
// characters): hovering it puts the text there, which cannot be drawn whole.
// With the program's own log, that goes into the log window, never into a
// box, and the show plays on.
TEST(playlist_editing_program, pointer_hovering_a_cell_too_long_to_draw_opens_no_box_and_the_show_plays_on)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const int result = qvl_run_app_opening_no_box([] {
        qvl_editor& editor = *qvl_editor::instance();
        for (int i = 0; i < editor.tab_count(); ++i) {
            if (editor.tab_kind(i) == qvl_editor::tab_playlist)
                editor.show_tab(i);
        }
        qvl_playlistitem& cell = editing_cell(0, 0);
        cell.set_text(wxString(size_t(1) << 20, 'W'));
        ASSERT_TRUE(qvl_run_frames(2));
        // Only a move, no press: the hover alone must bring the text to the hint line.
        wxUIActionSimulator().MouseMove(qvl_screen_point_of(cell));
        // The report comes some events after the move, so the log is polled until it holds the
        // text.
        EXPECT_TRUE(qvl_run_events_until(
            [] { return qvl_log_window_text().find("too large to draw") != std::string::npos; }))
            << "the hint line's text is reported in the log window";
        EXPECT_TRUE(qvl_run_frames(2));
        EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the show plays on";
        EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

TEST(playlist_editing_program, pointer_right_click_selects_the_cell_and_a_key_chooses_from_its_menu)
{
    run_on_playlist_tab([](const std::string&) {
        qvl_playlistitem& clicked = editing_cell(1, 2);
        qvlFrame* frame = the_app()->main_frame();
        // Once the menu is up, the keyboard picks its first item.
        bool menu_opened = false;
        // Bound before the right press, so the handler is in place when the menu opens.
        frame->Bind(wxEVT_MENU_OPEN, [&menu_opened, frame](wxMenuEvent& event) {
            event.Skip();
            // A further open event must not queue the keys a second time.
            if (menu_opened)
                return;
            menu_opened = true;
            // The keys wait until the event loop runs again. Sent from inside the handler, they
            // would come before the menu is up to take them.
            frame->CallAfter([] {
                wxUIActionSimulator keys;
                // Down highlights the first item and Return chooses it.
                keys.Char(WXK_DOWN);
                keys.Char(WXK_RETURN);
            });
        });
        wxUIActionSimulator pointer;
        pointer.MouseMove(qvl_screen_point_of(clicked));
        qvl_run_events(60);
        pointer.MouseDown(wxMOUSE_BTN_RIGHT);
        // Checked while the button is still down, so it is the press that selects and not the
        // release.
        ASSERT_TRUE(qvl_run_events_until([&] { return editing_playlist().page(0).get_selected_cell().get() == &clicked; }))
            << "the right press selects the cell";
        pointer.MouseUp(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(qvl_run_events_until([&] { return clicked.type == qvl_playlistitem::type_trigger; }))
            << "the first item of the menu is the trigger";
        EXPECT_TRUE(menu_opened);
        EXPECT_EQ(editing_cell(0, 2).type, qvl_playlistitem::type_none) << "only the clicked cell";
    });
}
