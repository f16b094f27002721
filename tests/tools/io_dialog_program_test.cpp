// The IO settings dialog in the whole program, opened from the Settings menu
// with fresh user folders, as a newcomer uses it: OSC turned on there
// listens after the next start, and a key and a MIDI controller learnt on
// the events page drive their receivers after a restart and go into the
// packed show; the script console shows each time it is opened.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "mixer/qvl_packedshow.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The notebook pages the tests turn to.
enum io_page { events_page, dmx_page, osc_page, midi_page };

constexpr int control_change_status = 0xB0;
constexpr int midi_volume = 7;
constexpr int caught_up_controller = 119;

// The exit status of a run whose receiving port another process took
// between its choice and the program's start, and how often a test tries.
constexpr int port_lost = 75;
constexpr int port_attempts = 5;

qvl_IOdialog* modal_io_dialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<qvl_IOdialog*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// Settings > IO devices, and the steps inside the dialog while it is open;
// the steps end it (a dialog they leave open ends with Cancel).
void in_io_settings(const std::function<void(qvl_IOdialog&)>& steps)
{
    the_main_frame()->CallAfter([steps] {
        qvl_IOdialog* dialog = nullptr;
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return (dialog = modal_io_dialog()) != nullptr; }));
        steps(*dialog);
        if (dialog->IsModal()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->EndModal(wxID_CANCEL);
        }
    });
    qvl_choose_menu_item(_("Settings"), _("IO devices - Keyboard, Midi, DMX"));
}

// A click on OK, and the dialog closes.
void confirm(qvl_IOdialog& dialog)
{
    qvl_pointer_click_control(dialog.ok_button);
    EXPECT_TRUE(qvl_run_events_until([&dialog] { return !dialog.IsModal(); }));
}

