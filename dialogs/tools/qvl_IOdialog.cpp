/*
 * Builds and runs a dialog that edits the event mapping of one input device at a time, beside tabs
 * of DMX, OSC, MIDI, audio and Wii controls. Choosing a device reads its mapping into lines, a
 * working copy shown as a table; selecting a row loads that line into the fields, and Apply writes
 * the fields back into it. Edits reach the device only through hand_back_lines, which asks first
 * and has to run before device changes or lines are read anew. Learning arms two controls on the
 * device, and the dialog passes its own key events to the keyboard device.
 */
#include "dialogs/tools/qvl_IOdialog.h"

#include "core/qvl_log.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_number_validator.h"
#include "core/qvl_progressdialog.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_document_bounds.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_validator.h"
#include "core/qvl_utils.h"
#include "dialogs/tools/qvl_example_addresses.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "dialogs/tools/qvl_setting_marks.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_iotuio.h"
#include "video/qvl_audiomanager.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

const wxString dialog_settings_path = "/io/dialogsettings/";
const wxSize dialog_size(965, 735);
const wxSize notebook_min_size(850, 650);
const wxSize event_list_min_size(400, 400);
constexpr int scroll_step = 10;
constexpr int learn_button_min_width = 100;
constexpr int script_text_min_height = 200;
// The "Event" column is never narrower.
constexpr int event_column_min_width = 80;
// Room beside the widest receiver, as the list leaves it when it fits a
// column to its texts.
constexpr int target_column_margin = 10;
// How often a large set being shown repaints its progress, in rows.
constexpr int progress_rows = 100;
// Held untranslated, because a constant at namespace scope is set up before the program can choose
// a language; its users wrap it in _() at the moment they show or measure it.
const wxString no_event_text = "now generate event";
const wxString audio_device_placeholder = "Longest Audio Device Name You Can Imagine";
// Types below this one take neither a value nor a time.
constexpr int first_timed_type = 3;

// The order counts: create_osc_page takes the third item by its index as the one preset of the
// time sync box, while the send and reply boxes offer the whole list.
const char* const send_address_items[] = {"10.0.0.2 (one machine on typical subnet )",
                                           "192.168.0.10 (one machine on typical subnet )",
                                           "192.168.0.255 (typical subnet)"};
const char* const time_presets[] = {"0", "1", "10", "100", "200", "500", "1000", "2000", "10000"};
const char* const value_presets[] = {"10.0", "1.0", "0.1", "0.0", "-0.1"};

template <size_t n>
wxArrayString texts(const char* const (&items)[n])
{
    // The array's length is deduced from the argument, so a preset can be added to a table above
    // without a count to keep in step.
    wxArrayString array;
    for (const char* item : items)
        array.Add(item);
    return array;
}

wxArrayString translated(const wxArrayString& items)
{
    // The look-up happens at run time, when the dialog is built, since the tables hold plain
    // strings that no translation has touched yet.
    wxArrayString array;
    for (const wxString& item : items)
        array.Add(wxGetTranslation(item));
    return array;
}

// A field of a setting's range that refuses what lies beyond it where it is
// typed.
wxSpinCtrl* spin(wxWindow* page, const qvl_int_setting& setting, int min_width = wxDefaultCoord)
{
    // The control starts at the setting's fallback and is limited to least and most, so the range
    // is stated once, in the setting, and a change there reaches the field without an edit here.
    auto* control = new wxSpinCtrl(page, wxID_ANY, wxString::Format("%d", setting.fallback), wxDefaultPosition,
                                   wxDefaultSize, wxSP_ARROW_KEYS, setting.least, setting.most, setting.fallback);
    // The toolkit's spin buttons need room for their own buttons besides the number.
    control->SetMinSize(wxSize(std::max(min_width, control->GetBestSize().x), wxDefaultCoord));
    qvl_number_validator::attach(control);
    return control;
}

wxCheckBox* check(wxWindow* page, const wxString& label)
{
    return new wxCheckBox(page, wxID_ANY, label);
}

wxStaticText* label(wxWindow* page, const wxString& text)
{
    return new wxStaticText(page, wxID_ANY, text);
}

wxComboBox* address_combo(wxWindow* page, const wxArrayString& items)
{
    // The first item is also the text shown at the start, so the list must hold at least one
    // entry. The box stays editable: an address outside the list can be typed.
    return new wxComboBox(page, wxID_ANY, items[0], wxDefaultPosition, wxDefaultSize, items, wxCB_DROPDOWN);
}

// An editable drop-down box whose items construction fills later.
wxComboBox* editable_combo(wxWindow* page)
{
    return new wxComboBox(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxCB_DROPDOWN);
}

// A row of controls, each with a border all round and centred vertically.
wxBoxSizer* control_row(std::initializer_list<wxWindow*> controls, int border = 5)
{
    // The row is allocated here and belongs to nobody until the caller adds it to another sizer,
    // which then owns it. More items may be added to the returned row first, as several layout
    // methods do.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : controls)
        row->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, border);
    return row;
}

// A group of the page, as wide as the page.
wxStaticBoxSizer* add_group(wxSizer* page, wxStaticBox* box, int orientation, int proportion = 0)
{
    // The page's sizer owns the group once it is added, and the returned pointer serves only to
    // fill it. A proportion above 0 lets the group take a share of the page's spare height.
    auto* group = new wxStaticBoxSizer(box, orientation);
    page->Add(group, proportion, wxEXPAND | wxALL, 5);
    return group;
}

// A number typed into a field; 0 for text that is no finite number.
double typed_number(wxString text)
{
    double number = 0;
    // The text is a copy, so trimming leaves the field as it is. The whole text must be a number
    // with a decimal point, whatever the user's locale: " 2.5 " gives 2.5, while "2,5", "5x" and
    // an empty text give 0. The finite test turns "inf" and "nan", which may convert, into 0 as
    // well.
    return text.Trim().Trim(false).ToCDouble(&number) && std::isfinite(number) ? number : 0;
}

// The field of a number of a mapping line (its attribute) refuses, where it
// is typed, text that is no number within the range a mapping line holds;
// an empty field stands for 0.
void check_line_number(wxWindow* field, const char* attribute)
{
    // The result is dereferenced unchecked, so the attribute must be one that the line bounds have
    // a range for. The lambda below keeps a reference to that range after this function returns,
    // so the bounds have to outlive the field.
    const qvl_number_range& range = *qvl_iomapline::line_bounds().range_of(attribute, nullptr);
    qvl_text_validator::attach(field, [field, &range](const wxString& typed) {
        wxString text = typed;
        text.Trim().Trim(false);
        double number = 0;
        // An empty result means the text is accepted. A "nan" that converts is refused all the
        // same, since it fails both comparisons, and an infinity fails one of them.
        if (text.empty() || (text.ToCDouble(&number) && number >= range.lowest && number <= range.highest))
            return wxString();
        return wxString::Format(_("%s: \"%s\" is not a number from %.0f to %.0f."),
                                qvl_number_validator::caption_of(field), typed, range.lowest, range.highest);
    });
}

wxString five_decimals(double number)
{
    // The number is written with a decimal point in every locale, the form that typed_number and
    // the check of the field read back; 0.1 becomes "0.10000".
    return wxString::FromCDouble(number, 5);
}

// The width the button needs to show the label whole.
int width_with_label(wxButton* button, const wxString& label)
{
    // The button measures only the label it carries, so the wanted one is put on for the
    // measurement and the shown one put back before returning. The caller sees the button
    // unchanged.
    const wxString shown = button->GetLabel();
    button->SetLabel(label);
    const int width = button->GetBestSize().x;
    button->SetLabel(shown);
    return width;
}

} // namespace

