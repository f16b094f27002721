// The media settings dialog: its window, the settings its handlers store at
// once (and keep after Cancel), the supertitle font and colours, and the live
// device rows with their device dialog.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "dialogs/preferences/qvl_dialogmedia.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_number_entry.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_user_input.h"
#include "video/qvl_dialog_livedevice_settings.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the colour picker: picks the colour, or cancels without one. The
// toolkit's picker reads its answer back from the system's colour selection
// after its modal loop, so the colour is put there, through the selection's
// own calls (found in the loaded toolkit; its colour is four doubles).
template <>
class wxExpectModal<wxColourDialog> : public wxExpectModalBase<wxColourDialog> {
public:
    explicit wxExpectModal(std::optional<wxColour> picked) : picked_(picked) {}

protected:
    int OnInvoked(wxColourDialog* picker) const override
    {
        if (!picked_)
            return wxID_CANCEL;
        struct selection_colour {
            double red, green, blue, alpha;
        };
        using selection_of = void* (*)(void* dialog);
        using set_colour = void (*)(void* selection, const selection_colour* colour);
        const auto selection = reinterpret_cast<selection_of>(
            dlsym(RTLD_DEFAULT, "gtk_color_selection_dialog_get_color_selection"));
        const auto set = reinterpret_cast<set_colour>(dlsym(RTLD_DEFAULT, "gtk_color_selection_set_current_rgba"));
        EXPECT_TRUE(selection && set);
        if (!selection || !set)
            return wxID_CANCEL;
        const selection_colour colour{picked_->Red() / 255.0, picked_->Green() / 255.0, picked_->Blue() / 255.0, 1};
        set(selection(picker->m_widget), &colour);
        return wxID_OK;
    }

private:
    std::optional<wxColour> picked_;
};

namespace {

class media_dialog_test : public qvl_gui_resources_test {
protected:
    int stored(const char* path, const char* key, int fallback = -1)
    {
        return qvl_stored_number(path, key, fallback);
    }

    qvl_use<qvl_settings> settings_;
};

TEST_F(media_dialog_test, is_titled_media_settings_at_its_size_with_eight_pages)
{
    qvl_dialogmedia dialog(nullptr, wxID_ANY, "Something else");
    EXPECT_EQ(dialog.GetTitle(), "Media Settings");
    EXPECT_EQ(dialog.GetSize(), wxSize(863, 563));
    const std::vector<std::string> pages = {"Avi / Qt",       "Flash Movies", "Imagesequence", "Pictures",
                                            "Live Devices",   "Virtual Camera", "Jitter / PD", "Supertitle Text"};
    ASSERT_EQ(dialog.notebook->GetPageCount(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(dialog.notebook->GetPageText(i).utf8_string(), pages[i]);
    EXPECT_EQ(dialog.button_choose_font->GetLabel(), "Choose Font Size");
    EXPECT_EQ(dialog.list_live_devices->GetColumnCount(), 5);
    EXPECT_EQ(dialog.list_live_devices->GetItemCount(), 0) << "no live devices without a media manager";
}

// Each control the user changes stores its setting the moment it changes;
// the settings are all on (or 0) when the dialog opens on empty settings.
TEST_F(media_dialog_test, handlers_store_their_setting_at_once)
{
    struct change {
        const char* what;
        std::function<void(qvl_dialogmedia&)> act;
        const char* path;
        const char* key;
        int expected;
    };
    const change changes[] = {
        {"avi", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_open_avi, false); }, "/media/avi/", "open", 0},
        {"quicktime", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_open_quicktime, false); },
         "/media/quicktime/", "open", 0},
        {"flash", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_open_flash, false); }, "/media/swf/", "open",
         0},
        {"flash player", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_flash_player, 1); }, "/media/swf/",
         "handler", 1},
        {"sequences", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_open_image_sequences, false); },
         "/media/imagesequences/", "open", 0},
        {"sequence size", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_sequence_size_control, 1); },
         "/media/imagesequences/", "shrink", 1},
        {"sequence edge", [](qvl_dialogmedia& d) { qvl_enter_spin(d.spin_sequence_max_edge, 3000); },
         "/media/imagesequences/", "maxedge", 3000},
        {"images", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_open_images, false); }, "/media/images/",
         "open", 0},
        {"image size", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_image_size_control, 1); },
         "/media/images/", "shrink", 1},
        {"image edge", [](qvl_dialogmedia& d) { qvl_enter_spin(d.spin_image_max_edge, 2000); }, "/media/images/",
         "maxedge", 2000},
        {"unknown devices", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_ignore_unknown_devices, false); },
         "/media/live/", "ignoreunknown", 0},
        {"virtual device", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_virtual_device, false); },
         "/media/virtual/", "open", 0},
    };
    for (const change& c : changes) {
        qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
        c.act(dialog);
        EXPECT_EQ(stored(c.path, c.key), c.expected) << c.what;
    }
    // Controls without a handler of their own store nothing before OK.
    qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
    qvl_click_check(dialog.checkbox_gl_compress, false);
    qvl_click_check(dialog.checkbox_open_live_devices, false);
    EXPECT_EQ(stored("/media/images/", "glcompress", 7), 7);
    EXPECT_EQ(stored("/media/live/", "open"), 1);
}

