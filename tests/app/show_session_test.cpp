// A show technician's long session in the whole program, which CI runs in the
// sanitizer build as well: a clip opened and added to a layer, a patch
// played, keystone pivots dragged with the pointer, the set, the show and the
// keystone layout saved, the Media and Windows dialogs opened and cancelled,
// then Ctrl+3 and "Update Shaders From" a server whose certificate authority
// is not given, whose error box is answered with OK. The program then plays
// on, with its own log, and shuts down cleanly.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "keystone/qvl_keystone2pivot.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_https_server.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Plays one long session against the running program from inside its own process. The server, the
// pictures and the settings are laid out on disk first, since the program starts with them in
// place; the lambda handed to the runner then acts as the user. Menu items are sent as events with
// the ids below, which have to match those of the main frame's menu, while the clip, the pivots
// and Ctrl+3 get simulated pointer and key input. Each dialog is answered by an expectation set up
// around the step that opens it. The saved files are looked at only after the program has ended.
enum session_menu_item {
    session_open_movie = 6010,
    session_save_set = 6011,
    session_save_as = 6014,
    session_save_keystone = 6028,
    session_media_settings = 6026,
    session_window_settings = 6027,
};

// The event is handled before this returns, so a modal dialog that the item opens runs and closes
// inside the call. That is why a call can be wrapped whole in wxTEST_DIALOG.
void session_choose(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(the_main_frame()->GetMenuBar());
    the_main_frame()->ProcessWindowEvent(event);
}

// The tab is searched for by kind, so its position does not matter. With no tab of that kind the
// current one stays, and no failure is reported here. A failed ASSERT leaves only this helper, not
// the test.
void session_show_tab(int kind)
{
    qvl_editor& editor = *qvl_editor::instance();
    for (int i = 0; i < editor.tab_count(); ++i) {
        if (editor.tab_kind(i) == kind)
            editor.show_tab(i);
    }
    ASSERT_TRUE(qvl_run_frames(2));
}

// Drags the pivot of the first surface in by the offset.
void session_drag_pivot(int index, const wxPoint& offset)
{
    // The start is the pivot's place on the screen at this moment, so the offset is in screen
    // pixels: {-60, 40} drags it 60 to the left and 40 down.
    const qvl_ptr<qvl_keystone2pivot> pivot = qvl_editor::instance()->keystone().elements().at(0)->pivot(index);
    const wxPoint from = qvl_screen_point_of(*pivot);
    qvl_pointer_drag(from, from + offset);
}

} // namespace

TEST(show_session, pointer_a_session_that_ends_at_a_certificate_error_plays_on_and_shuts_down)
{
    qvl_https_server server;
    ASSERT_EQ(server.problem(), "");
    // The stream is a temporary, closed at the end of the statement, so the list is complete on
    // disk before the program starts.
    std::ofstream(server.root() + "fxpack.txt") << "some.fxpack\n";
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write("media/clip.png", two_colour_png(64, 32, {200, 100, 40, 255}, {40, 100, 200, 255}));
    resources.write_settings("config.xml", qvl_settings_document("<windows><out posX=\"1250\" posY=\"700\"/></windows>"
                                                                 "<shaders server=\"" + server.host() + "\"/>"));
    const std::string data = resources.data_folder();
    const wxString picture = wxString::FromUTF8(resources.folder() + "/media/clip.png");
    const wxString server_name = wxString::FromUTF8(server.host());
    // A failed ASSERT in the lambda leaves only the lambda: the remaining steps, the shutdown
    // among them, are skipped, yet the file checks at the end still run.
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  qvl_editor& editor = *qvl_editor::instance();
                  ASSERT_TRUE(qvl_run_frames(2));

                  wxTEST_DIALOG(session_choose(session_open_movie), qvl_expect_file_dialog(picture));
                  // back() on an empty list is undefined, so this has to stop the steps first.
                  ASSERT_FALSE(editor.clips_in_use().empty());
                  const qvl_ptr<qvl_clip> clip = editor.clips_in_use().back();
                  ASSERT_TRUE(qvl_run_frames(2));
                  qvl_pointer_click(qvl_screen_point_of(*clip->get_control(qvl_clip::link_add)));
                  EXPECT_TRUE(qvl_run_events_until([&] { return clip->layer_count() > 0; }))
                      << "Add put the clip on a layer";

                  qvl_set::instance()->play_next();
                  ASSERT_TRUE(qvl_run_frames(10));

                  session_show_tab(qvl_editor::tab_keystone);
                  session_drag_pivot(3, {-60, 40});
                  session_drag_pivot(0, {50, -30});

                  // No expectation surrounds this item, unlike the two saves after it, which ask
                  // for a file name.
                  session_choose(session_save_set);
                  wxTEST_DIALOG(session_choose(session_save_as), qvl_expect_file_dialog(wxString::FromUTF8(data + "/session.qvl")));
                  wxTEST_DIALOG(session_choose(session_save_keystone),
                                qvl_expect_file_dialog(wxString::FromUTF8(data + "/session.qvlkeystone2")));
                  for (const int item : {session_media_settings, session_window_settings})
                      wxTEST_DIALOG(session_choose(item), qvl_expect_dialog<wxDialog>([](wxDialog*) { return wxID_CANCEL; }));

                  // Ctrl+3 with the keyboard over the main canvas.
                  bool updated = false;
                  // Expectations are met in the order given: the shaders dialog first, then the
                  // message box that the update brings up.
                  wxTEST_DIALOG(
                      {
                          wxUIActionSimulator hand;
                          hand.MouseMove(the_main_frame()->GetScreenRect().GetPosition() + wxPoint(200, 200));
                          hand.Char('3', wxMOD_CONTROL);
                          EXPECT_TRUE(qvl_run_events_until([&] { return updated; }));
                      },
                      qvl_expect_dialog<qvl_dialog_shaders>([&](qvl_dialog_shaders* dialog) {
                          dialog->server_box->SetValue(server_name);
                          wxCommandEvent click(wxEVT_BUTTON, qvl_dialog_shaders::id_update);
                          click.SetEventObject(dialog->update_button);
                          dialog->GetEventHandler()->ProcessEvent(click);
                          // Set only after the click's handler has returned, so the loop waiting
                          // on it cannot end while the update is still running.
                          updated = true;
                          return wxID_OK;
                      }),
                      wxExpectModal<wxMessageDialog>(wxID_OK));

                  // The show plays on.
                  EXPECT_TRUE(qvl_run_frames(50));
                  EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture));
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/session.qvl"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/session.qvlkeystone2"));
    // Looks for the set's element name only, not for what the session changed.
    EXPECT_NE(qvl_read_file(data + "/demo.qvs").find("QuorvelleSet_V2_0"), std::string::npos);
}