// Controls listed here need the fixed identifiers of the class, whereas those made with wxID_ANY
// are bound by pointer in bind_events_page. The char hook sees a key before the focused control
// does, which lets on_char_hook keep a learnt key away from it.
wxBEGIN_EVENT_TABLE(qvl_IOdialog, wxDialog)
    EVT_CHOICE(qvl_IOdialog::device_choice_id, qvl_IOdialog::on_device_selected)
    EVT_BUTTON(qvl_IOdialog::up_button_id, qvl_IOdialog::on_move_up)
    EVT_BUTTON(qvl_IOdialog::down_button_id, qvl_IOdialog::on_move_down)
    EVT_BUTTON(qvl_IOdialog::add_button_id, qvl_IOdialog::on_add_line)
    EVT_BUTTON(qvl_IOdialog::remove_button_id, qvl_IOdialog::on_remove_line)
    EVT_BUTTON(qvl_IOdialog::load_button_id, qvl_IOdialog::on_load_lines)
    EVT_BUTTON(qvl_IOdialog::save_button_id, qvl_IOdialog::on_save_lines)
    EVT_BUTTON(qvl_IOdialog::save_html_button_id, qvl_IOdialog::on_save_html)
    EVT_BUTTON(qvl_IOdialog::learn_button_id, qvl_IOdialog::on_learn)
    EVT_BUTTON(qvl_IOdialog::apply_button_id, qvl_IOdialog::on_apply_line)
    EVT_BUTTON(qvl_IOdialog::reopen_button_id, qvl_IOdialog::on_reopen_audio)
    EVT_NOTEBOOK_PAGE_CHANGING(qvl_IOdialog::notebook_id, qvl_IOdialog::on_page_changing)
    EVT_CHAR_HOOK(qvl_IOdialog::on_char_hook)
wxEND_EVENT_TABLE()

// ---- Construction ----

qvl_IOdialog::qvl_IOdialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                           const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE | wxWANTS_CHARS),
      type_names_(qvl_eventmap_lines::type_names())
{
    // The notebook comes first because it is the parent of the pages. Each create method appends
    // its own page, so the order of these calls is the order of the tabs.
    notebook = new wxNotebook(this, notebook_id);
    create_events_page();
    create_dmx_page();
    create_osc_page();
    create_midi_page();
    create_audio_page();
    create_wii_page();
    ok_button = new wxButton(this, wxID_OK, wxEmptyString);
    cancel_button = new wxButton(this, wxID_CANCEL, wxEmptyString);
    marks_line = qvl_setting_marks_line(
        this, {qvl_setting_mark::restart, qvl_setting_mark::security, qvl_setting_mark::performance});
    bind_events_page();
    // This selects the first item of lists that still hold only their placeholders, so it has to
    // run before fill_audio_lists empties them.
    set_properties();
    do_layout();
    disable_unavailable_controls();
    fill_audio_lists();
    // The type names must be in their box before select_last_device runs, because loading a line
    // selects its type there by index.
    init_events_page();
    select_last_device();
    // The walk reaches only windows that exist at this moment, so it comes after everything else
    // is built. A control created later would need its own binding for key releases.
    bind_key_releases(this);
}

qvl_IOdialog::~qvl_IOdialog()
{
    // This runs however the dialog was closed, so mapping edits do not depend on OK: after Cancel,
    // too, the user is asked whether to use them. It needs device and lines, which are still alive
    // in the destructor's body.
    hand_back_lines();
    // A learn still armed must not reach a later window of the same id.
    for (qvl_iobase* each : qvl_iobase::devices()) {
        // The learn may have been armed on a device that was current earlier, since choosing
        // another device does not disarm it. That is why the loop goes through the whole list and
        // not just the current device.
        each->disarm_learn_control(learn_button->GetId());
        each->disarm_learn_control(event_text->GetId());
    }
    // Keys still held come up where the dialog no longer sees them.
    if (the_keyboard_device)
        the_keyboard_device->release_held_keys();
}

void qvl_IOdialog::create_events_page()
{
    events_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxPanel* page = events_page;
    // The controls are siblings of the static boxes and not their children, so each box is created
    // before the controls it will surround; otherwise it could cover them on some platforms.
    action_box = new wxStaticBox(page, wxID_ANY, _("Do Action"));
    script_box = new wxStaticBox(page, wxID_ANY, _("Do Script"));
    event_settings_box = new wxStaticBox(page, wxID_ANY, _("Event Settings"));
    events_box = new wxStaticBox(page, wxID_ANY, _("Events"));
    // The position of a name is what on_device_selected gets as the selection and compares with
    // the entry constants. The names must therefore keep the order of those constants, and their
    // number must be device_entries.
    const wxString devices[] = {_("DMX"), _("Midi"), _("Keyboard"), _("Wii"), _("Timer"), _("Tuio")};
    device_choice = new wxChoice(page, device_choice_id, wxDefaultPosition, wxDefaultSize, device_entries, devices);
    event_list = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxSUNKEN_BORDER);
    up_button = new wxButton(page, up_button_id, _("^"));
    down_button = new wxButton(page, down_button_id, _("v"));
    add_button = new wxButton(page, add_button_id, _("+"));
    remove_button = new wxButton(page, remove_button_id, _("-"));
    load_button = new wxButton(page, load_button_id, _("Load"));
    save_button = new wxButton(page, save_button_id, _("Save"));
    save_html_button = new wxButton(page, save_html_button_id, _("Save as HTML"));
    event_label = label(page, _("Event"));
    learn_button = new wxButton(page, learn_button_id, "--/--");
    event_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_CENTRE);
    suggestion_choice = new wxChoice(page, wxID_ANY);
    receiver_label = label(page, _("Receiver"));
    receiver_combo = editable_combo(page);
    type_label = label(page, _("Type"));
    type_combo = editable_combo(page);
    time_label = label(page, _("Time"));
    time_combo = editable_combo(page);
    value_label = label(page, _("Value"));
    value_combo = editable_combo(page);
    // This text stands only until the first line is loaded; load_line_into_fields then replaces it
    // with the line's script, which may be empty.
    script_text = new wxTextCtrl(page, wxID_ANY, _("( disabled )"), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_RICH | wxHSCROLL);
    console_checkbox = check(page, _("Show Javascript Console"));
    apply_button = new wxButton(page, apply_button_id, _("Apply"));
    notebook->AddPage(events_page, _("DMX/MIDI/Keyboard Events"));
}

void qvl_IOdialog::create_dmx_page()
{
    dmx_page = new wxPanel(notebook, dmx_page_id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxPanel* page = dmx_page;
    artnet_box = new wxStaticBox(page, wxID_ANY, _("ArtNet"));
    open_artnet_check = check(page, _("Open Artnet (r)"));
    network_interface_label = label(page, _("Network Interface"));
    network_interface_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString);
    artnet_port_label = label(page, _("Port"));
    artnet_port_spin = spin(page, qvl_ranges::artnet_port, 60);
    artnet_subnet_label = label(page, _("Subnet"));
    artnet_subnet_spin = spin(page, qvl_ranges::artnet_subnet, 60);
    artnet_names_label = label(page, _("Artnet Short Name / Artnet Long Name"));
    short_name_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString);
    long_name_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString);
    dmx_devices_box = new wxStaticBox(page, wxID_ANY, _("DMX IO Devices"));
    enttec_label = label(page, _("Enttec"));
    enttec_check = check(page, _("Enttec DMX USB Pro (r)"));
    soundlight_label = label(page, _("Soundlight"));
    soundlight_check = check(page, _("Prefer SoundLight Equipment (r)"));
    enlightenment_label = label(page, _("Digital Enlightenment"));
    enlightenment_check = check(page, _("Prefer Digital Enlightenment equipment (r)"));
    ecue_box = new wxStaticBox(page, wxID_ANY, _("e:cue DMX Video Output"));
    start_ecue_check = check(page, _("Start e:cue DMX to Butler Output"));
    ecue_line = new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    patchelor_label = new wxStaticText(page, wxID_ANY, _("Patchelor Filename"), wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_CENTRE_HORIZONTAL);
    patchelor_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString);
    patchelor_button = new wxButton(page, patchelor_button_id, _("..."));
    notebook->AddPage(dmx_page, _("DMX/Artnet"));
}

