/*
 * Checks small pieces of the user interface: the dialog that replaces or creates a patch, file
 * drops on a dialog and on the main window, and the screenshot command. The dialog and drop tests
 * work on objects they create themselves, while the screenshot test runs inside the started
 * application. Modal dialogs are answered by expectations, and the drop test for the main window
 * borrows the shared loader table and empties it again.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_droptarget.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_objectgraph.h"
#include "core/qvl_filedropevent.h"
#include "core/qvl_filedroptarget.h"
#include "core/qvl_showfile.h"
#include "mixer/qvl_dialog_replacepatch.h"
#include "mixer/qvl_render.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>

#include <string>
#include <vector>

namespace {

// Answers the folder dialog with a path, or cancels it.
class expect_folder : public wxExpectModalBase<wxDirDialog> {
public:
    // The path is set even when the answer is a cancel, so a caller that ignored the answer would
    // find a usable folder and be caught.
    explicit expect_folder(const wxString& path, int answer = wxID_OK) : path_(path), answer_(answer) {}

protected:
    // Called in place of showing the dialog; the value returned is what the caller's ShowModal
    // gets.
    int OnInvoked(wxDirDialog* dialog) const override
    {
        // The toolkit's chooser reports only what the user picked; the
        // generic part holds the path the dialog answers with.
        dialog->wxDirDialogBase::SetPath(path_);
        return answer_;
    }

private:
    wxString path_;
    int answer_;
};

// Setting the selection from code sends no event in wxWidgets, so the event a user's choice would
// cause is built and sent by hand. Without it the dialog's handler would not run.
void select_mode(qvl_dialog_replacepatch& dialog, int mode)
{
    dialog.mode_choice->SetSelection(mode);
    wxCommandEvent event(wxEVT_CHOICE, dialog.mode_choice->GetId());
    event.SetInt(mode);
    event.SetEventObject(dialog.mode_choice);
    dialog.mode_choice->GetEventHandler()->ProcessEvent(event);
}

class small_dialogs_test : public qvl_gui_resources_test {};

} // namespace

TEST_F(small_dialogs_test, replace_patch_enables_the_number_only_for_replace)
{
    qvl_dialog_replacepatch dialog(nullptr, wxID_ANY, "Update Patch Or Create New One");
    // The dialog sets its own title over the one passed to the constructor.
    EXPECT_EQ(dialog.GetTitle(), "Replace Or Create New Patch?");
    EXPECT_EQ(dialog.mode_choice->GetSelection(), qvl_dialog_replacepatch::mode_new);
    EXPECT_FALSE(dialog.patch_number->IsEnabled());
    // The range comes before the value, because a spin control keeps its value within the range it
    // has at that time.
    dialog.patch_number->SetRange(0, 4);
    dialog.patch_number->SetValue(3);
    select_mode(dialog, qvl_dialog_replacepatch::mode_replace);
    EXPECT_TRUE(dialog.patch_number->IsEnabled());
    select_mode(dialog, qvl_dialog_replacepatch::mode_new);
    EXPECT_FALSE(dialog.patch_number->IsEnabled());
    EXPECT_EQ(dialog.patch_number->GetMax(), 4) << "the caller's range stays";
    EXPECT_EQ(dialog.patch_number->GetValue(), 3);
}

TEST_F(small_dialogs_test, two_queued_drops_each_deliver_their_own_names)
{
    wxDialog dialog(nullptr, wxID_ANY, "drop");
    std::vector<wxArrayString> delivered;
    dialog.Bind(QVL_EVT_FILEDROP, [&delivered](qvl_filedropevent& event) { delivered.push_back(event.names()); });
    // The dialog takes ownership with SetDropTarget, so the target is never deleted here.
    auto* target = new qvl_filedroptarget(&dialog);
    dialog.SetDropTarget(target);
    EXPECT_TRUE(target->OnDropFiles(1, 2, wxArrayString(1, "/first/a.mov")));
    EXPECT_TRUE(target->OnDropFiles(3, 4, wxArrayString(1, "/second/b.png")));
    EXPECT_TRUE(delivered.empty()) << "handled later, not inside the drop";
    // Both drops are waiting by now. Each event must carry its own names: if it read them from the
    // target, both would deliver b.png, since the target keeps just the latest drop.
    qvl_run_events(50);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0][0], "/first/a.mov");
    EXPECT_EQ(delivered[1][0], "/second/b.png");
    EXPECT_EQ(target->names()[0], "/second/b.png");

    // Without a window to notify, a drop is still accepted and its names can be read from the
    // target.
    qvl_filedroptarget alone;
    EXPECT_TRUE(alone.OnDropFiles(0, 0, wxArrayString(1, "/only/stored")));
    EXPECT_EQ(alone.names()[0], "/only/stored");
}

TEST_F(small_dialogs_test, a_drop_on_the_main_window_loads_only_files_ending_in_the_set_extension)
{
    std::vector<wxString> sets;
    // The loader writes to a local vector, so the table has to be emptied before this test
    // returns.
    showfile_loaders()[qvl_showfile::setfile] = [&sets](const wxString& path) {
        sets.push_back(path);
        return true;
    };
    wxArrayString names;
    // Two of the five names end in the extension. The others hold it in a folder name, hold it
    // before .bak, or lack it.
    for (const char* name : {"/a.qvs", "/shows.qvs/clip.mov", "/x.qvs.bak", "/b.mov", "/c.qvs"})
        names.Add(name);
    qvl_droptarget target;
    // The result is false although two sets were loaded, so it cannot serve as a sign of success.
    EXPECT_FALSE(target.OnDropFiles(10, 10, names));
    showfile_loaders().fill(showfile_loader());
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], "/a.qvs");
    EXPECT_EQ(sets[1], "/c.qvs");
}

TEST_F(small_dialogs_test, make_screenshot_asks_for_the_folder_until_one_is_chosen)
{
    // The steps run inside the started application, because the renderer and the main window exist
    // there; the final 0 is the result of the whole run.
    ASSERT_EQ(qvl_run_app([this] {
                  ASSERT_NE(graph_render, nullptr);
                  wxCommandEvent shot(wxEVT_MENU, 6035);
                  qvlFrame* frame = the_main_frame();
                  const wxString folder = wxString::FromUTF8(resources.folder());
                  wxTEST_DIALOG(frame->ProcessWindowEvent(shot), expect_folder(folder, wxID_CANCEL));
                  EXPECT_FALSE(graph_render->screenshot_requested()) << "a cancelled dialog takes none";
                  // The cancelled dialog left no folder behind, so the same command has to ask
                  // again.
                  wxTEST_DIALOG(frame->ProcessWindowEvent(shot), expect_folder(folder));
                  // The stored folder ends in a slash that the dialog's answer did not have.
                  EXPECT_EQ(graph_render->screenshot_folder(), folder + "/");
                  EXPECT_TRUE(graph_render->screenshot_requested());
                  {
                      // A hook without expectations treats any modal dialog as a failure, which
                      // proves that the command uses the stored folder.
                      wxTestingModalHook no_dialog(__FILE__, __LINE__, "folder known");
                      frame->ProcessWindowEvent(shot);
                      no_dialog.CheckUnmetExpectations();
                  }
                  // Shutting down asks for confirmation, and the answer has to be yes for the
                  // application to end and the run to return.
                  wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
