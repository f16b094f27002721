// The IO settings dialog: its window, its settings pages as the settings
// command fills them, and the choice of the device whose events it edits.
#include "core/qvl_setting_ranges.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/tools/qvl_io_dialog_test.h"
#include "video/qvl_audiomanager.h"

#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

namespace {

// The tests prepare the temporary store and the global device pointers first and open the dialog
// after that, because it picks its device and reads its mappings while it is built. From then on,
// clicks and choices go in as window events through the fixture's helpers. Results are read from
// the dialog's own controls, from the store and from a recorder of log lines. The device pointers
// are globals shared by all tests of the fixture, which sets them back to null after each one, so
// a test that makes no devices starts without any.
class io_dialog_test : public qvl_io_dialog_test {};

// Takes the read-only base class that combo boxes and list boxes share, so one loop serves both.
// The entries keep the control's order, and an empty control gives an empty vector.
std::vector<std::string> items_of(wxItemContainerImmutable* control)
{
    std::vector<std::string> items;
    for (unsigned int i = 0; i < control->GetCount(); ++i)
        items.push_back(control->GetString(i).utf8_string());
    return items;
}

// A mapping line of the stored set.
void store_line(qvl_settings& settings, const char* path, int key_a, int key_b, const char* receiver)
{
    TiXmlElement set("set");
    TiXmlElement line("iomapline");
    // How the two keys read in the table depends on the device: for the keyboard 0 and 97 show as
    // "a" and 1 and 98 as "(shift+)b", while for DMX 0 and 5 show as "5".
    line.SetAttribute("keyA", key_a);
    line.SetAttribute("keyB", key_b);
    line.SetAttribute("receiver", receiver);
    // TinyXML inserts a copy of the element, so the attributes have to be set before this call;
    // later changes to the local line would not reach the set.
    set.InsertEndChild(line);
    settings.set_children(path, set);
}

} // namespace