void qvl_IOdialog::create_osc_page()
{
    // The only page that can scroll. It does so by the rate that set_properties gives it, since a
    // scrolled window without a rate shows no scroll bars.
    osc_page = new wxScrolledWindow(notebook, osc_page_id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxScrolledWindow* page = osc_page;
    const wxArrayString send_addresses = translated(texts(send_address_items));
    osc_receive_box = new wxStaticBox(page, wxID_ANY,
                                      _("Receive OSC ( Needed for LAN based remote control eg. receiving DMX from "
                                        "e:cue, pure data, Pulsewarden etc. )"));
    receive_osc_check = check(page, _("Receive OSC(r)(s)(p)"));
    receive_port_label = label(page, _("Listen on port"));
    receive_port_spin = spin(page, qvl_ranges::osc_receive_port, 80);
    log_received_check = check(page, _("Log received data"));
    ignore_preload_clear_check = check(page, _("Ignore 'preload clear' commands"));
    osc_rs232_box = new wxStaticBox(page, wxID_ANY, _("Receive OSC over RS232"));
    rs232_connect_check = check(page, _("Connect on start (r)"));
    com_port_label = label(page, _("Com Port"));
    com_port_spin = spin(page, qvl_ranges::osc_serial_port, 50);
    translate_int_check = check(page, _("Translate Integer Range ( 0..65535, Creston etc )"));
    osc_send_box = new wxStaticBox(
        page, wxID_ANY, _("Send OSC ( Useful to sync a pool of Quorvelle systems - NOT needed for eg. Pulsewarden )"));
    send_osc_check = check(page, _("Send OSC(s)(p)"));
    send_port_label = label(page, _("To Port"));
    send_port_spin = spin(page, qvl_ranges::osc_send_port, 80);
    send_address_label = label(page, _("To host/subnet"));
    send_address_combo = address_combo(page, send_addresses);
    send_filter_label = label(page, _("Filter string"));
    send_filter_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    osc_timesync_box = new wxStaticBox(page, wxID_ANY,
                                       _("Broadcast And Receive Time Over OSC ( Useful to time-sync a pool of Quorvelle "
                                         "systems - NOT needed for eg. Pulsewarden )"));
    timesync_check = check(page, _("Broadcast And Receive Time Over OSC(r)(s)"));
    timesync_address_label = label(page, _("to host/subnet"));
    timesync_address_combo = address_combo(page, wxArrayString(1, &send_addresses[2]));
    forward_io_events_check = check(page, _("Forward IO Events"));
    osc_reply_box = new wxStaticBox(
        page, wxID_ANY, _("OSC reply channel ( Reply to received osc commands. Needed for eg. Pulsewarden )"));
    send_replies_check = check(page, _("Send OSC command replies"));
    reply_port_label = label(page, _("To Port"));
    reply_port_spin = spin(page, qvl_ranges::osc_reply_port, 80);
    reply_address_label = label(page, _("to host/subnet"));
    reply_address_combo = address_combo(page, send_addresses);
    notebook->AddPage(osc_page, _("OSC"));
}

void qvl_IOdialog::create_midi_page()
{
    midi_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxPanel* page = midi_page;
    midi_devices_box = new wxStaticBox(page, wxID_ANY, _("Midi Device Selection"));
    // One blank item gives set_properties an item 0 to select, as an empty list would have none.
    const wxString empty_entry;
    midi_devices_list = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, &empty_entry, wxLB_MULTIPLE);
    midi_line = new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    translate_note_check = check(page, _("Translate NoteOn/NoteOff"));
    motor_fader_check = check(page, _("Send Midi to Motor Fader"));
    sync_mtc_check = check(page, _("Sync Time to MTC (r)"));
    timecode_playlist_check = check(page, _("Send Timecode to Playlist(r)"));
    audio_analyzer_box = new wxStaticBox(page, wxID_ANY, _("Audio"));
    audio_analyzer_check = check(page, _("Open Audio Analyzer(r)(p)"));
    audio_channels_label = label(page, _("Number of Channels (r)"));
    audio_channels_spin = spin(page, qvl_ranges::audio_bands);
    time_loop_box = new wxStaticBox(page, wxID_ANY, _("Time Loop"));
    show_beat_loop_check = check(page, _("Show beat loop(r)"));
    const wxString detection_types[] = {_("automatic"), _("manual"), _("midi sync")};
    beat_detection_radio = new wxRadioBox(page, wxID_ANY, _("beat detection type"), wxDefaultPosition, wxDefaultSize,
                                          3, detection_types, 1, wxRA_SPECIFY_COLS);
    notebook->AddPage(midi_page, _("MIDI/Generators"));
}

void qvl_IOdialog::create_audio_page()
{
    audio_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxPanel* page = audio_page;
    audio_output_box = new wxStaticBox(page, wxID_ANY, _("Audio Output"));
    open_audio_label = label(page, _("Open Audio (r)"));
    open_audio_check = check(page, _("( Audio stream time is used as a very precise clock for video display, too. )"));
    out_device_label = label(page, _("Device"));
    out_device_choice = new wxChoice(page, out_device_choice_id, wxDefaultPosition, wxDefaultSize, 1,
                                     &audio_device_placeholder);
    in_device_label = label(page, _("IN Device"));
    in_device_choice = new wxChoice(page, in_device_choice_id, wxDefaultPosition, wxDefaultSize, 1,
                                    &audio_device_placeholder);
    // The placeholder gives both choices their width, which they keep when
    // the devices replace it.
    for (wxChoice* choice : {out_device_choice, in_device_choice})
        choice->SetMinSize(choice->GetBestSize());
    samplerate_label = label(page, _("Samplerate"));
    const wxString empty_entry;
    samplerate_choice = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, &empty_entry);
    latency_label = label(page, _("Latency"));
    // The slider counts whole milliseconds, from none to one second. fill_audio_lists converts the
    // stream's seconds to this unit and on_reopen_audio converts them back.
    latency_slider = new wxSlider(page, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxDefaultSize,
                                  wxSL_HORIZONTAL | wxSL_LABELS);
    reopen_button = new wxButton(page, reopen_button_id, _("Reopen"));
    audio_settings_box = new wxStaticBox(page, wxID_ANY, _("Audio Settings"));
    fade_behaviour_label = label(page, _("Audio Fade Behaviour"));
    cascading_fade_check = check(page, _("Use Cascading Fade"));
    silent_without_layer_check = check(page, _("Clips without Layers are silent"));
    notebook->AddPage(audio_page, _("Audio Devices"));
}

void qvl_IOdialog::create_wii_page()
{
    wii_page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wii_box = new wxStaticBox(wii_page, wxID_ANY, _("Wii"));
    open_wii_check = check(wii_page, _("Open Wii Controller (r)"));
    notebook->AddPage(wii_page, _("Wii"));
}