void shut_down_program()
{
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

qvl_ptr<qvl_widget> receiver(const char* address)
{
    qvl_use<qvl_addressresolver> resolver;
    return resolver->resolve(address);
}

// ---- OSC ----

// Whether the program listens on the port; ends the program with port_lost
// when another process took the port first.
bool listens_on(int port)
{
    if (!qvl_run_events_until([port] { return qvl_udp_port_taken(port); }))
        return false;
    if (qvl_udp_port_bound_here(port))
        return true;
    std::fflush(nullptr);
    _exit(port_lost);
}

// ---- Learning ----

// The user picks the device whose events the page edits.
void choose_device(qvl_IOdialog& dialog, int entry)
{
    dialog.device_choice->SetSelection(entry);
    wxCommandEvent chosen(wxEVT_CHOICE, dialog.device_choice->GetId());
    chosen.SetEventObject(dialog.device_choice);
    chosen.SetInt(entry);
    dialog.device_choice->ProcessWindowEvent(chosen);
}

// "+", "Learn", the event, then the receiver and "Apply": the page shows
// the new line as "learnt | receiver".
void learn_line(qvl_IOdialog& dialog, const std::function<void()>& event, const wxString& learnt,
                const wxString& target)
{
    SCOPED_TRACE(learnt);
    const int rows = dialog.event_list->GetItemCount();
    qvl_pointer_click_control(dialog.add_button);
    ASSERT_TRUE(qvl_run_events_until([&] { return dialog.event_list->GetItemCount() > rows; }));
    qvl_pointer_click_control(dialog.learn_button);
    ASSERT_TRUE(qvl_run_events_until([&dialog] { return !dialog.learn_button->IsEnabled(); })) << "Learn is armed";
    event();
    ASSERT_TRUE(qvl_run_events_until([&] { return dialog.event_text->GetValue() == learnt; }))
        << "learnt " << dialog.event_text->GetValue();
    dialog.receiver_combo->SetValue(target);
    qvl_pointer_click_control(dialog.apply_button);
    EXPECT_TRUE(qvl_run_events_until([&] {
        const long last = dialog.event_list->GetItemCount() - 1;
        return dialog.event_list->GetItemText(last, 0) == learnt && dialog.event_list->GetItemText(last, 1) == target;
    }));
}

void press_key(char key)
{
    wxUIActionSimulator keys;
    keys.Char(key);
}

void send_controller(int number, int value)
{
    qvl_midi_loop::receive(Pm_Message(control_change_status, number, value));
}

// The loopback port's input is opened by the MIDI device: what the device
// sends through its output comes back first, then the controller sent now.
void midi_caught_up()
{
    ASSERT_NE(the_midi_device, nullptr);
    send_controller(caught_up_controller, 0);
    ASSERT_TRUE(qvl_run_events_until([] { return the_midi_device->has_mapping(0, caught_up_controller); }))
        << "the loopback port is open";
}

// Run 1: the loopback port chosen on the MIDI page, for the next start.
void choose_the_loop_port()
{
    in_io_settings([](qvl_IOdialog& dialog) {
        dialog.notebook->SetSelection(midi_page);
        wxListBox* devices = dialog.midi_devices_list;
        const int loop = devices->FindString(qvl_midi_loop::port_name, true);
        ASSERT_NE(loop, wxNOT_FOUND);
        devices->SetSelection(loop);
        confirm(dialog);
    });
    shut_down_program();
}

// Run 2: the key "k" learnt for the output's rotation and controller 7 for
// its opacity, handed to their devices and saved in a packed show.
void learn_and_save(const std::string& show)
{
    midi_caught_up();
    in_io_settings([](qvl_IOdialog& dialog) {
        choose_device(dialog, qvl_IOdialog::keyboard_entry);
        learn_line(dialog, [] { press_key('k'); }, "k", "/qvl/render/rotation");
        wxTEST_DIALOG(choose_device(dialog, qvl_IOdialog::midi_entry), wxExpectModal<qvl_messagebox>(wxID_YES));
        learn_line(dialog, [] { send_controller(midi_volume, 64); }, "0/7", "/qvl/render/opacity");
        wxTEST_DIALOG(dialog.notebook->SetSelection(dmx_page), wxExpectModal<qvl_messagebox>(wxID_YES));
        confirm(dialog);
    });
    wxTEST_DIALOG(qvl_choose_menu_item(_("File"), _("Save as..")), qvl_expect_file_dialog(wxString::FromUTF8(show)));
    shut_down_program();
}

// Run 3: the key and the controller drive their receivers.
void use_the_learnt_lines()
{
    midi_caught_up();
    const qvl_ptr<qvl_widget> rotation = receiver("/qvl/render/rotation");
    const qvl_ptr<qvl_widget> opacity = receiver("/qvl/render/opacity");
    ASSERT_TRUE(rotation && opacity);
    qvlGLCanvas* canvas = the_main_frame()->canvas();
    canvas->SetFocus();
    ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));
    wxUIActionSimulator keys;
    keys.KeyDown('k');
    EXPECT_TRUE(qvl_run_events_until([&rotation] { return rotation->get_value() == 1; })) << "the key's press";
    keys.KeyUp('k');
    EXPECT_TRUE(qvl_run_events_until([&rotation] { return rotation->get_value() == 0; })) << "the key's release";
    const int value = 32;
    send_controller(midi_volume, value);
    EXPECT_TRUE(qvl_run_events_until([&] { return std::abs(opacity->get_value() - value / 127.0f) < 1e-3f; }))
        << opacity->get_value();
    shut_down_program();
}

// The mapping lines of a mapping file as "keyA keyB receiver".
std::vector<std::string> mapping_lines(const std::string& file)
{
    TiXmlDocument document;
    document.Parse(file.c_str());
    std::vector<std::string> lines;
    const std::function<void(const TiXmlElement*)> walk = [&](const TiXmlElement* element) {
        for (; element; element = element->NextSiblingElement()) {
            if (element->ValueStr() == "iomapline") {
                const char* receiver = element->Attribute("receiver");
                lines.push_back(std::string(element->Attribute("keyA")) + " " + element->Attribute("keyB") + " " +
                                (receiver ? receiver : ""));
            }
            walk(element->FirstChildElement());
        }
    };
    walk(document.RootElement());
    return lines;
}

// ---- The script console ----

qvl_jsconsole* the_console()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* console = dynamic_cast<qvl_jsconsole*>(window))
            return console;
    return nullptr;
}