TEST_F(io_dialog_test, fresh_settings_show_its_title_size_pages_and_the_forms_initial_state)
{
    // The devices must exist before the dialog is opened: it connects to the chosen one while it
    // is built, and with none it would log a complaint instead of showing events.
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_EQ(dialog.GetTitle(), "Midi,Keyboard,DMX") << "whatever title the command passes";
    EXPECT_EQ(dialog.GetSize(), wxSize(965, 735));
    EXPECT_TRUE(dialog.HasFlag(wxWANTS_CHARS));
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    std::vector<std::string> titles;
    for (size_t page = 0; page < dialog.notebook->GetPageCount(); ++page)
        titles.push_back(dialog.notebook->GetPageText(page).utf8_string());
    // The order counts as well as the titles, since tests here select pages by index: 1 is
    // "DMX/Artnet" and 4 is "Audio Devices".
    EXPECT_EQ(titles, (std::vector<std::string>{"DMX/MIDI/Keyboard Events", "DMX/Artnet", "OSC", "MIDI/Generators",
                                                 "Audio Devices", "Wii"}));
    EXPECT_EQ(dialog.notebook->GetSelection(), 0);

    const std::vector<std::string> addresses = {"10.0.0.2 (one machine on typical subnet )",
                                                "192.168.0.10 (one machine on typical subnet )",
                                                "192.168.0.255 (typical subnet)"};
    EXPECT_EQ(items_of(dialog.send_address_combo), addresses);
    EXPECT_EQ(items_of(dialog.reply_address_combo), addresses);
    // Time synchronisation is offered just the subnet entry, the third of the list above, so its
    // preselected value differs from that of the send box.
    EXPECT_EQ(items_of(dialog.timesync_address_combo), std::vector<std::string>{addresses[2]});
    EXPECT_EQ(dialog.send_address_combo->GetValue(), addresses[0]);
    EXPECT_EQ(dialog.timesync_address_combo->GetValue(), addresses[2]);
    EXPECT_EQ(dialog.receive_port_spin->GetValue(), 7000);
    // Compared with the range table and not with a literal, so a changed fallback needs no change
    // here.
    EXPECT_EQ(dialog.audio_channels_spin->GetValue(), qvl_ranges::audio_bands.fallback);
    EXPECT_EQ(dialog.beat_detection_radio->GetSelection(), 0);
    // make_devices leaves MIDI out, and the list then holds a single blank row, which is selected.
    EXPECT_EQ(items_of(dialog.midi_devices_list), std::vector<std::string>{""});
    EXPECT_TRUE(dialog.midi_devices_list->IsSelected(0));

    // The command fills the texts from the store with their defaults.
    dialog.network_interface_text->SetValue(settings_->get_string("/io/dmx/artnet/", "networkinterface", "2.0.0.2"));
    dialog.short_name_text->SetValue(settings_->get_string("/io/dmx/artnet/", "shortname", "Quorvelle1"));
    const wxString long_name = "Quorvelle Mediaserver Number One ( The one behind the stage at the left side )";
    dialog.long_name_text->SetValue(settings_->get_string("/io/dmx/artnet/", "longname", long_name));
    EXPECT_EQ(dialog.network_interface_text->GetValue(), "2.0.0.2");
    EXPECT_EQ(dialog.short_name_text->GetValue(), "Quorvelle1");
    EXPECT_EQ(dialog.long_name_text->GetValue(), long_name);
    dialog.Show();
    // The row's widths mean something only once the window is shown and its page is in front.
    dialog.notebook->SetSelection(1);
    // The layout settles while events are handled, so the widths are polled: with a short name of
    // 100 pixels the long one must exceed 200.
    EXPECT_TRUE(qvl_run_events_until([&dialog] {
        return dialog.long_name_text->GetSize().x > 2 * dialog.short_name_text->GetSize().x;
    })) << "the long name takes the rest of the row";

    // Each control is paired with a name for the failure message, as a text field or a spin
    // control has no label that would identify it.
    const std::vector<std::pair<const char*, wxWindow*>> unavailable = {
        {"enlightenment", dialog.enlightenment_check}, {"soundlight", dialog.soundlight_check},
        {"patchelor label", dialog.patchelor_label},   {"e:cue", dialog.start_ecue_check},
        {"patchelor text", dialog.patchelor_text},     {"patchelor button", dialog.patchelor_button},
        {"wii", dialog.open_wii_check},                {"rs232", dialog.rs232_connect_check},
        {"com port", dialog.com_port_spin}};
    for (const auto& [what, control] : unavailable)
        EXPECT_FALSE(control->IsEnabled()) << what;
    for (wxWindow* control : {static_cast<wxWindow*>(dialog.open_artnet_check),
                              static_cast<wxWindow*>(dialog.enttec_check),
                              static_cast<wxWindow*>(dialog.translate_int_check)})
        EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();

    EXPECT_EQ(dialog.device_choice->GetSelection(), qvl_IOdialog::dmx_entry);
    EXPECT_EQ(dialog.device, the_dmx_device);
    // Nothing was chosen by hand, yet the store already holds the first entry, 0, after the dialog
    // has merely been opened.
    EXPECT_EQ(qvl_stored_number("/io/dialogsettings/", "lastopen", -1), 0);
    EXPECT_EQ(dialog.event_list->GetItemCount(), 0);
}

// Above OK and Cancel, below every page, one line says what each mark of
// the settings' labels means: "(r)", "(s)" and "(p)".
TEST_F(io_dialog_test, one_line_below_the_pages_says_what_the_marks_mean_own_display)
{
    make_devices();
    qvl_IOdialog& dialog = open_dialog();
    dialog.Show();
    wxStaticText* note = dialog.marks_line;
    EXPECT_EQ(note->GetLabel(), "(r): the setting needs an application restart;   (s): it may imply a security risk "
                                "(opening network ports etc.);   (p): it has a performance impact");
    // The two checks work together: this one pins the marks in use to exactly three, the next
    // demands that none of them goes unexplained. A fourth mark on some label therefore fails here
    // until the test is extended.
    EXPECT_EQ(qvl_marks_used(dialog), (std::set<std::string>{"(p)", "(r)", "(s)"}));
    EXPECT_EQ(qvl_unexplained_marks(dialog), std::set<std::string>());
    EXPECT_TRUE(note->IsShownOnScreen());
    // The rectangle is in the coordinates of the line's parent, so the comparisons below hold only
    // while the line, the notebook and the buttons are children of the dialog itself.
    const wxRect at = note->GetRect();
    EXPECT_GE(at.width, note->GetBestSize().x) << "whole";
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(at));
    // The casts give the braced list one element type; a notebook pointer and a button pointer
    // would not deduce to a common one.
    for (wxWindow* other : {static_cast<wxWindow*>(dialog.notebook), static_cast<wxWindow*>(dialog.ok_button),
                            static_cast<wxWindow*>(dialog.cancel_button)})
        EXPECT_FALSE(at.Intersects(other->GetRect())) << other->GetLabel();
}

