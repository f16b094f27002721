// Values that a dialog cannot take are refused where they are typed, in the
// whole program, through the real pointer and real keys: the field keeps what
// was typed and is marked at once, OK names the field and what is wrong in a
// box with a single "OK" and keeps the dialog open, and the setting stays as
// it was. So are numbers, places on the earth and network addresses typed
// into text fields. A value or a cache folder typed that the program can use
// is taken by OK.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_number_validator.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "dialogs/preferences/qvl_dialogmedia.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

wxString as_text(int value)
{
    return wxString::Format("%d", value);
}

wxString as_text(double value)
{
    return wxString::FromCDouble(value);
}

wxString as_text(const wxString& value)
{
    return value;
}

// Where a setting is stored, and its value as the program reads it.
struct stored_at {
    template <class Setting>
    stored_at(const Setting& setting)
        : path(setting.path), key(setting.key),
          value([&setting] { return as_text(qvl_use<qvl_settings>()->get(setting)); })
    {
    }
    const char* path;
    const char* key;
    std::function<wxString()> value;
};

// A field of a settings dialog, a text typed into it and what OK says of
// it; OK takes a text of which it says nothing.
struct refused_value {
    const char* menu_item;
    std::function<wxWindow*(wxDialog&)> field;
    stored_at setting;
    const char* typed;
    const char* says;
};

wxDialog* modal_dialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

template <class Dialog, class Field>
std::function<wxWindow*(wxDialog&)> field_of(Field* Dialog::*member)
{
    return [member](wxDialog& dialog) { return dynamic_cast<Dialog&>(dialog).*member; };
}

// Turns every notebook above the field to its page, as a click on the tab.
void show_page_of(wxWindow* field)
{
    for (wxWindow* child = field; !child->IsTopLevel(); child = child->GetParent()) {
        if (auto* book = wxDynamicCast(child->GetParent(), wxBookCtrlBase))
            book->SetSelection(static_cast<size_t>(book->FindPage(child)));
    }
    ASSERT_TRUE(qvl_run_events_until([field] { return field->IsShownOnScreen(); }));
}

wxString text_of(wxWindow* field)
{
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(field))
        return spin->GetTextValue();
    auto* text = dynamic_cast<wxTextEntry*>(field);
    return text ? text->GetValue() : wxString();
}

// The text stored, as it stands.
wxString stored_text(const stored_at& setting)
{
    return qvl_use<qvl_settings>()->get_string(setting.path, setting.key, "");
}

// What the box says and the captions of its buttons.
struct box_seen {
    wxString said;
    wxString buttons;
};

// Presses OK of the dialog with the real pointer; what a box then says.
box_seen press_ok(wxDialog* dialog)
{
    box_seen box_shown;
    wxTEST_DIALOG(
        {
            qvl_pointer_click_control(dialog->FindWindow(wxID_OK));
            EXPECT_TRUE(qvl_run_events_until([&] { return !box_shown.said.empty() || !dialog->IsModal(); }))
                << "OK says what is wrong";
        },
        qvl_expect_dialog<qvl_messagebox>([&box_shown](qvl_messagebox* box) {
            box_shown = {qvl_messagebox_text(*box), qvl_messagebox_buttons(*box)};
            return wxID_OK;
        }));
    return box_shown;
}

void open_settings_dialog(const wxString& item)
{
    wxMenuBar* bar = the_main_frame()->GetMenuBar();
    const int id = bar->FindMenuItem(_("Settings"), item);
    ASSERT_NE(id, wxNOT_FOUND) << item;
    wxCommandEvent chosen(wxEVT_MENU, id);
    chosen.SetEventObject(bar);
    the_main_frame()->ProcessWindowEvent(chosen);
}