// The console is on the screen, laid out, and its captions can be read.
void expect_console_shows(const std::string& when)
{
    SCOPED_TRACE(when);
    ASSERT_TRUE(qvl_run_events_until([] { return the_console() && qvl_layout_settled(*the_console()); }))
        << "the console is not on the screen";
    qvl_expect_legible_window(*the_console(), qvl_pages::shown);
}

// A click on the console's "Close", and it leaves the screen.
void close_console()
{
    qvl_jsconsole* console = the_console();
    qvl_pointer_click_control(console->FindWindow(wxID_OK));
    EXPECT_TRUE(qvl_run_events_until([console] { return !console->IsShownOnScreen(); })) << "Close";
}

// From the menu: the console leaves the keyboard with the main window. GTK
// raises the main window as it gives it the keyboard, over the console here
// (no window manager keeps the console above its parent); the click on
// "Close" raises the console again once the main window has the keyboard.
void open_console_from_menu()
{
    qvl_choose_menu_item(_("Settings"), _("Open Javascript console"));
    EXPECT_TRUE(qvl_run_events_until([] { return the_main_frame()->IsActive(); }))
        << "the main window has the keyboard";
}

// The events page's checkbox clicked until it shows the console.
void open_console_from_events_page(qvl_IOdialog& dialog)
{
    dialog.notebook->SetSelection(events_page);
    if (dialog.console_checkbox->IsChecked()) {
        qvl_pointer_click_control(dialog.console_checkbox);
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return !dialog.console_checkbox->IsChecked(); }));
    }
    qvl_pointer_click_control(dialog.console_checkbox);
    ASSERT_TRUE(qvl_run_events_until([&dialog] { return dialog.console_checkbox->IsChecked(); }));
}

// Runs the steps in turn up to the first that fails.
void run_steps(const std::vector<std::function<void()>>& steps)
{
    for (const std::function<void()>& step : steps) {
        step();
        if (::testing::Test::HasFailure())
            return;
    }
}

// Opened, closed with "Close" and opened again, it shows each time.
void open_close_and_open_console(const std::function<void()>& open, const char* where)
{
    SCOPED_TRACE(where);
    run_steps({open, [where] { expect_console_shows(std::string("opened from ") + where); }, close_console, open,
               [where] { expect_console_shows(std::string("opened again from ") + where); }, close_console});
}

} // namespace

// Settings > IO devices, "Receive OSC" ticked on the OSC page with a port,
// OK: after the next start a message from this machine reaches the program
// on that port.
TEST(io_dialog_program, osc_turned_on_in_the_dialog_listens_on_its_port_after_a_restart_pointer)
{
    int result = port_lost;
    for (int attempt = 0; attempt < port_attempts && result == port_lost; ++attempt) {
        qvl_temp_resources resources;
        resources.copy_shipped_mixing();
        const int port = qvl_free_udp_port();
        ASSERT_EQ(qvl_run_app([port] {
                      in_io_settings([port](qvl_IOdialog& dialog) {
                          dialog.notebook->SetSelection(osc_page);
                          qvl_pointer_click_control(dialog.receive_osc_check);
                          ASSERT_TRUE(qvl_run_events_until([&dialog] { return dialog.receive_osc_check->IsChecked(); }));
                          dialog.receive_port_spin->SetValue(port);
                          confirm(dialog);
                      });
                      shut_down_program();
                  }),
                  0);
        result = qvl_run_app([port] {
            const qvl_ptr<qvl_widget> opacity = receiver("/qvl/render/opacity");
            ASSERT_TRUE(opacity);
            if (listens_on(port)) {
                EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/render/opacity", "f", "0.25"}), 0);
                EXPECT_TRUE(qvl_run_events_until([&opacity] { return opacity->get_value() == 0.25f; }));
            } else {
                ADD_FAILURE() << "nothing listens on port " << port;
            }
            shut_down_program();
        });
    }
    EXPECT_EQ(result, 0);
}