TEST_F(io_dialog_test, the_stored_device_choice_opens_the_page_and_an_unknown_one_the_first)
{
    make_devices();
    // Keyboard and DMX get different lines, so the rows in the table tell which device's set was
    // really loaded, not just which entry is selected.
    store_line(*settings_, "/keyboardmappings/config0/", 0, 97, "/qvl/set");
    store_line(*settings_, "/dmxmappings/config0/", 0, 5, "/qvl/render");
    // A choice beyond the devices is replaced by the first, with one line.
    const struct {
        // The number put in the store, the entry expected to be selected, the expected table rows
        // and the number of log lines. 6 lies past the last device and -1 before the first; both
        // end at DMX.
        int stored;
        int shown;
        std::vector<std::string> rows;
        size_t lines;
    } cases[] = {
        {2, qvl_IOdialog::keyboard_entry, {"a | /qvl/set"}, 0},
        {3, qvl_IOdialog::wii_entry, {}, 0},
        {6, qvl_IOdialog::dmx_entry, {"5 | /qvl/render"}, 1},
        {-1, qvl_IOdialog::dmx_entry, {"5 | /qvl/render"}, 1},
    };
    for (const auto& stored : cases) {
        settings_->set_int("/io/dialogsettings/", "lastopen", stored.stored);
        // Recording starts before the dialog is opened, because the line about a replaced choice
        // is logged during construction.
        qvl_recorded_log log;
        qvl_IOdialog& dialog = open_dialog();
        EXPECT_EQ(dialog.device_choice->GetSelection(), stored.shown) << stored.stored;
        EXPECT_EQ(rows(), stored.rows) << stored.stored;
        EXPECT_EQ(log.count_starting_with("Settings: lastopen under /io/dialogsettings/ in "), stored.lines)
            << stored.stored;
        // The count above finds the expected line; this total shows that nothing else was logged,
        // which also covers the valid choices with 0 lines.
        EXPECT_EQ(log.lines.size(), stored.lines) << stored.stored;
        // open_dialog builds the new dialog before it releases the old one, so without this call
        // two dialogs would exist at once from the second round on.
        close_dialog();
    }
}

TEST_F(io_dialog_test, choosing_a_device_stores_it_at_once_and_wii_changes_nothing)
{
    make_devices();
    store_line(*settings_, "/keyboardmappings/config0/", 1, 98, "/qvl/editor");
    qvl_IOdialog& dialog = open_dialog();
    choose_device(qvl_IOdialog::keyboard_entry);
    EXPECT_EQ(qvl_stored_number("/io/dialogsettings/", "lastopen", -1), qvl_IOdialog::keyboard_entry);
    EXPECT_EQ(rows(), std::vector<std::string>{"(shift+)b | /qvl/editor"});
    // Picking Wii moves only the selection of the choice itself: the stored number, the connected
    // device and the table all stay with the keyboard.
    choose_device(qvl_IOdialog::wii_entry);
    EXPECT_EQ(qvl_stored_number("/io/dialogsettings/", "lastopen", -1), qvl_IOdialog::keyboard_entry);
    EXPECT_EQ(dialog.device, the_keyboard_device);
    EXPECT_EQ(rows(), std::vector<std::string>{"(shift+)b | /qvl/editor"});
    choose_device(qvl_IOdialog::timer_entry);
    EXPECT_EQ(qvl_stored_number("/io/dialogsettings/", "lastopen", -1), qvl_IOdialog::timer_entry);
    EXPECT_EQ(dialog.device, the_timer_device);
    // No mapping was stored for the timer, so an empty table shows that the keyboard's row was
    // removed on the change.
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(dialog.learn_button->GetLabel(), "---") << "the timer's text for no event";
}