// Opens the dialog, types the value and presses OK with the real pointer:
// the box must say what is wrong while the dialog stays open with the
// field marked; Cancel then leaves the setting as it was. A value of which
// nothing is to be said is taken by OK as typed.
void refuse(const refused_value& value)
{
    SCOPED_TRACE(value.typed);
    const wxString stored = value.setting.value();
    const bool taken = !*value.says;
    the_main_frame()->CallAfter([&value, taken] {
        wxDialog* dialog = nullptr;
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return (dialog = modal_dialog()) != nullptr; }));
        wxWindow* field = value.field(*dialog);
        show_page_of(field);
        qvl_pointer_type_into(field, value.typed);
        if (taken) {
            EXPECT_NE(field->GetBackgroundColour(), qvl_number_validator::marked_colour);
            qvl_pointer_click_control(dialog->FindWindow(wxID_OK));
            EXPECT_TRUE(qvl_run_events_until([dialog] { return !dialog->IsModal(); })) << "OK takes the value";
            return;
        }
        EXPECT_EQ(field->GetBackgroundColour(), qvl_number_validator::marked_colour) << "marked while typed";
        const box_seen box = press_ok(dialog);
        EXPECT_NE(box.said.Find(value.says), wxNOT_FOUND) << box.said;
        EXPECT_EQ(box.buttons, "OK") << "a statement is answered with OK alone";
        ASSERT_TRUE(dialog->IsModal()) << "the dialog stays open";
        EXPECT_EQ(text_of(field), value.typed) << "the field keeps what was typed";
        dialog->EndModal(wxID_CANCEL);
    });
    open_settings_dialog(value.menu_item);
    if (taken)
        EXPECT_EQ(stored_text(value.setting), value.typed) << "stored as typed";
    else
        EXPECT_EQ(value.setting.value(), stored);
}

// The file cache's mode "Absolute Cachefolder".
constexpr int absolute_cache_mode = 2;

// A folder typed for the absolute cache and what OK says of it; OK takes
// the folder when it says nothing.
struct typed_folder {
    std::string typed;
    const char* says;
    bool as_ordinary_user;
};

// Root may write anywhere: an ordinary user's rights while it lasts.
class ordinary_user {
public:
    ordinary_user() : root_(geteuid() == 0)
    {
        if (root_)
            EXPECT_EQ(seteuid(nobody), 0);
    }
    ~ordinary_user()
    {
        if (root_)
            EXPECT_EQ(seteuid(0), 0);
    }
    ordinary_user(const ordinary_user&) = delete;
    ordinary_user& operator=(const ordinary_user&) = delete;

private:
    static constexpr uid_t nobody = 65534;
    bool root_;
};

wxString stored_cache_folder()
{
    return qvl_use<qvl_settings>()->get_string("/filecache/", "abspath", "");
}

// Opens the file cache dialog with the absolute cache chosen, types the
// folder and presses OK with the real pointer.
void type_cache_folder(const typed_folder& folder)
{
    SCOPED_TRACE(folder.typed);
    const wxString stored = stored_cache_folder();
    the_main_frame()->CallAfter([&folder] {
        wxDialog* dialog = nullptr;
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return (dialog = modal_dialog()) != nullptr; }));
        wxTextCtrl* field = dynamic_cast<qvl_dialogfilecache&>(*dialog).cache_folder_text;
        show_page_of(field);
        std::optional<ordinary_user> user;
        if (folder.as_ordinary_user)
            user.emplace();
        qvl_pointer_type_into(field, folder.typed);
        if (!*folder.says) {
            EXPECT_NE(field->GetBackgroundColour(), qvl_number_validator::marked_colour);
            qvl_pointer_click_control(dialog->FindWindow(wxID_OK));
            EXPECT_TRUE(qvl_run_events_until([dialog] { return !dialog->IsModal(); })) << "OK takes the folder";
            return;
        }
        EXPECT_EQ(field->GetBackgroundColour(), qvl_number_validator::marked_colour) << "marked while typed";
        const box_seen box = press_ok(dialog);
        EXPECT_NE(box.said.Find(folder.says), wxNOT_FOUND) << box.said;
        EXPECT_EQ(box.buttons, "OK");
        ASSERT_TRUE(dialog->IsModal()) << "the dialog stays open";
        EXPECT_EQ(field->GetValue(), folder.typed) << "the field keeps what was typed";
        dialog->EndModal(wxID_CANCEL);
    });
    open_settings_dialog("Filecache - Management");
    EXPECT_EQ(stored_cache_folder(), *folder.says ? stored : wxString::FromUTF8(folder.typed + "/"));
}