TEST_F(media_dialog_test, a_setting_switched_off_stays_off_after_cancel)
{
    qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
    dialog.CallAfter([&dialog] {
        qvl_click_check(dialog.checkbox_open_avi, false);
        qvl_click_button(dialog.button_cancel);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(stored("/media/avi/", "open"), 0);
}

// The dialog opens with the enable states of the stored settings, and the
// handlers keep them in step with their controls.
TEST_F(media_dialog_test, enable_states_follow_the_size_controls_and_the_virtual_device)
{
    struct rule {
        const char* what;
        std::function<void(qvl_dialogmedia&)> act;
        std::function<wxWindow*(qvl_dialogmedia&)> control;
        bool enabled;
    };
    const auto image_edge = [](qvl_dialogmedia& d) -> wxWindow* { return d.spin_image_max_edge; };
    const auto capture_width = [](qvl_dialogmedia& d) -> wxWindow* { return d.spin_capture_width; };
    const auto capture_height = [](qvl_dialogmedia& d) -> wxWindow* { return d.spin_capture_height; };
    const rule rules[] = {
        {"Specify Limit", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_image_size_control, 1); }, image_edge,
         true},
        {"original size", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_image_size_control, 0); }, image_edge,
         false},
        {"virtual device on", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_virtual_device, true); },
         capture_width, true},
        {"virtual device on", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_virtual_device, true); },
         capture_height, true},
        {"virtual device off", [](qvl_dialogmedia& d) { qvl_click_check(d.checkbox_virtual_device, false); },
         capture_width, false},
        {"sequence limit", [](qvl_dialogmedia& d) { qvl_choose_radio(d.radio_sequence_size_control, 1); },
         [](qvl_dialogmedia& d) -> wxWindow* { return d.spin_sequence_max_edge; }, true},
    };
    for (const rule& r : rules) {
        qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
        r.act(dialog);
        EXPECT_EQ(r.control(dialog)->IsEnabled(), r.enabled) << r.what;
    }
    qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
    for (wxWindow* disabled : std::initializer_list<wxWindow*>{
             dialog.radio_flash_player, dialog.radio_sequence_size_control, dialog.spin_sequence_max_edge,
             dialog.label_sequence_max_edge, dialog.spin_capture_width, dialog.spin_capture_height})
        EXPECT_FALSE(disabled->IsEnabled()) << disabled->GetName();
    EXPECT_EQ(dialog.spin_capture_width->GetValue(), 320);
    EXPECT_EQ(dialog.spin_capture_height->GetValue(), 240);
}