// The controls with automatic identifiers.
void qvl_IOdialog::bind_events_page()
{
    event_list->Bind(wxEVT_LIST_ITEM_SELECTED, &qvl_IOdialog::on_line_selected, this);
    suggestion_choice->Bind(wxEVT_CHOICE, &qvl_IOdialog::on_suggestion_selected, this);
    // One handler serves all four boxes, because update_value_fields reads the type afresh
    // whichever box changed. The event comes only when an item is picked from a list; a type that
    // is typed takes effect when typed_line_fits runs.
    for (wxComboBox* combo : {receiver_combo, type_combo, time_combo, value_combo})
        combo->Bind(wxEVT_COMBOBOX, &qvl_IOdialog::on_type_changed, this);
    console_checkbox->Bind(wxEVT_CHECKBOX, &qvl_IOdialog::on_console_checkbox, this);
    // Each kind of move is bound by its own event type, since on_latency_scroll tells the
    // direction from the type alone.
    for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        latency_slider->Bind(type, &qvl_IOdialog::on_latency_scroll, this);
}

void qvl_IOdialog::set_properties()
{
    SetTitle(_("Midi,Keyboard,DMX"));
    // This replaces the size the base class was constructed with, so the constructor's size
    // argument does not decide how large the dialog opens.
    SetSize(dialog_size);
    notebook->SetMinSize(notebook_min_size);
    osc_page->SetScrollRate(scroll_step, scroll_step);
    patchelor_text->SetMinSize(wxSize(300, wxDefaultCoord));
    send_filter_text->SetMinSize(wxSize(300, 150));
    midi_devices_list->SetSelection(0);
    beat_detection_radio->SetSelection(0);
    out_device_choice->SetSelection(0);
    in_device_choice->SetSelection(0);
    samplerate_choice->SetSelection(0);
    // An arrow key moves the slider by this much. From a multiple of the step it therefore lands
    // on the next one, and snap_latency has nothing left to correct.
    latency_slider->SetLineSize(latency_step);
    receive_osc_check->SetToolTip(_("Check this to listen to OSC commands"));
    receive_port_spin->SetToolTip(_("Port number to open. If you have a webserver port '80' may be in use already"));
    ignore_preload_clear_check->SetToolTip(_("VERY RARE USE - only use this with\n old Pulsewarden Versions"));
    const wxString send_tip = _("Check this to send OSC commands. Be aware of network traffic issues.");
    send_osc_check->SetToolTip(send_tip);
    send_replies_check->SetToolTip(send_tip);
    send_port_spin->SetToolTip(_("The port you send to. Other applications must listen to this port."));
    for (wxComboBox* combo : {send_address_combo, timesync_address_combo, reply_address_combo})
        combo->SetToolTip(_("Choose a range or type in your own. '255' defines subnets."));
    send_filter_text->SetToolTip(_("OSC sending filter: (+,-,/),*token*,comment\n+,*translationX*,osc adresspatterns "
                                   "must contain 'translationX'\n-,*speed*, osc adresspatterns must not contain "
                                   "'speed'\n-,*position*, osc adresspatterns must not contain 'position'\n"));
    timesync_check->SetToolTip(_("Check this to sync a pool of Quorvelle programs.\nLowest IP will be master"));
    reply_port_spin->SetToolTip(_("The port you send your replies to."));
    device_choice->SetSelection(dmx_entry);
    event_list->SetMinSize(event_list_min_size);
    // The learn text may be wider than any key name, so the width is reserved in advance: at least
    // 100, or more where the translated text needs it. The button then keeps its place in the row
    // when a learn swaps its label.
    learn_button->SetMinSize(wxSize(std::max(learn_button_min_width, width_with_label(learn_button, _(no_event_text))),
                                    wxDefaultCoord));
    // The extent covers the bare text only; GetSizeFromTextSize adds the field's own borders and
    // margins, so the learn text fits whole.
    event_text->SetMinSize(event_text->GetSizeFromTextSize(event_text->GetTextExtent(_(no_event_text))));
    learn_button->SetToolTip(_("Press Button to Learn"));
    suggestion_choice->SetToolTip(_("Event suggestions"));
    script_text->SetMinSize(wxSize(wxDefaultCoord, script_text_min_height));
}

// ---- Layout ----