// With fresh user folders: the loopback MIDI port chosen in the dialog; after
// a start, "k" and controller 7 learnt on the events page with the real key
// and MIDI events, applied, handed to their devices and saved as a packed
// show; after a restart with that show the key and the controller drive
// their receivers.
TEST(io_dialog_program, a_learnt_key_and_controller_are_saved_with_the_show_and_work_after_a_restart_pointer)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    qvl_midi_loop::add();
    const std::string show = resources.data_folder() + "/learnt.qvl";
    ASSERT_EQ(qvl_run_app(choose_the_loop_port), 0);
    ASSERT_EQ(qvl_run_app([&show] { learn_and_save(show); }), 0);

    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(show), entries, problem)) << problem;
    EXPECT_EQ(mapping_lines(entries["qvl_saved.keyboardmappings"]),
              std::vector<std::string>{"0 107 /qvl/render/rotation"});
    EXPECT_EQ(mapping_lines(entries["qvl_saved.midimappings"]), std::vector<std::string>{"0 7 /qvl/render/opacity"});

    EXPECT_EQ(qvl_run_app(use_the_learnt_lines, show), 0);
}

// The script console closed with its own button shows again, readable, each
// time it is opened from the Settings menu or the events page.
TEST(io_dialog_program, the_script_console_closed_shows_again_each_time_it_is_opened_pointer)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    ASSERT_EQ(qvl_run_app([] {
                  run_steps({[] { open_close_and_open_console(open_console_from_menu, "the menu"); },
                             [] {
                                 in_io_settings([](qvl_IOdialog& dialog) {
                                     open_close_and_open_console(
                                         [&dialog] { open_console_from_events_page(dialog); }, "the events page");
                                     qvl_pointer_click_control(dialog.cancel_button);
                                     EXPECT_TRUE(qvl_run_events_until([&dialog] { return !dialog.IsModal(); }));
                                 });
                             },
                             [] { open_close_and_open_console(open_console_from_menu, "the menu after the dialog"); }});
                  shut_down_program();
              }),
              0);
}

// A settings file of an earlier version whose keyboard set holds a line of a
// time beyond a day beside a line within the bounds: after the start "k"
// drives its receiver, the log names the line left out by its keys and the
// settings file, and the events page and the settings written at the stop
// hold the line that works only.
TEST(io_dialog_program, a_stored_line_beyond_the_bounds_is_left_out_and_the_others_work_after_a_restart_pointer)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings(
        "config.xml",
        "<QuorvelleConfiguration20><Configuration0><keyboardmappings currentconfig=\"0\"><config0>"
        "<iomapline keyA=\"0\" keyB=\"107\" receiver=\"/qvl/render/rotation\" delta=\"0\" time=\"0\" type=\"1\"/>"
        "<iomapline keyA=\"0\" keyB=\"106\" receiver=\"/qvl/render/opacity\" delta=\"0.5\" time=\"172800000\" "
        "type=\"3\"/></config0></keyboardmappings></Configuration0></QuorvelleConfiguration20>");
    ASSERT_EQ(qvl_run_app([] {
                  EXPECT_TRUE(qvl_log_window_text().Contains(
                      "The mapping line of keyA \"0\", keyB \"106\" to \"/qvl/render/opacity\" in the mapping set "
                      "/keyboardmappings/config0/ in the settings was left out: the number time=\"172800000\" of "
                      "iomapline lies outside what a mapping line can hold (-86400000 to 86400000). Make the line "
                      "again in Settings > IO devices"))
                      << qvl_log_window_text();
                  const qvl_ptr<qvl_widget> rotation = receiver("/qvl/render/rotation");
                  ASSERT_TRUE(rotation);
                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  canvas->SetFocus();
                  ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));
                  wxUIActionSimulator keys;
                  keys.KeyDown('k');
                  EXPECT_TRUE(qvl_run_events_until([&rotation] { return rotation->get_value() == 1; }))
                      << "the line within the bounds works";
                  keys.KeyUp('k');
                  in_io_settings([](qvl_IOdialog& dialog) {
                      choose_device(dialog, qvl_IOdialog::keyboard_entry);
                      EXPECT_EQ(dialog.event_list->GetItemCount(), 1) << "the page lists the line that works";
                      confirm(dialog);
                  });
                  shut_down_program();
              }),
              0);
    const std::string settings = resources.read_settings("config.xml");
    EXPECT_EQ(settings.find("172800000"), std::string::npos) << "the settings hold the line that works only";
    EXPECT_NE(settings.find("/qvl/render/rotation"), std::string::npos);
}