TEST_F(media_dialog_test, font_size_five_changes_nothing_and_six_is_stored)
{
    qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
    const wxString before = settings_->get_string("/media/text/", "font_string", wxEmptyString);
    ASSERT_FALSE(before.empty()) << "the dialog shows the stored font";
    wxTEST_DIALOG(qvl_click_button(dialog.button_choose_font), wxExpectModal<wxNumberEntryDialog>(5));
    EXPECT_EQ(settings_->get_string("/media/text/", "font_string", wxEmptyString), before);
    wxTEST_DIALOG(qvl_click_button(dialog.button_choose_font), wxExpectModal<wxNumberEntryDialog>(-1));
    EXPECT_EQ(settings_->get_string("/media/text/", "font_string", wxEmptyString), before) << "cancelled";

    wxTEST_DIALOG(qvl_click_button(dialog.button_choose_font), wxExpectModal<wxNumberEntryDialog>(6));
    const wxString after = settings_->get_string("/media/text/", "font_string", wxEmptyString);
    EXPECT_NE(after, before);
    EXPECT_EQ(wxFont(after).GetPointSize(), 6);
    EXPECT_EQ(dialog.label_text_sample->GetFont().GetPointSize(), 6);
    EXPECT_EQ(dialog.label_text_sample->GetLabel(), "Sample Text");
}

// A cancelled picker keeps the stored colour; a picked one is stored.
TEST_F(media_dialog_test, colour_pickers_store_only_a_picked_colour)
{
    struct pick {
        const char* button;
        std::function<wxButton*(qvl_dialogmedia&)> button_of;
        const char* path;
        std::optional<wxColour> picked;
        wxColour expected;
    };
    const wxColour earlier(12, 34, 56);
    const auto text_button = [](qvl_dialogmedia& d) { return d.button_choose_text_colour; };
    const auto background_button = [](qvl_dialogmedia& d) { return d.button_choose_background_colour; };
    const pick picks[] = {
        {"text, cancelled", text_button, "/media/text/textFG", std::nullopt, earlier},
        {"text, red", text_button, "/media/text/textFG", wxColour(255, 0, 0), wxColour(255, 0, 0)},
        {"background, cancelled", background_button, "/media/text/textBG", std::nullopt, earlier},
        {"background, green", background_button, "/media/text/textBG", wxColour(0, 255, 0), wxColour(0, 255, 0)},
    };
    for (const pick& p : picks) {
        qvl_cachedtext::set_fg_colour_setting(earlier);
        qvl_cachedtext::set_bg_colour_setting(earlier);
        qvl_dialogmedia dialog(nullptr, wxID_ANY, wxEmptyString);
        wxTEST_DIALOG(qvl_click_button(p.button_of(dialog)), wxExpectModal<wxColourDialog>(p.picked));
        const wxColour stored_colour(stored(p.path, "col_r"), stored(p.path, "col_g"), stored(p.path, "col_b"));
        EXPECT_EQ(stored_colour.GetAsString(wxC2S_CSS_SYNTAX), p.expected.GetAsString(wxC2S_CSS_SYNTAX)) << p.button;
    }
}

// What the device dialog was filled with, and what it answers.
struct device_dialog_answer {
    wxString label, state;
    int width = -1, height = -1, fps = -1;
    std::string number_inside;
};

// Records the filled device dialog and the way a number is printed while it
// is open, then sets the answer and presses OK.
class expect_device_dialog
    : public wxExpectModalBase<qvl_dialog_livedevice_settings, expect_device_dialog> {
public:
    explicit expect_device_dialog(device_dialog_answer& seen) : seen_(seen) {}

protected:
    int OnInvoked(qvl_dialog_livedevice_settings* device) const override
    {
        seen_.label = device->device_label->GetLabel();
        seen_.state = device->state_choice->GetStringSelection();
        seen_.width = device->width_spin->GetValue();
        seen_.height = device->height_spin->GetValue();
        seen_.fps = device->fps_spin->GetValue();
        char number[32];
        std::snprintf(number, sizeof number, "%g", 0.5);
        seen_.number_inside = number;
        device->state_choice->SetStringSelection("open");
        device->width_spin->SetValue(640);
        device->height_spin->SetValue(480);
        device->fps_spin->SetValue(30);
        return wxID_OK;
    }

private:
    device_dialog_answer& seen_;
};

