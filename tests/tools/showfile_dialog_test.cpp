/*
 * Checks that the showfile dialog ties each file button to its own text field. A table pairs
 * button ids with pointers to the dialog's text members, so both tests walk the same rows. One
 * test looks at a fresh dialog; the other sends each button's event and answers the file dialog
 * that opens, first with a cancel and then with a file.
 */
#include "dialogs/tools/qvl_dialogshowfile.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_expect_file_dialog.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>

namespace {

using field = wxTextCtrl* qvl_dialogshowfile::*;

struct row_case {
    int button;
    field text;
};

const row_case rows[] = {
    {6999, &qvl_dialogshowfile::text_setfile},      {7001, &qvl_dialogshowfile::text_preloadfile},
    {7003, &qvl_dialogshowfile::text_playlistfile}, {7005, &qvl_dialogshowfile::text_keystonefile},
    {7007, &qvl_dialogshowfile::text_midifile},     {7009, &qvl_dialogshowfile::text_dmxfile},
    {7011, &qvl_dialogshowfile::text_keyboardfile},
};

void press(qvl_dialogshowfile& dialog, int button)
{
    wxCommandEvent event(wxEVT_BUTTON, button);
    // ProcessEvent runs the handler before it returns, including a file dialog opened in it, so
    // the call has to stand inside wxTEST_DIALOG for the expectation to answer that dialog.
    event.SetEventObject(dialog.FindWindow(button));
    dialog.GetEventHandler()->ProcessEvent(event);
}

class showfile_dialog_test : public qvl_gui_resources_test {};

} // namespace

TEST_F(showfile_dialog_test, its_own_title_and_wide_fields)
{
    // The title passed here differs from the expected one, which shows that the dialog sets its
    // own.
    qvl_dialogshowfile dialog(nullptr, wxID_ANY, "Assemble a Showfile");
    EXPECT_EQ(dialog.GetTitle(), "Showfile Dialog");
    for (const row_case& row : rows) {
        EXPECT_GE((dialog.*row.text)->GetSize().x, 400);
        EXPECT_EQ((dialog.*row.text)->GetValue(), "");
    }
}

TEST_F(showfile_dialog_test, each_chooser_fills_only_its_own_field_and_a_cancel_keeps_it)
{
    resources.write("chosen.file", "x");
    const wxString chosen = wxString::FromUTF8(resources.folder() + "/chosen.file");
    for (const row_case& row : rows) {
        qvl_dialogshowfile dialog(nullptr, wxID_ANY, "");
        // With the same text in all fields, a choice that lands in a wrong field shows up there.
        for (const row_case& other : rows)
            (dialog.*other.text)->SetValue("typed by hand");
        wxTEST_DIALOG(press(dialog, row.button), qvl_expect_file_dialog(chosen, wxID_CANCEL));
        EXPECT_EQ((dialog.*row.text)->GetValue(), "typed by hand") << row.button;
        wxTEST_DIALOG(press(dialog, row.button), qvl_expect_file_dialog(chosen));
        for (const row_case& other : rows)
            EXPECT_EQ((dialog.*other.text)->GetValue(), other.button == row.button ? chosen : "typed by hand")
                << "button " << row.button << ", field of " << other.button;
    }
}
