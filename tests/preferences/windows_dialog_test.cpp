// The windows settings dialog: its window and pages, the enable rules of its
// fields, the main and output windows it moves at once, and the dome
// wizard's restart advice.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/tools/qvl_example_addresses.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_user_input.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/wizard.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using windows_dialog_test = qvl_gui_resources_test;

TEST_F(windows_dialog_test, is_titled_windows_startup_misc_with_eleven_pages_the_hardware_pages_disabled)
{
    qvl_dialogwindows dialog(nullptr, wxID_ANY, "Output Windows");
    EXPECT_EQ(dialog.GetTitle(), "Windows Startup Misc");
    // This is the size of the whole dialog, frame included, and not of its client area.
    EXPECT_EQ(dialog.GetSize(), wxSize(1000, 624));
    const std::vector<std::string> pages = {"Window UI",       "Window Output", "Misc",  "Vortelix Setup",
                                            "SDI Output",      "domeprojection", "Startup Actions", "Layers",
                                            "Set",             "Track",         "Preload/Playlist"};
    // The page count is asserted first because the loop and the GetPage calls below index pages
    // that must exist.
    ASSERT_EQ(dialog.notebook->GetPageCount(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(dialog.notebook->GetPageText(i).utf8_string(), pages[i]);
    // Page numbers count from 0, so 3 is "Vortelix Setup" and 4 is "SDI Output". The next test
    // selects the pages by the same two numbers, so moving a page means changing both tests.
    EXPECT_EQ(dialog.notebook->GetPage(3), dialog.panel_vortelix);
    EXPECT_EQ(dialog.notebook->GetPage(4), dialog.panel_sdi);
    EXPECT_FALSE(dialog.checkbox_sdi_enable->IsEnabled());
    EXPECT_TRUE(dialog.panel_layers->IsEnabled());

    EXPECT_EQ(dialog.combo_wheel_target->GetStrings(), qvl_example_addresses());
    // The fixed count keeps the comparison above from passing when the shared list itself loses
    // entries, since both sides would then shrink together.
    EXPECT_EQ(dialog.combo_wheel_target->GetCount(), 90u);
    // The fields take the ranges of their settings.
    const std::pair<wxSpinCtrl*, const qvl_int_setting*> ranged[] = {
        {dialog.spin_out_size_x, &qvl_ranges::output_width},    {dialog.spin_out_size_y, &qvl_ranges::output_height},
        {dialog.spin_main_size_x, &qvl_ranges::main_width},     {dialog.spin_out_rendersize_y, &qvl_ranges::render_height},
        {dialog.spin_out_pos_x, &qvl_ranges::output_x},         {dialog.spin_track_count, &qvl_ranges::track_count},
        {dialog.spin_playlist_rows, &qvl_ranges::playlist_rows}};
    // Each limit is read from the setting and not written out here, so a changed range needs no
    // change in this test as long as the field follows it. The key in the message tells which
    // field failed.
    for (const auto& [field, setting] : ranged) {
        EXPECT_EQ(field->GetMin(), setting->least) << setting->key;
        EXPECT_EQ(field->GetMax(), setting->most) << setting->key;
    }
    // From here on the state is that of a dialog just constructed, before an opener has put the
    // stored values into its fields.
    EXPECT_TRUE(dialog.radio_main_remember->GetValue());
    EXPECT_TRUE(dialog.checkbox_out_open->GetValue());
    EXPECT_EQ(dialog.radio_start_set->GetSelection(), qvl_dialogwindows::start_last_set);
    EXPECT_FALSE(dialog.restart_needed);

    // Without an output window "do!" does nothing.
    qvl_click_button(dialog.button_out_apply);
}

// The hardware pages are there with every control as the hardware's setup
// had it, all disabled, and one line, readable and whole, that says why.
TEST_F(windows_dialog_test, the_hardware_pages_show_their_controls_disabled_under_a_whole_line_saying_why)
{
    qvl_dialogwindows dialog(nullptr, wxID_ANY, wxEmptyString);
    // The order of this table matters: the label check further down counts on the seven buttons
    // standing right after the two spin fields.
    const std::vector<std::pair<wxWindow*, int>> controls = {
        {dialog.spin_vortelix_rendersize_x, 7035}, {dialog.spin_vortelix_rendersize_y, 7037},
        {dialog.button_vortelix_update_preview, 7039}, {dialog.button_vortelix_1h_xga, 7041},
        {dialog.button_vortelix_2h_xga, 7043}, {dialog.button_vortelix_3h_xga, 7045},
        {dialog.button_vortelix_wizard, 7047}, {dialog.button_vortelix_load, 7049},
        {dialog.button_vortelix_save, 7051}, {dialog.grid_vortelix, wxID_ANY}};
    for (const auto& [control, id] : controls) {
        EXPECT_EQ(control->GetParent(), dialog.panel_vortelix);
        // In the table wxID_ANY means that no fixed id is expected, so for the grid only the
        // parent is checked.
        if (id != wxID_ANY) {
            EXPECT_EQ(control->GetId(), id);
        }
    }
    const std::vector<std::string> buttons = {"Update Preview", "1H XGA", "2H XGA", "3H XGA", "Wizard ..", "Load", "Save"};
    // The offset of 2 skips the spin fields: "Update Preview" (i = 0) is compared with controls[2]
    // and "Save" (i = 6) with controls[8]. The grid at controls[9] has no label to compare.
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(controls[i + 2].first->GetLabel().utf8_string(), buttons[i]);
    EXPECT_EQ(dialog.button_sdi_reopen->GetId(), 7053);
    EXPECT_EQ(dialog.button_sdi_state->GetId(), 7055);

    struct hardware_page {
        size_t index;
        wxPanel* panel;
        wxStaticText* note;
        const char* says;
        // The number of children the page has besides its note. A control added to a page or taken
        // from it has to be counted here too.
        size_t controls;
    };
    const hardware_page pages[] = {
        {3, dialog.panel_vortelix, dialog.label_vortelix_note,
         "This system does not drive Vortelix output hardware: these settings have no effect.", 11},
        {4, dialog.panel_sdi, dialog.label_sdi_note,
         "This system does not drive SDI output hardware: these settings have no effect.", 8},
    };
    // IsShownOnScreen is true only when every window above is shown as well, so the wait in the
    // loop could not succeed on a hidden dialog.
    dialog.Show();
    for (const hardware_page& hardware : pages) {
        SCOPED_TRACE(hardware.says);
        // In wxWidgets a child of a disabled window counts as disabled itself. The page therefore
        // has to stay enabled and its controls be disabled one by one, or the note would go grey
        // with them.
        EXPECT_TRUE(hardware.panel->IsEnabled()) << "the page itself, so that its note is not greyed";
        EXPECT_TRUE(hardware.note->IsEnabled()) << "drawn in the text colour, not greyed";
        EXPECT_EQ(hardware.note->GetLabel(), hardware.says);
        const wxWindowList& children = hardware.panel->GetChildren();
        // One more than the controls, for the note itself: 12 children on the first page and 9 on
        // the second.
        EXPECT_EQ(children.size(), hardware.controls + 1);
        for (wxWindow* child : children) {
            if (child != hardware.note) {
                EXPECT_FALSE(child->IsEnabled()) << child->GetLabel();
            }
        }
        // A notebook shows only its selected page, so each page is brought to the front before its
        // controls are measured.
        dialog.notebook->SetSelection(hardware.index);
        // Positions and sizes mean nothing until the page has been laid out, so a wait that fails
        // ends the test here instead of letting the geometry checks run on unset rectangles.
        ASSERT_TRUE(qvl_run_events_until(
            [&] { return hardware.panel->IsShownOnScreen() && hardware.note->GetSize().x > 0; }));
        // GetRect gives a child's place relative to its parent's client area, so the page's own
        // rectangle starts at (0, 0).
        const wxRect page(wxPoint(0, 0), hardware.panel->GetClientSize());
        for (wxWindow* child : children) {
            const wxRect shown = child->GetRect();
            EXPECT_TRUE(page.Contains(shown)) << child->GetLabel() << " lies on the page";
            // The best size is what a control needs for its contents, so anything narrower or
            // lower would cut off its text.
            EXPECT_GE(shown.width, child->GetBestSize().x) << child->GetLabel() << " is shown whole";
            EXPECT_GE(shown.height, child->GetBestSize().y) << child->GetLabel() << " is shown whole";
            // Each pair is compared from both sides. Controls that merely touch pass, since
            // adjoining rectangles have no pixel in common.
            for (wxWindow* other : children) {
                if (other != child) {
                    EXPECT_FALSE(shown.Intersects(other->GetRect())) << child->GetLabel() << " / " << other->GetLabel();
                }
            }
        }
    }
}

// The fields that depend on a choice are enabled exactly while it holds;
// "Lock" does not depend on the main window's mode.
TEST_F(windows_dialog_test, fields_are_enabled_by_the_choices_they_depend_on)
{
    using d_t = qvl_dialogwindows;
    // One row of the table: act brings a new dialog into a state, fields picks the controls to
    // look at, and enabled is what all of them must then report. The fields come from a function
    // because every row gets its own dialog, which does not exist yet when the table is built.
    struct rule {
        const char* what;
        std::function<void(d_t&)> act;
        std::function<std::vector<wxWindow*>(d_t&)> fields;
        bool enabled;
    };
    const auto main_fields = [](d_t& d) {
        return std::vector<wxWindow*>{d.spin_main_pos_x, d.spin_main_pos_y, d.spin_main_size_x, d.spin_main_size_y};
    };
    const auto render_fields = [](d_t& d) {
        return std::vector<wxWindow*>{d.spin_out_rendersize_x, d.spin_out_rendersize_y};
    };
    const auto set_fields = [](d_t& d) { return std::vector<wxWindow*>{d.text_start_set, d.button_start_set}; };
    // The "remember" row runs this first. A new dialog already has radio_main_remember selected,
    // so choosing it alone would not show that the fields are switched off again after having been
    // on.
    const auto specify = [](d_t& d) { qvl_choose_radio_button(d.radio_main_specify); };
    const rule rules[] = {
        {"specify", specify, main_fields, true},
        {"remember", [specify](d_t& d) { specify(d); qvl_choose_radio_button(d.radio_main_remember); },
         main_fields, false},
        {"lock, remember", [](d_t& d) { qvl_choose_radio_button(d.radio_main_remember); },
         [](d_t& d) { return std::vector<wxWindow*>{d.checkbox_main_lock}; }, true},
        {"different size", [](d_t& d) { qvl_click_check(d.checkbox_out_rendersize, true); }, render_fields, true},
        {"same size", [](d_t& d) { qvl_click_check(d.checkbox_out_rendersize, false); }, render_fields, false},
        {"nothing", [](d_t& d) { qvl_choose_radio(d.radio_start_set, d_t::start_nothing); }, set_fields, false},
        {"last set", [](d_t& d) { qvl_choose_radio(d.radio_start_set, d_t::start_last_set); }, set_fields, false},
        {"specific set", [](d_t& d) { qvl_choose_radio(d.radio_start_set, d_t::start_specific_set); }, set_fields,
         true},
    };
    // A new dialog for every row keeps the rows independent of each other's clicks and of their
    // order.
    for (const rule& r : rules) {
        qvl_dialogwindows dialog(nullptr, wxID_ANY, wxEmptyString);
        r.act(dialog);
        for (wxWindow* field : r.fields(dialog))
            EXPECT_EQ(field->IsEnabled(), r.enabled) << r.what << ": " << field->GetName();
    }
}

// Keeps the text of the program's message box and answers OK.
class expect_message_text : public wxExpectModalBase<qvl_messagebox, expect_message_text> {
public:
    // Only a reference is kept, so the string must outlive the expectation. It is filled while the
    // box is being answered.
    explicit expect_message_text(wxString& text) : text_(text) {}

protected:
    // The base class declares this method const. Writing to text_ is still allowed, because the
    // constness covers the reference and not the string it refers to.
    int OnInvoked(qvl_messagebox* box) const override
    {
        // Only direct children are searched, and if the box had several static texts the last one
        // would be kept.
        for (wxWindow* child : box->GetChildren()) {
            if (auto* label = wxDynamicCast(child, wxStaticText))
                text_ = label->GetLabelText();
        }
        // The value returned here becomes the result of the box's ShowModal, so the box closes
        // without any input.
        return wxID_YES;
    }

private:
    wxString& text_;
};

// The advice to restart follows a cancelled wizard exactly while the
// correction is activated.
TEST_F(windows_dialog_test, a_cancelled_dome_wizard_advises_a_restart_only_with_the_correction_on)
{
    qvl_dialogwindows off(nullptr, wxID_ANY, wxEmptyString);
    // wxTEST_DIALOG fails on a modal dialog that is not in its list. Naming the wizard alone
    // therefore also proves that no advice follows it.
    wxTEST_DIALOG(qvl_click_button(off.button_dome_wizard), wxExpectDismissableModal<wxWizard>(wxID_CANCEL));

    qvl_dialogwindows on(nullptr, wxID_ANY, wxEmptyString);
    qvl_click_check(on.checkbox_dome_activate, true);
    wxString advice;
    // Expectations are used up in the order given, so the wizard has to come first and the advice
    // after it. A missing message box fails the test as well.
    wxTEST_DIALOG(qvl_click_button(on.button_dome_wizard), wxExpectDismissableModal<wxWizard>(wxID_CANCEL),
                  expect_message_text(advice));
    EXPECT_EQ(advice, "Please restart to activate correction.\nSet Render Size to full Warpmap Size.");
}

// Fills the main window's fields as the opener does: its place and client
// size, "Specify Size and Position" selected.
void fill_main_fields(qvl_dialogwindows& dialog, const wxWindow* main)
{
    // SetValue on these controls sends no events, so filling the fields does not move the main
    // window.
    dialog.radio_main_specify->SetValue(true);
    dialog.spin_main_pos_x->SetValue(main->GetPosition().x);
    dialog.spin_main_pos_y->SetValue(main->GetPosition().y);
    dialog.spin_main_size_x->SetValue(main->GetClientSize().x);
    dialog.spin_main_size_y->SetValue(main->GetClientSize().y);
    wxCommandEvent none;
    // Selecting the radio button from code sends no event either, so its handler is called by hand
    // with an empty event to bring the dialog in line with the new choice.
    dialog.on_main_geometry_mode(none);
}

// One step on X moves the main window while the dialog is open; Cancel
// leaves it there and stores nothing.
TEST(windows_dialog, a_step_of_the_main_window_x_moves_it_at_once_and_cancel_keeps_it)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    // The lambda runs inside the started program. A failed ASSERT leaves only the lambda, and the
    // result of the run is compared with 0 at the end.
    ASSERT_EQ(qvl_run_app([] {
                  wxWindow* main = the_main_window();
                  ASSERT_NE(main, nullptr);
                  const wxPoint before = main->GetPosition();
                  const wxSize client = main->GetClientSize();
                  wxString stored_before;
                  {
                      qvl_use<qvl_settings> settings;
                      // The default "none" stands for a key that is not there, so the comparison
                      // at the end also notices a posX that was written for the first time.
                      stored_before = settings->get_string("/windows/main/", "posX", "none");
                  }
                  qvl_dialogwindows dialog(main, wxID_ANY, wxEmptyString);
                  const std::vector<wxString>& modes = qvl_trackmanager::instance()->blend_names();
                  // Two empty lists would be equal, so the comparison below proves something only
                  // if the program has modes at all.
                  ASSERT_FALSE(modes.empty());
                  EXPECT_EQ(dialog.choice_layer_blit_mode->GetStrings(), wxArrayString(modes.size(), modes.data()))
                      << "the program's layer modes";
                  // Y and both sizes must hold the window's present values before X is stepped, as
                  // the checks after Cancel expect X alone to have changed.
                  fill_main_fields(dialog, main);
                  bool moved = false;
                  // ShowModal blocks until the dialog is closed, so the input is queued beforehand
                  // and runs from the dialog's own event loop. The click on Cancel must come last,
                  // since it is what lets ShowModal return.
                  dialog.CallAfter([&] {
                      qvl_enter_spin(dialog.spin_main_pos_x, before.x + 1);
                      // The result is only recorded here and checked after the dialog has closed,
                      // so that Cancel is clicked even when the window did not move.
                      moved = qvl_run_events_until([&] { return main->GetPosition().x == before.x + 1; });
                      qvl_click_button(dialog.button_cancel);
                  });
                  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
                  EXPECT_TRUE(moved) << "while the dialog was open";
                  // Events still waiting get a chance to run, so that a late move back to the old
                  // place would be caught below.
                  qvl_run_events(100);
                  EXPECT_EQ(main->GetPosition(), wxPoint(before.x + 1, before.y)) << "after Cancel";
                  EXPECT_EQ(main->GetClientSize(), client);
                  qvl_use<qvl_settings> settings;
                  EXPECT_EQ(settings->get_string("/windows/main/", "posX", "none"), stored_before);
                  // Shutting down asks a question in a modal box. The expectation answers it with
                  // Yes, so the program can end without a user.
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// "do!" with the fields the opener fills from empty settings: the output
// window at (10, 10) with a client area of 320 x 240.
TEST(windows_dialog, do_gives_the_output_window_the_fields_place_and_client_size)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_EQ(qvl_run_app([] {
                  wxTopLevelWindow* output = the_shell()->output_window();
                  ASSERT_NE(output, nullptr);
                  // The starting position is read only once the window is shown, as a window may
                  // still be placed while it is being opened.
                  ASSERT_TRUE(qvl_run_events_until([output] { return output->IsShown(); }));
                  // If the window already stood at (10, 10), the place would match below without
                  // "do!" having moved anything.
                  ASSERT_NE(output->GetPosition(), wxPoint(10, 10)) << "the output window starts elsewhere";
                  qvl_dialogwindows dialog(the_main_window(), wxID_ANY, wxEmptyString);
                  // Values set from code send no events, so the output window stays as it is until
                  // the button applies all four together.
                  dialog.spin_out_pos_x->SetValue(10);
                  dialog.spin_out_pos_y->SetValue(10);
                  dialog.spin_out_size_x->SetValue(320);
                  dialog.spin_out_size_y->SetValue(240);
                  qvl_click_button(dialog.button_out_apply);
                  // The window system may carry out a move and a resize some time after the call,
                  // so both are polled for in one condition. The client size is compared because
                  // the fields give the area inside the frame.
                  EXPECT_TRUE(qvl_run_events_until([output] {
                      return output->GetPosition() == wxPoint(10, 10) && output->GetClientSize() == wxSize(320, 240);
                  })) << "at " << output->GetPosition().x << ", " << output->GetPosition().y << " with "
                      << output->GetClientSize().x << " x " << output->GetClientSize().y;
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

} // namespace