// A German locale that the C library loads from a folder of the test's own,
// named by the environment while the object lives.
class german_locale {
public:
    german_locale()
    {
        const std::string made = "localedef -i de_DE -f UTF-8 '" + folder_.path() + "/de_DE.UTF-8' 2>/dev/null";
        usable = std::system(made.c_str()) == 0;
        set("LOCPATH", folder_.path().c_str());
        set("LANG", "de_DE.UTF-8");
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES"})
            set(name, nullptr);
    }
    ~german_locale()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    bool usable = false;

private:
    void set(const char* name, const char* value)
    {
        const char* before = std::getenv(name);
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    qvl_temp_folder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// In the running program, under a German locale: a device row opens "Live
// Devices" filled from the row; its OK stores the size and rate at once,
// and a device that does not open shows "fail". Numbers keep their decimal
// point while the device dialog is open.
TEST(media_dialog, a_live_device_row_opens_its_dialog_and_stores_its_size_at_once)
{
    qvl_temp_resources resources;
    german_locale german;
    ASSERT_TRUE(german.usable) << "localedef cannot make de_DE.UTF-8";
    ASSERT_EQ(qvl_run_app([] {
                  const wxString name = "Test Camera 9";
                  const wxString path = "/media/live/" + qvl_settings::make_key(name);
                  {
                      qvl_use<qvl_settings> settings;
                      settings->set_int(path, "size_w", 0);
                      settings->set_int(path, "fps", 12);
                  }
                  ASSERT_NE(the_media_manager, nullptr);
                  the_media_manager->live_devices.Add(name);
                  qvl_dialogmedia dialog(the_main_window(), wxID_ANY, wxEmptyString);
                  wxListCtrl* list = dialog.list_live_devices;
                  ASSERT_EQ(list->GetItemCount(), 1);
                  EXPECT_EQ(list->GetItemText(0, 0), name);
                  EXPECT_EQ(list->GetItemText(0, 1), "do not open");
                  EXPECT_EQ(list->GetItemText(0, 2), "-") << "a stored 0";
                  EXPECT_EQ(list->GetItemText(0, 3), "480") << "the capture's own default";
                  EXPECT_EQ(list->GetItemText(0, 4), "12");

                  device_dialog_answer seen;
                  wxTEST_DIALOG(qvl_activate_row(list, 0), expect_device_dialog(seen));
                  EXPECT_EQ(seen.label, name);
                  EXPECT_EQ(seen.state, "do not open");
                  EXPECT_EQ(seen.width, 0);
                  EXPECT_EQ(seen.height, 480);
                  EXPECT_EQ(seen.fps, 12);
                  EXPECT_EQ(seen.number_inside, "0.5") << "the locale's decimal comma while the dialog is open";

                  qvl_use<qvl_settings> settings;
                  EXPECT_EQ(qvl_stored_number(path, "size_w", -1), 640);
                  EXPECT_EQ(qvl_stored_number(path, "size_h", -1), 480);
                  EXPECT_EQ(qvl_stored_number(path, "fps", -1), 30);
                  EXPECT_EQ(list->GetItemText(0, 1), "fail") << "no such device opens";
                  EXPECT_EQ(list->GetItemText(0, 2), "640");
                  EXPECT_EQ(list->GetItemText(0, 3), "480");
                  EXPECT_EQ(list->GetItemText(0, 4), "30");
                  EXPECT_EQ(settings->get_string(path, "opening_state", "unset"), "do not open")
                      << "the state waits for the opener's OK";
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

} // namespace