// A folder in which only its owner, root, may write.
class locked_folder {
public:
    locked_folder()
    {
        char name[] = "/tmp/qvl_locked_XXXXXX";
        path_ = mkdtemp(name) ? name : "";
        EXPECT_FALSE(path_.empty());
        chmod(path_.c_str(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
    }
    ~locked_folder() { std::filesystem::remove(path_); }
    locked_folder(const locked_folder&) = delete;
    locked_folder& operator=(const locked_folder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

TEST(refused_values, pointer_values_a_dialog_cannot_take_are_refused_where_they_are_typed)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const char* const io = "IO devices - Keyboard, Midi, DMX";
    const char* const media = "Media - Pictures, video and live media";
    const char* const windows = "Windows - Output and user interface";
    const refused_value values[] = {
        {io, field_of(&qvl_IOdialog::receive_port_spin), qvl_ranges::osc_receive_port, "99999",
         "Listen on port: \"99999\" is no whole number from 1024 to 65535."},
        {io, field_of(&qvl_IOdialog::receive_port_spin), qvl_ranges::osc_receive_port, "12x",
         "Listen on port: \"12x\" is no whole number from 1024 to 65535."},
        {media, field_of(&qvl_dialogmedia::spin_preloaded_decoders), qvl_ranges::preloaded_decoders, "abc",
         "Max. preloaded decoders ( gm ): \"abc\" is no whole number from 0 to 2."},
        {media, field_of(&qvl_dialogmedia::spin_text_offset_vertical), qvl_ranges::text_offset_vertical, "",
         "Text Offset Vertical: \"\" is no whole number from 0 to 8192."},
        {windows, field_of(&qvl_dialogwindows::spin_track_count), qvl_ranges::track_count, "5",
         "\"5\" is no whole number from 1 to 4."},
        {windows, field_of(&qvl_dialogwindows::spin_out_pos_x), qvl_ranges::output_x, "5000",
         "would lie mostly off the screens"},
        {windows, field_of(&qvl_dialogwindows::spin_out_pos_x), qvl_ranges::output_x, "99999",
         "\"99999\" is no whole number from -32768 to 32767."},
        {windows, field_of(&qvl_dialogwindows::text_latitude), qvl_ranges::latitude, "abc",
         "Latitude ( Berlin: +52.5 ): \"abc\" is not a number from -90 to 90."},
        {windows, field_of(&qvl_dialogwindows::text_latitude), qvl_ranges::latitude, "999",
         "Latitude ( Berlin: +52.5 ): \"999\" is not a number from -90 to 90."},
        {windows, field_of(&qvl_dialogwindows::text_longitude), qvl_ranges::longitude, "-180.5",
         "Longitude ( Berlin: +13.5 ): \"-180.5\" is not a number from -180 to 180."},
        {windows, field_of(&qvl_dialogwindows::text_latitude), qvl_ranges::latitude, "+40.7", ""},
        {io, field_of(&qvl_IOdialog::network_interface_text), qvl_ranges::artnet_interface, "abc",
         "Network Interface: \"abc\" is not an IPv4 address a.b.c.d."},
        {io, field_of(&qvl_IOdialog::send_address_combo), qvl_ranges::osc_send_host, "10.0.0.300",
         "To host/subnet: \"10.0.0.300\" is not a host name or an IPv4 address a.b.c.d."},
        {io, field_of(&qvl_IOdialog::network_interface_text), qvl_ranges::artnet_interface, "127.0.0.1", ""},
        {windows, field_of(&qvl_dialogwindows::text_layer_positions), qvl_ranges::layer_positions,
         "0,0,1024/three", "Predefined Positions ( PosX,PosY,SizeX,SizeY )(r): \"0,0,1024/three\" is not lines of "
                           "four whole numbers"},
    };
    const std::string typed = resources.cache_folder() + "/typed";
    std::filesystem::create_directories(typed);
    std::ofstream(typed + "/plain") << "no folder";
    const locked_folder locked;
    const typed_folder folders[] = {
        {"typed", "Cache folder: \"typed\" is no absolute path", false},
        {typed + "/missing", "is no existing folder", false},
        {typed + "/plain", "is no existing folder", false},
        {locked.path(), "Cache folder: you may not write in", true},
        {typed, "", false},
    };
    ASSERT_EQ(qvl_run_app([&values, &folders] {
                  for (const refused_value& value : values)
                      refuse(value);
                  const qvl_int_setting& mode = qvl_ranges::cache_mode;
                  qvl_use<qvl_settings>()->set_int(mode.path, mode.key, absolute_cache_mode);
                  for (const typed_folder& folder : folders)
                      type_cache_folder(folder);
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    EXPECT_NE(resources.read_settings("config.xml").find("abspath=\"" + typed + "/\""), std::string::npos)
        << "the folder typed is on disk";
}