TEST_F(io_dialog_test, a_device_that_does_not_exist_is_reported_and_leaves_the_page_empty)
{
    // The first complaint comes while the dialog is built, so the recorder has to be there
    // already.
    qvl_recorded_log log;
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_EQ(dialog.device, nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Please select IO first"});
    for (int button : {qvl_IOdialog::add_button_id, qvl_IOdialog::apply_button_id, qvl_IOdialog::remove_button_id,
                       qvl_IOdialog::load_button_id, qvl_IOdialog::save_button_id,
                       qvl_IOdialog::save_html_button_id}) {
        // Cleared for each button, so that every press must give exactly one complaint of its own.
        log.lines.clear();
        settings_->set_string("/stability/", "lasterror", "noerror");
        press(button);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Please select IO first"}) << button;
    }
    log.lines.clear();
    // Learn, up and down do nothing without a device and, unlike the buttons above, say nothing
    // either.
    for (int button : {qvl_IOdialog::learn_button_id, qvl_IOdialog::up_button_id, qvl_IOdialog::down_button_id})
        press(button);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(dialog.event_list->GetItemCount(), 0);
    EXPECT_EQ(dialog.learn_button->GetLabel(), "--/--");
}

TEST_F(io_dialog_test, choosing_a_device_that_does_not_exist_after_one_that_does_empties_the_table)
{
    // Made by hand because make_devices would also create the TUIO device, and this test needs
    // that one to be absent.
    keyboard_ = std::make_unique<qvl_iokeyboard>();
    the_keyboard_device = keyboard_.get();
    store_line(*settings_, "/keyboardmappings/config0/", 0, 97, "/qvl/set");
    settings_->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_EQ(rows(), std::vector<std::string>{"a | /qvl/set"});
    // Started after opening, so that only what the change of device logs is counted.
    qvl_recorded_log log;
    choose_device(qvl_IOdialog::tuio_entry);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Please select IO first"});
    EXPECT_EQ(dialog.device, nullptr);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(dialog.suggestion_choice->GetCount(), 0u);
}

// The audio page with a private PulseAudio behind ALSA's default device: one
// device of 32 channels. (Under ALSA's null device, which has no bound on its
// buffer, each of the page's sample-rate probes made a buffer of gigabytes.)
TEST_F(io_dialog_test, pulse_the_audio_page_shows_the_open_stream_and_a_refused_reopen_keeps_it)
{
    // The fixture's SetUp stored false here. The value has to be true before the audio manager is
    // obtained on the next line, or there would be no stream to show.
    settings_->set_bool("/audiomanager/out/", "open_audio", true);
    qvl_use<qvl_audiomanager> audio;
    ASSERT_EQ(audio->channel_count(), 32);
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_EQ(dialog.out_device_choice->GetStringSelection(), "default    (ALSA)");
    EXPECT_EQ(dialog.in_device_choice->GetStringSelection(), "default    (ALSA)");
    EXPECT_EQ(dialog.samplerate_choice->GetStringSelection(), "44100");
    // Seconds become whole milliseconds and the cast cuts the fraction off: 0.0464 gives 46.
    EXPECT_EQ(dialog.latency_slider->GetValue(), static_cast<int>(audio->get_latency(false) * 1000));
    EXPECT_TRUE(dialog.reopen_button->IsEnabled());

    std::vector<std::string> shown;
    ASSERT_TRUE(dialog.samplerate_choice->SetStringSelection("48000"));
    // Reopening ends in a modal box, which would block the test; the hook answers it with OK and
    // keeps its title and message, joined by " | ".
    wxTEST_DIALOG(press(qvl_IOdialog::reopen_button_id), qvl_box_answer(wxID_OK, &shown));
    EXPECT_EQ(shown, std::vector<std::string>{"Quorvelle: Success | Success"});
    EXPECT_EQ(audio->get_sample_rate(), 48000);

    // The answer object appends to this vector, so the first box's text has to go before the
    // second one is compared.
    shown.clear();
    // 7 is put into the list by the test itself to get a rate that the device refuses. Append
    // returns the new entry's index, which is then selected.
    dialog.samplerate_choice->SetSelection(static_cast<int>(dialog.samplerate_choice->Append("7")));
    const double before = audio->get_time_ms();
    wxTEST_DIALOG(press(qvl_IOdialog::reopen_button_id), qvl_box_answer(wxID_OK, &shown));
    const double after = audio->get_time_ms();
    EXPECT_EQ(shown, std::vector<std::string>{"Quorvelle: Open Audio Device Failed: Invalid sample rate | Open Audio "
                                              "Device Failed: Invalid sample rate"});
    // The rate is that of the last successful reopen, not the 44100 the stream started with.
    EXPECT_EQ(audio->get_sample_rate(), 48000) << "the stream that ran runs again";
    EXPECT_EQ(audio->channel_count(), 32);
    EXPECT_GE(after, before);
    // An unchanged time would pass the comparison above, so this waits until the clock has really
    // moved on by more than 100 ms.
    EXPECT_TRUE(qvl_run_events_until([&audio, after] { return audio->get_time_ms() > after + 100; }))
        << "the clock goes on";
}

TEST_F(io_dialog_test, without_an_audio_stream_the_lists_stay_empty_and_reopen_is_off)
{
    qvl_IOdialog& dialog = open_dialog();
    EXPECT_EQ(dialog.out_device_choice->GetCount(), 0u);
    EXPECT_EQ(dialog.in_device_choice->GetCount(), 0u);
    // Unlike the device lists, the sample rate list keeps one entry even without a stream.
    EXPECT_EQ(dialog.samplerate_choice->GetCount(), 1u);
    EXPECT_EQ(dialog.latency_slider->GetValue(), 0);
    EXPECT_FALSE(dialog.reopen_button->IsEnabled());
    EXPECT_GT(dialog.out_device_choice->GetMinSize().x, dialog.GetTextExtent("default    (ALSA)").x)
        << "room for a device's name";
}

// A drag snaps down to a multiple of 5 ms; a step of the arrow keys moves a
// whole 5 ms either way.
TEST_F(io_dialog_test, the_latency_slider_snaps_to_steps_of_five_own_display)
{
    qvl_own_display_if_asked();
    qvl_IOdialog& dialog = open_dialog();
    wxSlider* slider = dialog.latency_slider;
    dialog.Show();
    // The slider's page has to be in front for the slider to take the focus, and the simulated
    // keys go to whichever window has it.
    dialog.notebook->SetSelection(4);
    slider->SetFocus();
    ASSERT_TRUE(qvl_run_events_until([slider] { return slider->HasFocus(); }));
    // The corrected value may arrive only after further events, so it is waited for rather than
    // read at once.
    const auto settles_at = [slider](int value) {
        return qvl_run_events_until([slider, value] { return slider->GetValue() == value; });
    };
    // SetValue sends no event, so the drag is delivered by hand below. 998 leaves 3 over a
    // multiple of 5 and becomes 995.
    slider->SetValue(998);
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 998);
    drag.SetEventObject(slider);
    slider->ProcessWindowEvent(drag);
    EXPECT_TRUE(settles_at(995));

    // These are real key strokes through the display, so the slider's native key handling takes
    // part, unlike with the scroll event built above.
    wxUIActionSimulator keys;
    keys.Char(WXK_RIGHT);
    EXPECT_TRUE(settles_at(1000));
    slider->SetValue(995);
    keys.Char(WXK_LEFT);
    EXPECT_TRUE(settles_at(990));
    EXPECT_EQ(slider->GetLineSize(), 5);
    // A value between multiples, as the stream's latency shows, goes on to
    // the next multiple the way it was stepped.
    slider->SetValue(991);
    // One step leads from 991 to 996, which is then rounded up in the direction of travel to 1000;
    // rounding down as a drag does would give 995.
    keys.Char(WXK_RIGHT);
    EXPECT_TRUE(settles_at(1000)) << slider->GetValue();
    slider->SetValue(994);
    // The mirror case: 994 less 5 is 989, rounded down to 985.
    keys.Char(WXK_LEFT);
    EXPECT_TRUE(settles_at(985)) << slider->GetValue();
}