void qvl_IOdialog::do_layout()
{
    layout_events_page();
    layout_dmx_page();
    layout_osc_page();
    layout_midi_page();
    layout_audio_page();
    layout_wii_page();
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Only the notebook has a proportion, so all height beyond the minimum goes to it, and the
    // marks and buttons stay at their natural height below.
    column->Add(notebook, 1, wxEXPAND);
    column->Add(marks_line, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(control_row({ok_button, cancel_button}), 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(column);
    Layout();
    Centre(wxBOTH);
}

void qvl_IOdialog::layout_events_page()
{
    auto* events = new wxStaticBoxSizer(events_box, wxVERTICAL);
    events->Add(device_choice, 0, wxALL | wxEXPAND, 5);
    events->Add(event_list, 1, wxEXPAND);
    for (wxBoxSizer* buttons : {control_row({up_button, down_button}, 2), control_row({add_button, remove_button}, 2),
                                control_row({load_button, save_button}, 2), control_row({save_html_button}, 2)})
        events->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

    auto* event_row = control_row({event_label, learn_button, event_text}, 2);
    event_row->Add(suggestion_choice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The arguments are two columns and gaps of 5; the number of rows follows from the items. The
    // second column, with the boxes, takes the spare width.
    auto* fields = new wxFlexGridSizer(2, 5, 5);
    fields->AddGrowableCol(1);
    // Writing out the type of the first pair gives the list its element type, and the plain braces
    // after it convert to that. Without it the loop would not compile.
    for (auto [name, combo] : {std::pair<wxStaticText*, wxComboBox*>{receiver_label, receiver_combo},
                               {type_label, type_combo},
                               {time_label, time_combo},
                               {value_label, value_combo}}) {
        fields->Add(name, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        fields->Add(combo, 0, wxALL | wxEXPAND, 5);
    }
    auto* action = new wxStaticBoxSizer(action_box, wxHORIZONTAL);
    action->Add(fields, 1, wxEXPAND);
    auto* script = new wxStaticBoxSizer(script_box, wxVERTICAL);
    script->Add(script_text, 1, wxALL | wxEXPAND, 2);
    script->Add(console_checkbox);
    auto* settings = new wxStaticBoxSizer(event_settings_box, wxVERTICAL);
    settings->Add(event_row, 0, wxALIGN_CENTER_HORIZONTAL);
    settings->Add(action, 0, wxEXPAND);
    settings->Add(script, 1, wxEXPAND);
    settings->Add(control_row({apply_button}, 2), 0, wxALIGN_CENTER_HORIZONTAL);
    // An empty strip whose width of 500 keeps the whole settings column at least that wide,
    // however short the texts of its controls are in a translation.
    settings->Add(500, 20);

    auto* page = new wxBoxSizer(wxHORIZONTAL);
    // Without a proportion the table's column keeps the width its minimum size asks for, and a
    // wider page gives the extra room to the settings column.
    page->Add(events, 0, wxEXPAND);
    page->Add(settings, 1, wxEXPAND);
    events_page->SetSizer(page);
}

void qvl_IOdialog::layout_dmx_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* artnet = add_group(page, artnet_box, wxVERTICAL);
    artnet->Add(control_row({open_artnet_check, network_interface_label, network_interface_text, artnet_port_label,
                             artnet_port_spin, artnet_subnet_label, artnet_subnet_spin}));
    wxBoxSizer* names = control_row({artnet_names_label, short_name_text});
    names->Add(long_name_text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    artnet->Add(names, 0, wxEXPAND);

    wxStaticBoxSizer* devices = add_group(page, dmx_devices_box, wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    // The casts give the mixed control types one element type for the list. The grid is filled row
    // by row, so each label has to be followed directly by its check box.
    for (wxWindow* control :
         {static_cast<wxWindow*>(enttec_label), static_cast<wxWindow*>(enttec_check),
          static_cast<wxWindow*>(soundlight_label), static_cast<wxWindow*>(soundlight_check),
          static_cast<wxWindow*>(enlightenment_label), static_cast<wxWindow*>(enlightenment_check)})
        grid->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    devices->Add(grid, 0, wxEXPAND);

    wxStaticBoxSizer* ecue = add_group(page, ecue_box, wxHORIZONTAL);
    ecue->Add(start_ecue_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    ecue->Add(ecue_line, 0, wxALL | wxEXPAND, 5);
    ecue->Add(control_row({patchelor_label, patchelor_text, patchelor_button}));
    dmx_page->SetSizer(page);
}

void qvl_IOdialog::layout_osc_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    add_group(page, osc_receive_box, wxHORIZONTAL)
        ->Add(control_row({receive_osc_check, receive_port_label, receive_port_spin, log_received_check,
                           ignore_preload_clear_check}));
    wxBoxSizer* rs232 = control_row({rs232_connect_check, com_port_label, com_port_spin});
    rs232->Add(20, 20);
    rs232->Add(translate_int_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    add_group(page, osc_rs232_box, wxHORIZONTAL)->Add(rs232);

    auto* send = new wxFlexGridSizer(4, 2, 0, 0);
    send->Add(send_osc_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The check box has no partner, so a blank fills the second cell of its row. Without the blank
    // the labels below would slip into the column of the fields.
    send->Add(20, 20);
    for (auto [name, field] : {std::pair<wxWindow*, wxWindow*>{send_port_label, send_port_spin},
                               {send_address_label, send_address_combo}}) {
        send->Add(name, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        send->Add(field, 0, wxALL | wxALIGN_RIGHT, 5);
    }
    send->Add(send_filter_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    send->Add(send_filter_text, 0, wxALL, 5);
    add_group(page, osc_send_box, wxHORIZONTAL)->Add(send);

    add_group(page, osc_timesync_box, wxHORIZONTAL)
        ->Add(control_row({timesync_check, timesync_address_label, timesync_address_combo, forward_io_events_check}));
    add_group(page, osc_reply_box, wxHORIZONTAL)
        ->Add(control_row(
            {send_replies_check, reply_port_label, reply_port_spin, reply_address_label, reply_address_combo}));
    osc_page->SetSizer(page);
}

void qvl_IOdialog::layout_midi_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    // The proportion of 1 gives the device list the spare height of the page; the two groups below
    // keep the height of their controls.
    wxStaticBoxSizer* devices = add_group(page, midi_devices_box, wxHORIZONTAL, 1);
    devices->Add(midi_devices_list, 1, wxALL | wxEXPAND, 5);
    devices->Add(midi_line, 0, wxALL | wxEXPAND, 5);
    auto* switches = new wxBoxSizer(wxVERTICAL);
    switches->Add(translate_note_check, 0, wxALL, 5);
    switches->Add(motor_fader_check, 0, wxALL | wxALIGN_RIGHT, 5);
    switches->Add(sync_mtc_check, 0, wxALL, 5);
    switches->Add(timecode_playlist_check, 0, wxALL, 5);
    devices->Add(switches);

    add_group(page, audio_analyzer_box, wxHORIZONTAL)
        ->Add(control_row({audio_analyzer_check, audio_channels_label, audio_channels_spin}));
    wxBoxSizer* loop = control_row({show_beat_loop_check});
    loop->Add(20, 20);
    loop->Add(beat_detection_radio, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    add_group(page, time_loop_box, wxHORIZONTAL)->Add(loop);
    midi_page->SetSizer(page);
}

void qvl_IOdialog::layout_audio_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    auto* output = new wxFlexGridSizer(3, 5, 5);
    output->AddGrowableCol(2);
    for (auto [name, control] : {std::pair<wxWindow*, wxWindow*>{open_audio_label, open_audio_check},
                                 {out_device_label, out_device_choice},
                                 {in_device_label, in_device_choice},
                                 {samplerate_label, samplerate_choice},
                                 {latency_label, latency_slider}}) {
        // Every row begins with a blank that indents the page, so a row is three items: blank,
        // name and control. Leaving one out would shift all the rows after it.
        output->Add(100, 20);
        output->Add(name, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        // Only the slider stretches over the growing column, where more width means finer
        // dragging. The choices keep the width that their placeholder gave them.
        output->Add(control, 0, wxALL | (control == latency_slider ? wxEXPAND : 0), 2);
    }
    output->Add(100, 20);
    // Together with the blank before it, this fills the first two cells of the last row, so the
    // button lines up under the controls.
    output->Add(20, 20);
    output->Add(reopen_button, 0, wxALL, 2);
    add_group(page, audio_output_box, wxVERTICAL)->Add(output, 0, wxEXPAND);

    auto* settings = new wxFlexGridSizer(3, 0, 0);
    // Three blanks make an empty first row and hold each column at least 150 wide, which puts the
    // label and the two check boxes on the second row.
    for (int cell = 0; cell < 3; ++cell)
        settings->Add(150, 30);
    for (wxWindow* control : {static_cast<wxWindow*>(fade_behaviour_label), static_cast<wxWindow*>(cascading_fade_check),
                              static_cast<wxWindow*>(silent_without_layer_check)})
        settings->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    add_group(page, audio_settings_box, wxVERTICAL, 1)->Add(settings);
    audio_page->SetSizer(page);
}

void qvl_IOdialog::layout_wii_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    add_group(page, wii_box, wxVERTICAL)->Add(open_wii_check, 0, wxALL, 5);
    wii_page->SetSizer(page);
}

// ---- The rest of construction ----

// Controls of equipment and links this program does not drive.
void qvl_IOdialog::disable_unavailable_controls()
{
    for (wxWindow* control : {static_cast<wxWindow*>(enlightenment_check), static_cast<wxWindow*>(soundlight_check),
                              static_cast<wxWindow*>(patchelor_label), static_cast<wxWindow*>(start_ecue_check),
                              static_cast<wxWindow*>(patchelor_text), static_cast<wxWindow*>(patchelor_button),
                              static_cast<wxWindow*>(open_wii_check), static_cast<wxWindow*>(rs232_connect_check),
                              static_cast<wxWindow*>(com_port_spin)})
        control->Disable();
}

// The devices, rate and latency of the open audio stream; without one, empty
// lists and no "Reopen".
void qvl_IOdialog::fill_audio_lists()
{
    qvl_use<qvl_audiomanager> audio;
    out_device_choice->Clear();
    in_device_choice->Clear();
    // The device choices are emptied before this test, so without a stream the placeholder names
    // do not stay on show. With "Reopen" disabled, nothing the page shows then can be used to open
    // a stream.
    if (audio->channel_count() <= 0) {
        reopen_button->Disable();
        return;
    }
    // The lists and the indices must come from the same numbering: the selection made here is what
    // on_reopen_audio later passes to open_streams. The flag is false for output devices and true
    // for input devices.
    out_device_choice->Append(audio->list_devices(false));
    out_device_choice->SetSelection(audio->get_device_index(false));
    in_device_choice->Append(audio->list_devices(true));
    in_device_choice->SetSelection(audio->get_device_index(true));
    samplerate_choice->Clear();
    samplerate_choice->Append(audio->list_sample_rates(false, audio->get_device_index(false)));
    // The rate is matched by its text, so it is formatted without trailing zeros: 44100.0 looks
    // for "44100". If the list has no such entry, nothing is selected and on_reopen_audio returns
    // without opening anything.
    samplerate_choice->SetStringSelection(wxString::Format("%g", audio->get_sample_rate()));
    // The latency comes in seconds, and times 5000 and divided by 5 it gives whole milliseconds,
    // rounded down. For example, 0.1235 s becomes 617.5, cut to 617, and the integer division
    // makes that 123.
    latency_slider->SetValue(static_cast<int>(audio->get_latency(false) * 5000) / 5);
}

void qvl_IOdialog::init_events_page()
{
    // A fixed-width font keeps the indentation of a script readable.
    script_text->SetFont(wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT));
    event_list->InsertColumn(0, _("Event"), wxLIST_FORMAT_LEFT);
    event_list->InsertColumn(1, _("Target"), wxLIST_FORMAT_LEFT);
    receiver_combo->Set(qvl_example_addresses());
    type_combo->Set(type_names_);
    time_combo->Set(texts(time_presets));
    value_combo->Set(texts(value_presets));
    // The second argument names the attribute of the mapping line whose range applies. The "Value"
    // box belongs to the attribute delta, and load_line_into_fields and on_apply_line pair them in
    // the same way.
    check_line_number(time_combo, "time");
    check_line_number(value_combo, "delta");
}

// The device chosen last; an entry that does not exist counts as the first.
void qvl_IOdialog::select_last_device()
{
    int entry = dmx_entry;
    {
        // The inner block ends this use of the settings before on_device_selected starts uses of
        // its own.
        qvl_use<qvl_settings> settings;
        entry = settings->get(qvl_ranges::io_dialog_device);
    }
    device_choice->SetSelection(entry);
    // Setting a selection from code raises no event, so the handler is called directly with an
    // empty event, which it does not look at. That gives the opening of the dialog the same path
    // as a choice by the user.
    wxCommandEvent none;
    on_device_selected(none);
}

// ---- Devices ----

void qvl_IOdialog::on_device_selected(wxCommandEvent&)
{
    // This has to come first: the edits in lines belong to the device that is still current, and
    // once the pointer has moved on they would be handed to the wrong one.
    hand_back_lines();
    const int entry = device_choice->GetSelection();
    switch (entry) {
    case dmx_entry:
        device = the_dmx_device;
        break;
    case midi_entry:
        device = the_midi_device;
        break;
    case keyboard_entry:
        device = the_keyboard_device;
        break;
    case wii_entry:
        return;
    case timer_entry:
        device = the_timer_device;
        break;
    case tuio_entry:
        device = the_tuio_device;
        break;
    default:
        break;
    }
    reload_lines();
    fill_event_list();
    // With nothing selected there is no entry worth remembering. A real choice is put into the
    // settings at once, without waiting for OK.
    if (entry == wxNOT_FOUND)
        return;
    qvl_use<qvl_settings> settings;
    settings->set_int(dialog_settings_path, "lastopen", entry);
}

void qvl_IOdialog::refuse_line(const wxString& reason)
{
    qvl_messagebox box(this, reason, _("Line not taken"), wxOK | wxICON_ERROR);
    box.ShowModal();
}

bool qvl_IOdialog::has_device_or_report() const
{
    // Handlers that work on the lines call this first and return on false, so the code after the
    // call may use device without a test of its own. The user is told why nothing happened.
    if (!device)
        QVL_ERROR(_("Please select IO first"));
    return device != nullptr;
}

// ---- The lines and the table ----

void qvl_IOdialog::reload_lines()
{
    if (!has_device_or_report())
        return;
    // The old index means nothing in the lines about to be read, so no line counts as selected
    // until a row is chosen. The flag is cleared after reading because the page then shows just
    // what the device holds.
    selected_line = -1;
    lines.read(device->get_current_config_xml());
    lines_changed = false;
}

void qvl_IOdialog::fill_event_list()
{
    // ClearAll removes the columns together with the rows, so both columns are inserted again each
    // time. The table is always rebuilt whole from lines, and callers that want a certain row
    // selected must select it afterwards.
    event_list->ClearAll();
    event_list->InsertColumn(0, _("Event"), wxLIST_FORMAT_LEFT);
    event_list->InsertColumn(1, _("Target"), wxLIST_FORMAT_LEFT);
    event_text->ChangeValue(wxEmptyString);
    suggestion_choice->Clear();
    if (device) {
        suggestion_choice->Append(device->event_suggestions());
        // Two empty keys give the text the device uses for "no event". It stays on the button if
        // the mapping has no lines, since no row is selected then.
        learn_button->SetLabel(device->key_to_text(qvl_no_key, qvl_no_key));
    }
    // Leaving here when there are no lines also keeps the clamp at the end valid, as its upper
    // bound of size minus one would be -1.
    if (!device || lines.size() == 0)
        return;
    for (int row = 0; row < lines.size(); ++row) {
        event_list->InsertItem(row, device->key_to_text(lines[row].key_a, lines[row].key_b));
        event_list->SetItem(row, 1, lines[row].receiver);
        // The pointer is set only while show_loaded_lines fills the table. With 250 lines the
        // gauge moves at rows 0, 100 and 200; repainting at each row would cost more time than the
        // filling.
        if (load_progress_ && row % progress_rows == 0) {
            load_progress_->gauge()->SetValue(row);
            load_progress_->Update();
        }
    }
    if (event_list->GetColumnWidth(0) <= event_column_min_width)
        event_list->SetColumnWidth(0, event_column_min_width);
    fit_target_column();
    int remembered = 0;
    {
        qvl_use<qvl_settings> settings;
        remembered = settings->get(qvl_ranges::io_dialog_line);
    }
    // The remembered row may come from a longer set or another device, so it is forced into the
    // table. With 10 remembered and 4 lines, row 3 is selected. Selecting runs
    // load_line_into_fields, which uses the settings itself; the block above has ended by then.
    select_row(std::clamp(remembered, 0, lines.size() - 1));
}

// The "Target" column as wide as its widest receiver. The table is filled
// again at every edit: each text is measured once, as long as the texts
// measured are not many more than the table shows.
void qvl_IOdialog::fit_target_column()
{
    // The cache outlives a refill, so texts no longer in the table pile up in it while receivers
    // are edited. With 100 lines it is emptied once it holds more than 200 texts, and those still
    // shown are measured again below.
    if (text_widths_.size() > 2 * static_cast<size_t>(lines.size()))
        text_widths_.clear();
    wxClientDC dc(event_list);
    // A fresh drawing context does not reliably carry the list's font, and widths taken in another
    // font would not fit the column.
    dc.SetFont(event_list->GetFont());
    int widest = 0;
    for (int row = 0; row < lines.size(); ++row) {
        // One look-up both finds a known width and makes room for a new one; added tells which it
        // was. Lines that share a receiver share one entry, so that text is measured once.
        const auto [width, added] = text_widths_.try_emplace(lines[row].receiver, 0);
        if (added)
            width->second = dc.GetTextExtent(lines[row].receiver).x;
        widest = std::max(widest, width->second);
    }
    event_list->SetColumnWidth(1, widest + target_column_margin);
}

// Selecting a row loads its line into the fields.
void qvl_IOdialog::select_row(int row)
{
    const long both = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    event_list->SetItemState(row, both, both);
    event_list->EnsureVisible(row);
}

void qvl_IOdialog::on_line_selected(wxListEvent& event)
{
    load_line_into_fields(static_cast<int>(event.GetIndex()));
}

void qvl_IOdialog::load_line_into_fields(int index)
{
    // An index outside the lines changes nothing, and without a device there would be nothing to
    // turn the keys into text.
    if (!lines.is_index(index) || !device)
        return;
    selected_line = index;
    {
        qvl_use<qvl_settings> settings;
        settings->set_int(dialog_settings_path, "lastselected", index);
    }
    const qvl_iomapline& line = lines[index];
    receiver_combo->SetValue(line.receiver);
    time_combo->SetValue(five_decimals(line.time));
    value_combo->SetValue(five_decimals(line.delta));
    // A line stores its type as the position in the list of type names, and the box was filled
    // from that same list, so the number can be used as the selection directly.
    type_combo->SetSelection(line.type);
    script_text->SetValue(line.script);
    const wxString key_text = device->key_to_text(line.key_a, line.key_b);
    // A learn disables this button and the text beside it. Loading a line makes both usable again,
    // so choosing another row is a way out of a learn that got no event.
    learn_button->Enable();
    learn_button->SetLabel(key_text);
    event_text->Enable();
    event_text->ChangeValue(key_text);
    update_value_fields();
}

void qvl_IOdialog::on_type_changed(wxCommandEvent&)
{
    update_value_fields();
}

// Types that take neither a value nor a time leave both fields disabled,
// and unmarked: what they hold is not taken.
void qvl_IOdialog::update_value_fields()
{
    const int type = type_names_.Index(type_combo->GetValue());
    // Types 0, 1 and 2 disable the two fields, and types from 3 on enable them. A text that
    // matches no type leaves them enabled, because on_apply_line then keeps the line's own type,
    // which may well take both numbers.
    const bool timed = type == wxNOT_FOUND || type >= first_timed_type;
    for (wxComboBox* field : {time_combo, value_combo}) {
        field->Enable(timed);
        qvl_number_validator::mark(field, qvl_text_validator::problem_of(field));
    }
}

// ---- Editing ----

void qvl_IOdialog::on_apply_line(wxCommandEvent&)
{
    // The order of the tests matters: typed_line_fits reads the selected line, so the index must
    // be checked before it, and it may open a message, so it comes last.
    if (!has_device_or_report() || !lines.is_index(selected_line) || !typed_line_fits())
        return;
    qvl_iomapline& line = lines[selected_line];
    line.script = script_text->GetValue();
    line.receiver = receiver_combo->GetValue();
    // A type text that names none of the types keeps the line's type.
    const int type = type_names_.Index(type_combo->GetValue());
    if (type != wxNOT_FOUND)
        line.type = type;
    // A type that takes neither a value nor a time keeps none.
    const bool timed = line.type >= first_timed_type;
    // With type 2 both numbers become 0 whatever the disabled fields show; with type 3 a value of
    // "10.0" is stored as 10. typed_line_fits has already refused a number out of range, so here
    // the 0 for unreadable text stands for an empty field.
    line.delta = timed ? typed_number(value_combo->GetValue()) : 0;
    line.time = timed ? typed_number(time_combo->GetValue()) : 0;
    // The device turns the text into its two key numbers, written straight into the line. Learnt,
    // picked and typed events take this same path, since all of them end up as text in the field.
    device->text_to_key(event_text->GetValue(), line.key_a, line.key_b);
    // Only the two cells of this row are rewritten. A full refill would select the remembered row
    // and load the fields again. The column is then fitted anew because the receiver may have
    // become longer or shorter.
    event_list->SetItem(selected_line, 0, event_text->GetValue());
    event_list->SetItem(selected_line, 1, line.receiver);
    fit_target_column();
    lines_changed = true;
}

// The fields' numbers lie within the ranges of a mapping line, and a script
// goes only where the set holds another one; otherwise the box says what is
// wrong.
bool qvl_IOdialog::typed_line_fits()
{
    // A type that was typed and not picked has raised no event so far. Bringing the fields up to
    // date first means the checks below see them enabled or disabled as the type now demands.
    update_value_fields();
    for (wxComboBox* field : {value_combo, time_combo}) {
        const wxString problem = qvl_text_validator::problem_of(field);
        if (!problem.empty()) {
            qvl_number_validator::refuse(field, problem, this);
            return false;
        }
    }
    // Only a script on a line that had none raises the number of scripts. Changing or removing an
    // existing script passes even when the set is at its limit, so a full set can still be edited.
    const bool script_added = !script_text->GetValue().empty() && lines[selected_line].script.empty();
    if (script_added && lines.scripted() >= qvl_iomapline::most_file_scripts) {
        refuse_line(wxString::Format(_("A mapping set holds at most %lld lines with a script. Remove the script of "
                                       "another line first."),
                                     static_cast<long long>(qvl_iomapline::most_file_scripts)));
        return false;
    }
    return true;
}

void qvl_IOdialog::on_add_line(wxCommandEvent&)
{
    if (!has_device_or_report())
        return;
    // The limit is tested before anything is added, so a refused request leaves the lines, the
    // table and the flag as they were.
    if (lines.size() >= qvl_iomapline::most_file_lines) {
        refuse_line(wxString::Format(_("A mapping set holds at most %lld lines. Remove a line first."),
                                     static_cast<long long>(qvl_iomapline::most_file_lines)));
        return;
    }
    lines.add();
    fill_event_list();
    // The refill has just selected the remembered row, so the new line is selected after it, as
    // the last row. That loads its values into the fields, ready for editing.
    select_row(lines.size() - 1);
    lines_changed = true;
}

void qvl_IOdialog::on_remove_line(wxCommandEvent&)
{
    if (!has_device_or_report() || !lines.is_index(selected_line))
        return;
    lines.remove(selected_line);
    // When the only line is removed, this takes the index from 0 to -1. The refill then stops
    // before it selects a row, so no line counts as selected and a further removal does nothing.
    --selected_line;
    // The refill chooses the next row from the remembered index, held within the shorter table.
    // After removing the last of five lines, a remembered 4 becomes 3; after removing an earlier
    // one, the line that moved up into its place is selected.
    fill_event_list();
    lines_changed = true;
}

void qvl_IOdialog::on_move_up(wxCommandEvent&)
{
    move_line(selected_line, selected_line - 1);
}

void qvl_IOdialog::on_move_down(wxCommandEvent&)
{
    move_line(selected_line, selected_line + 1);
}

void qvl_IOdialog::move_line(int from, int to)
{
    // This one test covers the ends of the table and a missing selection. Moving row 0 up asks for
    // row -1, moving the last row down asks for one past the end, and with nothing selected the
    // start itself is -1.
    if (!lines.is_index(from) || !lines.is_index(to))
        return;
    lines.swap(from, to);
    fill_event_list();
    // The refill selects the remembered row, usually the one the line came from, and loads that.
    // The index is therefore set again afterwards, so that the selection follows the moved line
    // and pressing the button again moves it further.
    selected_line = to;
    select_row(to);
    lines_changed = true;
}

void qvl_IOdialog::on_suggestion_selected(wxCommandEvent&)
{
    // The suggestion goes into the field only; the line takes it over when Apply is pressed.
    event_text->SetValue(suggestion_choice->GetStringSelection());
}

// ---- Learning ----

void qvl_IOdialog::on_learn(wxCommandEvent&)
{
    if (!device)
        return;
    // Both controls show the prompt until an event arrives or another line is loaded. The line
    // itself stays as it was: what is learnt has to be applied like a typed event.
    learn_button->SetLabel(_(no_event_text));
    event_text->ChangeValue(_(no_event_text));
    // A control that holds the keyboard focus as it is disabled leaves the
    // dialog without one, and no key would reach it: the table takes it.
    const wxWindow* focus = FindFocus();
    if (focus == learn_button || focus == event_text)
        event_list->SetFocus();
    learn_button->Disable();
    event_text->Disable();
    // The device is given identifiers and not pointers, and each of the two controls is armed by
    // itself. The destructor disarms the same two, so a control added here has to be added there
    // as well.
    device->arm_learn_control(learn_button->GetId());
    device->arm_learn_control(event_text->GetId());
}

bool qvl_IOdialog::learning_a_key() const
{
    // The first test is needed because both pointers may be null and would then compare equal. A
    // learn armed on another device, MIDI for instance, does not count, so keys are typed as usual
    // while it waits.
    return device && device == the_keyboard_device && !device->learn_controls().empty();
}

// Every key pressed in the dialog reaches the keyboard device, as the main
// canvas hands it over, and then the focused control; a key that a learn of
// the keyboard waits for is learnt and typed nowhere.
void qvl_IOdialog::on_char_hook(wxKeyEvent& event)
{
    // The question is asked before the key is handed over, since the device may end the learn
    // while it handles the key, and the answer would then be wrong for this very key.
    const bool learnt = learning_a_key();
    hand_key_to_keyboard(event, true);
    // Not skipping the event ends its handling here. During a keyboard learn, Escape or Enter is
    // therefore learnt and does not close the dialog.
    event.Skip(!learnt);
}

// The key comes up in whichever window of the dialog has the focus.
void qvl_IOdialog::bind_key_releases(wxWindow* window)
{
    // Key events do not travel up from a control to its parent, so a binding on the dialog alone
    // would miss releases in its controls. The walk therefore binds each window down to the
    // innermost.
    window->Bind(wxEVT_KEY_UP, &qvl_IOdialog::on_key_up, this);
    for (wxWindow* child : window->GetChildren())
        bind_key_releases(child);
}

void qvl_IOdialog::on_key_up(wxKeyEvent& event)
{
    hand_key_to_keyboard(event, false);
    // The release is passed on in every case, even during a learn, so that the control can finish
    // its own handling of the key.
    event.Skip();
}

void qvl_IOdialog::hand_key_to_keyboard(const wxKeyEvent& event, bool down)
{
    if (!the_keyboard_device)
        return;
    // The change of case is made on a copy, so the focused control still gets the key as typed.
    // Presses and releases both pass through here, which gives the device the same code for both
    // and lets it match them.
    wxKeyEvent key(event);
    lowercase_key_code(key);
    the_keyboard_device->on_key_event(key, down);
}

// ---- Handing back, files ----

void qvl_IOdialog::hand_back_lines()
{
    // Callers need no test of their own: without a device or without edits this does nothing. It
    // runs before each step that would replace the lines or use the device's mapping, and when a
    // tab is changed or the dialog ends.
    if (!device || !lines_changed)
        return;
    qvl_messagebox question(the_main_window(), _("Use Event Map Changes?"), _("IO Event Map Changed"),
                            wxYES_NO | wxICON_QUESTION | wxCENTRE | wxSTAY_ON_TOP);
    if (question.ShowModal() == wxID_YES)
        device->replace_mapping(lines.hand_back_element());
    // Either answer clears the flag, so the same edits are asked about once only. The question
    // comes back after the next edit.
    lines_changed = false;
}

void qvl_IOdialog::on_page_changing(wxBookCtrlEvent& event)
{
    // The change of page is not held up by the answer. Skipping the event lets the notebook go on
    // with its own handling, whether the edits were used or not.
    hand_back_lines();
    event.Skip();
}

// Unsent edits are offered first; the page shows the file's lines only when
// one was loaded.
void qvl_IOdialog::on_load_lines(wxCommandEvent&)
{
    if (!has_device_or_report())
        return;
    hand_back_lines();
    // Nothing is read again if the user cancels or the loading fails, so the table and the
    // selected line stay as they are.
    if (device->load_with_dialog())
        show_loaded_lines();
}

void qvl_IOdialog::show_loaded_lines()
{
    reload_lines();
    std::unique_ptr<qvl_progressdialog> progress;
    // Small sets fill quickly enough without a progress window. The gauge's range is the number of
    // lines, because fill_event_list reports plain row numbers to it.
    if (lines.size() > progress_line_count) {
        progress = std::make_unique<qvl_progressdialog>(this, wxID_ANY, _("Progress..."));
        progress->first_label()->SetLabel(_("Load mapping file ") + device->current_file().GetFullName());
        progress->gauge()->SetRange(lines.size());
        progress->Show();
        progress->Update();
    }
    // The member only borrows the window, which progress owns until the end of this method. It
    // stays null for a small set, and fill_event_list then reports nothing.
    load_progress_ = progress.get();
    fill_event_list();
    // The borrowed pointer is cleared before the window is destroyed. A later refill, as after any
    // edit, would otherwise write to a window that is gone.
    load_progress_ = nullptr;
}

void qvl_IOdialog::on_save_lines(wxCommandEvent&)
{
    if (!has_device_or_report())
        return;
    // The device saves its own mapping and not the lines of this page, so edits reach the file
    // only if they are handed over first. If the user declines, the file holds the mapping without
    // them.
    hand_back_lines();
    device->save_as();
}

// The table with the page's edits; a file that cannot be written leaves the
// earlier one as it was.
void qvl_IOdialog::on_save_html(wxCommandEvent&)
{
    if (!has_device_or_report())
        return;
    // Unlike saving the mapping, this takes the page's own lines, so nothing has to be handed over
    // first and the flag for open edits stays as it is. The device is needed to put the keys into
    // words.
    const std::string text = lines.html(*device);
    wxFileDialog chooser(the_main_window(), _("HTML File"), user_data_folder(), "qvl_events.htm", "*.htm",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxString problem;
    if (!replace_file(chooser.GetPath(), text, problem))
        QVL_ERROR(wxString::Format(_("Could not save the event list %s: %s. Choose a folder you may write to."),
                                   chooser.GetPath(), problem));
}

void qvl_IOdialog::on_console_checkbox(wxCommandEvent&)
{
    qvl_jsconsole::show(console_checkbox->IsChecked());
}

// ---- Audio ----

void qvl_IOdialog::on_reopen_audio(wxCommandEvent&)
{
    qvl_use<qvl_audiomanager> audio;
    double rate = 0;
    // The rate is read from the text of the selected entry, so there must be a selection and it
    // must be a number. The blank placeholder entry fails the conversion and ends the method here.
    if (samplerate_choice->GetSelection() == wxNOT_FOUND || !samplerate_choice->GetStringSelection().ToCDouble(&rate))
        return;
    // The selections serve as device indices, which holds because fill_audio_lists filled the
    // choices in the order of the audio manager's lists. The slider's milliseconds become seconds:
    // 250 gives 0.25.
    const int result = audio->open_streams(out_device_choice->GetSelection(), in_device_choice->GetSelection(), rate,
                                           latency_slider->GetValue() * 0.001);
    // The result is a PortAudio error code, so the library itself supplies the reason for a
    // failure. The same text serves as message and as caption.
    const wxString message =
        result == paNoError ? _("Success") : _("Open Audio Device Failed: ") + wxString(Pa_GetErrorText(result));
    qvl_messagebox box(the_main_window(), message, message, wxOK);
    box.ShowModal();
}

// Steps move to the next multiple of the step in their direction; any other
// move (a drag, a jump) to the multiple at or below. The toolkit finishes its
// own handling of the move first.
void qvl_IOdialog::on_latency_scroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The event that closes a move has a type that says nothing about direction. It leaves the
    // noted direction alone; otherwise the end of a step up would look like a move down and be
    // snapped the wrong way.
    if (type != wxEVT_SCROLL_CHANGED)
        latency_stepped_up_ = type == wxEVT_SCROLL_LINEDOWN || type == wxEVT_SCROLL_PAGEDOWN;
    // The snapping waits until the current event has been dealt with, because the slider's value
    // may still be changed by the toolkit's handling of it.
    CallAfter(&qvl_IOdialog::snap_latency);
    event.Skip();
}

void qvl_IOdialog::snap_latency()
{
    const int value = latency_slider->GetValue();
    // The remainder is cut off, which gives the multiple at or below the value. If the step were
    // 10, 43 would become 40, or 50 when the last move was a step up; 40 would stay 40 in both
    // cases.
    int snapped = value - value % latency_step;
    if (snapped != value && latency_stepped_up_)
        snapped += latency_step;
    // Setting the value from code raises no scroll event, so this does not start another round of
    // snapping.
    latency_slider->SetValue(snapped);
}
