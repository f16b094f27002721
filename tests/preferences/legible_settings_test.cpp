// Every dialog of the settings menu can be read: in the running program
// each is opened through its menu item at its own size, with the dialogs
// its buttons open, and every page of each is shown and its captions and
// list columns measured where GTK put them. Every settings dialog whose
// captions carry marks such as "(r)" says in a line below its pages what
// each of them means.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_password_protector.h"
#include "core/qvl_messagebox.h"
#include "dialogs/preferences/qvl_dialogmedia.h"
#include "dialogs/preferences/qvl_dialogperfstab.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/preferences/qvl_settings_commands.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_user_input.h"
#include "video/qvl_dialog_livedevice_settings.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/numdlg.h>
#include <wx/textdlg.h>
#include <wx/wizard.h>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

namespace {

// Chooses the item of the settings menu whose label begins with the text, as
// the operator chooses it.
void choose_settings_item(const wxString& label)
{
    wxMenuBar* bar = the_main_frame()->GetMenuBar();
    for (wxMenuItem* item : bar->GetMenu(bar->FindMenu(_("Settings")))->GetMenuItems()) {
        if (!item->GetItemLabelText().StartsWith(label))
            continue;
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetEventObject(bar);
        the_main_frame()->ProcessWindowEvent(event);
        return;
    }
    ADD_FAILURE() << "the settings menu has no item " << label;
}

// A device name longer than its column's heading.
const char* const live_device = "Test Camera 9 on the projector's left side";
// A pack name longer than the shipped packs'.
const char* const long_pack_name = "Kaleidoscope_for_the_second_act.fxpack";

qvl_jsconsole* shown_console()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* console = dynamic_cast<qvl_jsconsole*>(window); console && console->IsShown())
            return console;
    return nullptr;
}

void expect_legible_console()
{
    qvl_jsconsole* console = shown_console();
    ASSERT_NE(console, nullptr) << "the script console shows";
    qvl_expect_legible_window(*console);
}

// The events page with a line of its own, the script console it shows (the
// one the settings menu shows too), and the question that leaving the page
// with the new line asks.
void open_io_dialogs(qvl_IOdialog& dialog)
{
    dialog.notebook->SetSelection(static_cast<size_t>(dialog.notebook->FindPage(dialog.events_page)));
    qvl_click_button(dialog.FindWindow(qvl_IOdialog::add_button_id));
    qvl_expect_legible_window(dialog, qvl_pages::shown);
    qvl_click_check(dialog.console_checkbox, true);
    expect_legible_console();
    wxTEST_DIALOG(dialog.notebook->SetSelection(static_cast<size_t>(dialog.notebook->FindPage(dialog.dmx_page))),
                  qvl_expect_legible<qvl_messagebox>({}, wxID_NO));
}

// The settings of a live device (its row activated) and the font size.
void open_media_dialogs(qvl_dialogmedia& dialog)
{
    wxTEST_DIALOG(qvl_activate_row(dialog.list_live_devices, 0), qvl_expect_legible<qvl_dialog_livedevice_settings>());
    wxTEST_DIALOG(qvl_click_button(dialog.button_choose_font), qvl_expect_legible<wxNumberEntryDialog>());
}

// The widest name of the shader list, switched off, shows whole with the
// mark that makes it longer.
void switch_a_pack(qvl_dialog_shaders& dialog)
{
    wxListCtrl* list = dialog.shader_list;
    const long row = list->FindItem(-1, long_pack_name);
    ASSERT_NE(row, -1);
    qvl_activate_row(list, row);
    qvl_expect_legible_window(dialog, qvl_pages::shown);
}

// The wizard and, with the correction on, the restart advice after it.
void open_dome_wizard(qvl_dialogwindows& dialog)
{
    qvl_click_check(dialog.checkbox_dome_activate, true);
    wxTEST_DIALOG(qvl_click_button(dialog.button_dome_wizard), qvl_expect_legible<wxWizard>(),
                  qvl_expect_legible<qvl_messagebox>({}, wxID_OK));
}

void open_password_prompt(qvl_dialogperfstab& dialog)
{
    wxTEST_DIALOG(qvl_click_button(dialog.set_password_button), qvl_expect_legible<wxTextEntryDialog>());
}

// With a password set, the gate before a settings dialog.
void open_through_password_gate()
{
    SCOPED_TRACE("password gate");
    const wxString password = "s3cret";
    ASSERT_TRUE(qvl_password_protector::store(password));
    wxTEST_DIALOG(choose_settings_item("Stability"),
                  qvl_expect_legible<qvl_password_protector>(
                      [password](qvl_password_protector& gate) { gate.set_text(password); }, wxID_OK),
                  qvl_expect_legible<wxDialog>());
    EXPECT_EQ(std::remove(qvl_password_protector::file_name().utf8_string().c_str()), 0);
}

// Opens the dialog of the settings menu's item and looks at it, and at
// what a settings dialog says of its marks, then at the dialogs it opens.
template <class Dialog>
std::function<void()> item_opening(const wxString& item, std::function<void(Dialog&)> next = {})
{
    return [item, next] {
        SCOPED_TRACE(item.utf8_string());
        wxTEST_DIALOG(choose_settings_item(item), qvl_expect_legible<Dialog>([next](Dialog& dialog) {
                          if constexpr (!std::is_same_v<Dialog, wxDialog>) {
                              EXPECT_FALSE(qvl_marks_used(dialog).empty());
                              EXPECT_EQ(qvl_unexplained_marks(dialog), std::set<std::string>());
                          }
                          if (next)
                              next(dialog);
                      }));
    };
}

} // namespace

TEST(legible_settings, every_settings_dialog_shows_its_captions_whole_on_every_page)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_user_data(std::string("effects/") + long_pack_name, resources.read("effects/Brightness.fxpack"));
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_NE(the_media_manager, nullptr);
                  the_media_manager->live_devices.Add(live_device);
                  const std::function<void()> dialogs[] = {
                      item_opening<qvl_IOdialog>("IO devices", open_io_dialogs),
                      item_opening<qvl_dialogmedia>("Media", open_media_dialogs),
                      item_opening<qvl_dialog_shaders>("Shader", switch_a_pack),
                      item_opening<qvl_dialogwindows>("Windows", open_dome_wizard),
                      item_opening<qvl_dialogperfstab>("Stability", open_password_prompt),
                      item_opening<wxDialog>("Filecache"),
                      item_opening<wxDialog>("About Quorvelle"),
                      open_through_password_gate,
                  };
                  for (const std::function<void()>& open : dialogs)
                      open();
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Without packs the list still shows its headings whole.
TEST(legible_settings, an_empty_shader_list_shows_its_headings_whole)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    wxTEST_DIALOG(qvl_run_shader_settings(), qvl_expect_legible<qvl_dialog_shaders>());
}
