/*
 * Builds an eleven-page settings dialog and handles the few controls that act while it is open.
 * The constructor makes the controls, sets starting values, lays the pages out and then fills two
 * lists, in that order, since the later steps use the pointers from the first. Changes to the main
 * window's position and size reach that window at once, while those of the output window wait for
 * their button. Other handlers grey fields that do not apply to the current choice, or put a
 * chosen path into a text field. The Vortelix and SDI pages are built in full but greyed except
 * for their notes.
 */
#include "dialogs/preferences/qvl_dialogwindows.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_shell.h"
#include "dialogs/preferences/qvl_preference_controls.h"
#include "dialogs/tools/qvl_example_addresses.h"
#include "dialogs/tools/qvl_setting_marks.h"
#include "keystone/qvl_domeprojectionwizard.h"
#include "mixer/qvl_trackmanager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <climits>
#include <iterator>

namespace {

const wxSize windows_dialog_size(1000, 624);
constexpr int windows_border = 5;
constexpr int scroll_step = 10;
constexpr int field_min_width = 100;
constexpr int path_min_width = 400;
constexpr int grid_field_min_width = 60;
constexpr int apply_min_width = 70;
constexpr int wheel_step_min_width = 200;
constexpr int positions_min_height = 120;
// Upper limit of the two Vortelix render size fields, whose ranges are given here and not taken
// from qvl_ranges.
constexpr int largest_coordinate = 10000;
constexpr int misc_margin = 20;
constexpr int preload_playlist_columns = 4;
// Filler for grid cells without a control. A wxFlexGridSizer fills its cells strictly in the order
// of the Add calls, so a gap has to be added like an item.
const wxSize empty_cell(100, 20);
// Being the widest filler, it keeps the middle column of the SDI grid at least 350 wide, and the
// choices there expand to that width.
const wxSize sdi_middle_cell(350, 20);
// The lead of a "Misc" group: 10 wide as an indent, and 40 high so that the group does not become
// lower than that.
const wxSize group_lead(10, 40);
// The heads of the Vortelix hardware, one grid row each, and the columns of
// their places.
constexpr int vortelix_heads = 3;
// Kept as plain text and translated when the grid is built. Translating in this initialiser would
// happen at program start, before a translation catalogue could be loaded.
const char* const vortelix_columns[] = {"X", "Y", "Width", "Height"};

// The controls of a page of hardware this system does not drive are shown
// greyed; its note, which says so, stays readable.
void disable_all_but(wxWindow* page, wxWindow* note)
{
    // The note is recognised by its address and gets Enable(true), the others Enable(false).
    // Disabling the page as a whole would grey the note as well. Direct children are enough,
    // because a disabled window also disables what lies inside it. A control added to the page
    // after this call would stay enabled.
    for (wxWindow* control : page->GetChildren())
        control->Enable(control == note);
}

// The position in this array is the selection index of the signal format choice: index 0 is the
// 487i NTSC entry and index 2 is 720p at 59.94Hz. An entry put in the middle shifts the indices of
// those after it.
const char* const sdi_signal_formats[] = {
    "487i    59.94Hz  (SMPTE259) NTSC", "576i    50.00Hz  (SMPTE259) PAL",  "720p    59.94Hz  (SMPTE296)",
    "720p    60.00Hz  (SMPTE296)",      "1035i   59.94Hz  (SMPTE260)",      "1035i   60.00Hz  (SMPTE260)",
    "1080i   50.00Hz  (SMPTE295)",      "1080i   50.00Hz  (SMPTE274)",      "1080i   59.94Hz  (SMPTE274)",
    "1080i   60.00Hz  (SMPTE274)",      "1080PsF 23.976Hz (SMPTE274)",      "1080PsF 24.00Hz  (SMPTE274)",
    "1080PsF 25.00Hz  (SMPTE274)",      "1080PsF 30.00Hz  (SMPTE274)",      "1080p   23.976Hz (SMPTE274)",
    "1080p   24.00Hz  (SMPTE274)",      "1080p   25.00Hz  (SMPTE274)",      "1080p   29.97Hz  (SMPTE274)",
    "1080p   30.00Hz  (SMPTE274)",      "1080PsF 29.97Hz  (SMPTE274)",      "720p    50.00Hz  (SMPTE296)",
    "720p    30.00Hz  (SMPTE296)",      "720p    29.97Hz  (SMPTE296)",      "720p    25.00Hz  (SMPTE296)",
    "720p    24.00Hz  (SMPTE296)",      "720p    23.98Hz  (SMPTE296)",      "1080i   48.00Hz  (SMPTE296)",
    "1080i   47.96Hz  (SMPTE296)",      "1080PsF 23.98Hz  (SMPTE296)"};

// As with the signal formats, the order gives the selection index of the choice.
const char* const sdi_data_formats[] = {"R8:G8:B8 => YCrCb  (4:4:4)",
                                        "R8:G8:B8:A8  => YCrCbA (4:4:4:4)",
                                        "R8:G8:B8:Z10 => YCrCbZ (4:4:4:4)",
                                        "R8:G8:B8 => YCrCb  (4:2:2)",
                                        "R8:G8:B8:A8 => YCrCbA (4:2:2:4)",
                                        "R8:G8:B8:Z10 => YCrCbZ (4:2:2:4)",
                                        "R8:G8:B8 => RGB    (4:4:4)",
                                        "R8:G8:B8:A8 => RGBA   (4:4:4:4)",
                                        "R8:G8:B8:Z10 => RGBZ   (4:4:4:4)",
                                        "Y10:CR10:CB10 => YCrCb  (4:4:4)",
                                        "Y10:CR8:CB8 => YCrCb  (4:4:4)",
                                        "Y10:CR8:CB8:A10 => YCrCbA (4:4:4:4)",
                                        "Y10:CR8:CB8:Z10 => YCrCbZ (4:4:4:4)",
                                        "R8:G8:B8 + R8:G8:B8  => YCrCb  (4:2:2 + 4:2:2)",
                                        "Y8:CR8:CB8 + Y8:CR8:CB8 => YCrCb  (4:2:2 + 4:2:2)"};

const char* const dome_restart_text = "Please restart to activate correction.\nSet Render Size to full Warpmap Size.";
const char* const dome_restart_caption = "Please restart to activate correction";

// The items, each through the translation catalogue.
template <size_t n>
wxArrayString translated_items(const char* const (&items)[n])
{
    // The parameter is a reference to an array, so the compiler works out the length and no count
    // has to be kept in step: three sync sources give an array of three strings. A text without an
    // entry in the catalogue comes back unchanged.
    wxArrayString array;
    for (const char* item : items)
        array.Add(wxGetTranslation(item));
    return array;
}

// An empty array is allowed and gives an empty choice. The blit mode choice starts that way and
// gets its items in fill_lists.
wxChoice* windows_choice(wxWindow* parent, wxWindowID id, const wxArrayString& items)
{
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
}

// The 0 before the style is the major dimension and stands for the number of items. With
// wxRA_SPECIFY_COLS the three start set items form one row, and with wxRA_SPECIFY_ROWS the four
// scale modes form one column.
wxRadioBox* windows_radio(wxWindow* parent, wxWindowID id, const wxString& caption, const wxArrayString& items,
                  long style)
{
    return new wxRadioBox(parent, id, caption, wxDefaultPosition, wxDefaultSize, items, 0, style);
}

// The default width of wxDefaultCoord sets no minimum of its own, so the short fields for numbers
// and times keep their natural width, while the path fields pass 400.
wxTextCtrl* windows_text_field(wxWindow* parent, const wxString& text = wxEmptyString, int min_width = wxDefaultCoord)
{
    auto* field = new wxTextCtrl(parent, wxID_ANY, text);
    field->SetMinSize(wxSize(min_width, wxDefaultCoord));
    return field;
}

// A group stretching across the page, led by an empty cell.
wxStaticBoxSizer* misc_group(wxSizer* page_sizer, wxStaticBox* box)
{
    // The group is already added to the page when it is returned, so the caller fills it but must
    // not add it again. The page's sizer owns it.
    auto* group = new wxStaticBoxSizer(box, wxHORIZONTAL);
    group->Add(group_lead.x, group_lead.y);
    page_sizer->Add(group, 0, wxEXPAND | wxALL, windows_border);
    return group;
}

} // namespace

// The two radio buttons share a handler because the event comes from the button that becomes
// selected, so both ids are needed to notice a switch in either direction. The four main window
// fields share one as well, since it applies the four values together. The Vortelix and SDI
// buttons have no entries here, as their pages are greyed.
wxBEGIN_EVENT_TABLE(qvl_dialogwindows, wxDialog)
    EVT_RADIOBUTTON(id_main_remember, qvl_dialogwindows::on_main_geometry_mode)
    EVT_RADIOBUTTON(id_main_specify, qvl_dialogwindows::on_main_geometry_mode)
    EVT_SPINCTRL(id_main_pos_x, qvl_dialogwindows::on_main_geometry_changed)
    EVT_SPINCTRL(id_main_pos_y, qvl_dialogwindows::on_main_geometry_changed)
    EVT_SPINCTRL(id_main_size_x, qvl_dialogwindows::on_main_geometry_changed)
    EVT_SPINCTRL(id_main_size_y, qvl_dialogwindows::on_main_geometry_changed)
    EVT_BUTTON(id_out_apply, qvl_dialogwindows::on_apply_output_geometry)
    EVT_CHECKBOX(id_out_rendersize, qvl_dialogwindows::on_rendersize_toggled)
    EVT_BUTTON(id_default_clip, qvl_dialogwindows::on_choose_default_clip)
    EVT_BUTTON(id_start_showfile, qvl_dialogwindows::on_choose_startup_showfile)
    EVT_RADIOBOX(id_start_set, qvl_dialogwindows::on_start_set_mode)
    EVT_BUTTON(id_choose_start_set, qvl_dialogwindows::on_choose_default_set)
    EVT_BUTTON(id_dome_wizard, qvl_dialogwindows::on_dome_wizard)
wxEND_EVENT_TABLE()

qvl_dialogwindows::qvl_dialogwindows(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The lists come last but need no layout, just the controls. None of the handlers runs during
    // these steps, because setting a control's value here raises no command event. The enable
    // states that depend on a value therefore change when a handler is called.
    create_controls();
    set_properties();
    do_layout();
    fill_lists();
}

void qvl_dialogwindows::create_controls()
{
    // Made first, because the pages of the functions below take it as their parent. The marks line
    // and the two buttons belong to the dialog itself and stay visible whichever page is open.
    notebook = new wxNotebook(this, id_notebook);
    create_window_ui_page();
    create_window_output_page();
    create_misc_page();
    create_vortelix_page();
    create_sdi_page();
    create_domeprojection_page();
    create_startup_page();
    create_layers_page();
    create_small_pages();
    // One mark is enough here: the labels in this dialog carry (r) but no (p).
    marks_line = qvl_setting_marks_line(this, {qvl_setting_mark::restart});
    button_ok = new wxButton(this, wxID_OK);
    button_cancel = new wxButton(this, wxID_CANCEL);
}

void qvl_dialogwindows::create_window_ui_page()
{
    panel_window_ui = qvl_preference_page(notebook);
    wxWindow* p = panel_window_ui;
    // wxRB_GROUP starts a group, and the next radio button, made without it, joins that group, so
    // the two exclude each other. A further, unrelated pair on this page would need its own
    // wxRB_GROUP.
    radio_main_remember = new wxRadioButton(p, id_main_remember, _("Remember Last Position And Size"),
                                            wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    radio_main_specify = new wxRadioButton(p, id_main_specify, _("Specify Size and Position"));
    // The Tab key follows the order of creation, so the fields are made as X, Y, Width, Height,
    // the order in which the row shows them.
    spin_main_pos_x = qvl_preference_spin(p, id_main_pos_x, qvl_ranges::main_x, field_min_width);
    label_main_pos_x = qvl_preference_label(p, _("X"));
    label_main_pos_y = qvl_preference_label(p, _("Y"));
    spin_main_pos_y = qvl_preference_spin(p, id_main_pos_y, qvl_ranges::main_y, field_min_width);
    label_main_size_x = qvl_preference_label(p, _("Width"));
    spin_main_size_x = qvl_preference_spin(p, id_main_size_x, qvl_ranges::main_width, field_min_width);
    label_main_size_y = qvl_preference_label(p, _("Height"));
    spin_main_size_y = qvl_preference_spin(p, id_main_size_y, qvl_ranges::main_height, field_min_width);
    checkbox_main_lock = qvl_preference_check(p, wxID_ANY, _("Lock"));
}

void qvl_dialogwindows::create_window_output_page()
{
    // A scrolled window in place of the plain page the others use, so that its contents can be
    // reached when they are larger than the notebook. The scroll bars also need the rate that
    // lay_out_window_output_page sets.
    panel_window_output = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL);
    wxWindow* p = panel_window_output;
    checkbox_out_open = qvl_preference_check(p, id_out_open, _("Open Output Window"));
    checkbox_out_remove_decoration =
        qvl_preference_check(p, id_out_remove_decoration, _("Remove Window Decoration(r)"));
    // Group boxes are siblings of the controls they frame. They are made before those controls so
    // that they lie beneath them.
    box_out_geometry = qvl_preference_group(p, _("Size and Position"));
    label_out_size = qvl_preference_label(p, _("Size"));
    spin_out_size_x = qvl_preference_spin(p, id_out_size_x, qvl_ranges::output_width, field_min_width);
    spin_out_size_y = qvl_preference_spin(p, id_out_size_y, qvl_ranges::output_height, field_min_width);
    label_out_pos = qvl_preference_label(p, _("Position"));
    spin_out_pos_x = qvl_preference_spin(p, id_out_pos_x, qvl_ranges::output_x, field_min_width);
    spin_out_pos_y = qvl_preference_spin(p, id_out_pos_y, qvl_ranges::output_y, field_min_width);
    button_out_apply = new wxButton(p, id_out_apply, _("do!"));
    checkbox_out_rendersize = qvl_preference_check(p, id_out_rendersize, _("Different Rendering Size"));
    label_out_rendersize = qvl_preference_label(p, _("Size"));
    spin_out_rendersize_x = qvl_preference_spin(p, id_out_rendersize_x, qvl_ranges::render_width, field_min_width);
    spin_out_rendersize_y =
        qvl_preference_spin(p, id_out_rendersize_y, qvl_ranges::render_height, field_min_width);
}

void qvl_dialogwindows::create_misc_page()
{
    panel_misc = qvl_preference_page(notebook);
    wxWindow* p = panel_misc;
    box_default_clip = qvl_preference_group(p, _("Default Clip (when dragging from Deleter to Editor)"));
    text_default_clip = windows_text_field(p, wxEmptyString, path_min_width);
    button_default_clip = new wxButton(p, id_default_clip, _("..."));
    box_wheel = qvl_preference_group(p, _("The Mousewheel Controls ..."));
    // Without wxCB_READONLY the user can type a target that is not in the list. The list starts
    // empty, hence the 0 and nullptr, and fill_lists adds the example addresses.
    combo_wheel_target = new wxComboBox(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                        wxCB_DROPDOWN);
    combo_wheel_target->SetMinSize(wxSize(path_min_width, wxDefaultCoord));
    slider_wheel_step = new wxSlider(p, wxID_ANY, 1, 1, 1000);
    slider_wheel_step->SetMinSize(wxSize(wheel_step_min_width, wxDefaultCoord));
    box_location = qvl_preference_group(p, _("System location ( needed for sunrise calculation )"));
    label_latitude = qvl_preference_label(p, _("Latitude ( Berlin: +52.5 )"));
    // Latitude, longitude and the daily time are plain text fields without a validator. Whoever
    // reads them has to parse the text and cope with input that is not a number or a time.
    text_latitude = windows_text_field(p, "52.5");
    label_longitude = qvl_preference_label(p, _("Longitude ( Berlin: +13.5 )"));
    text_longitude = windows_text_field(p, "13.5");
    label_suntimes_offset = qvl_preference_label(p, _("Trigger delay into night"));
    spin_suntimes_offset = qvl_preference_spin(p, wxID_ANY, qvl_ranges::suntimes_offset);
    box_timer = qvl_preference_group(p, _("Timer settings"));
    label_daily_time = qvl_preference_label(p, _("'Daily' event triggers at"));
    text_daily_time = windows_text_field(p, "12:00");
    checkbox_show_splash = qvl_preference_check(p, wxID_ANY, _("Show Splash"));
    checkbox_out_cursor = qvl_preference_check(p, wxID_ANY, _("Show tiny cursor in output window(r)"));
}

void qvl_dialogwindows::create_vortelix_page()
{
    panel_vortelix = qvl_preference_page(notebook);
    wxWindow* p = panel_vortelix;
    // Has to be a direct child of the page, because disable_all_but looks for it among the page's
    // children.
    label_vortelix_note =
        qvl_preference_label(p, _("This system does not drive Vortelix output hardware: these settings have no effect."));
    label_vortelix_rendersize = qvl_preference_label(p, _("Render Size"));
    spin_vortelix_rendersize_x =
        qvl_preference_spin(p, id_vortelix_rendersize_x, 1, largest_coordinate, 0, field_min_width);
    spin_vortelix_rendersize_y =
        qvl_preference_spin(p, id_vortelix_rendersize_y, 1, largest_coordinate, 0, field_min_width);
    button_vortelix_update_preview = new wxButton(p, id_vortelix_update_preview, _("Update Preview"));
    grid_vortelix = new wxGrid(p, wxID_ANY);
    // The table has to exist before its column labels can be set. It gets three rows and as many
    // columns as there are names, here four.
    grid_vortelix->CreateGrid(vortelix_heads, int(std::size(vortelix_columns)));
    // The column number doubles as the index of the name, so column 0 is "X" and column 3 is
    // "Height".
    for (int column = 0; column < int(std::size(vortelix_columns)); ++column)
        grid_vortelix->SetColLabelValue(column, wxGetTranslation(vortelix_columns[column]));
    button_vortelix_1h_xga = new wxButton(p, id_vortelix_1h_xga, _("1H XGA"));
    button_vortelix_2h_xga = new wxButton(p, id_vortelix_2h_xga, _("2H XGA"));
    button_vortelix_3h_xga = new wxButton(p, id_vortelix_3h_xga, _("3H XGA"));
    button_vortelix_wizard = new wxButton(p, id_vortelix_wizard, _("Wizard .."));
    button_vortelix_load = new wxButton(p, id_vortelix_load, _("Load"));
    button_vortelix_save = new wxButton(p, id_vortelix_save, _("Save"));
}

void qvl_dialogwindows::create_sdi_page()
{
    panel_sdi = qvl_preference_page(notebook);
    wxWindow* p = panel_sdi;
    label_sdi_note =
        qvl_preference_label(p, _("This system does not drive SDI output hardware: these settings have no effect."));
    checkbox_sdi_enable = qvl_preference_check(p, wxID_ANY, _("Enable SDI Output (r)"));
    choice_sdi_signal_format = windows_choice(p, wxID_ANY, translated_items(sdi_signal_formats));
    choice_sdi_data_format = windows_choice(p, wxID_ANY, translated_items(sdi_data_formats));
    // These arrays can be local, because translated_items copies the texts into the wxArrayString
    // that it returns.
    const char* const sync_sources[] = {"No Sync", "SDI Sync  (Digital input)", "COMP Sync (Composite input)"};
    choice_sdi_sync_source = windows_choice(p, wxID_ANY, translated_items(sync_sources));
    const char* const sync_types[] = {"Auto", "Bi Level", "Tri Level"};
    choice_sdi_sync_type = windows_choice(p, wxID_ANY, translated_items(sync_types));
    const char* const safe_areas[] = {"Full Size", "Safe Action", "Safe Title"};
    choice_sdi_safe_area = windows_choice(p, wxID_ANY, translated_items(safe_areas));
    button_sdi_reopen = new wxButton(p, id_sdi_reopen, _("Reopen SDI Output"));
    button_sdi_state = new wxButton(p, id_sdi_state, _("Get SDI State Info"));
}

void qvl_dialogwindows::create_domeprojection_page()
{
    panel_domeprojection = qvl_preference_page(notebook);
    // on_dome_wizard reads this box to decide whether to show the restart advice.
    checkbox_dome_activate =
        qvl_preference_check(panel_domeprojection, wxID_ANY, _("Activate domeprojection Correction"));
    button_dome_wizard = new wxButton(panel_domeprojection, id_dome_wizard, _("domeprojection Correction Wizard ..."));
}

void qvl_dialogwindows::create_startup_page()
{
    panel_startup = qvl_preference_page(notebook);
    wxWindow* p = panel_startup;
    box_start_showfile = qvl_preference_group(p, _("On Start, load Showfile .."));
    checkbox_kiosk = qvl_preference_check(
        p, wxID_ANY,
        _("Go show mode: raise output window, disable screensaver,\nmove+hide mouse cursor, go kiosk mode"));
    text_start_showfile = windows_text_field(p, wxEmptyString, path_min_width);
    button_start_showfile = new wxButton(p, id_start_showfile, _("..."));
    box_start_set = qvl_preference_group(p, _("On Start, load Set .."));
    // The order has to match start_last_set and start_specific_set, which set_properties and
    // on_start_set_mode use as item indices. Moving an item here without changing those constants
    // would select or enable the wrong thing.
    const char* const set_items[] = {"Nothing", "Last Set", "Specific Set"};
    // Has no caption of its own, since the group box around it already carries the title.
    radio_start_set = windows_radio(p, id_start_set, wxEmptyString, translated_items(set_items), wxRA_SPECIFY_COLS);
    text_start_set = windows_text_field(p, wxEmptyString, path_min_width);
    button_start_set = new wxButton(p, id_choose_start_set, _("..."));
    box_start_command = qvl_preference_group(p, _("Startup Action"));
    label_start_command = qvl_preference_label(p, _("Command issued on startup. Example:\nKeyboard (space)"));
    text_start_command = windows_text_field(p, wxEmptyString, path_min_width);
}

void qvl_dialogwindows::create_layers_page()
{
    panel_layers = qvl_preference_page(notebook);
    wxWindow* p = panel_layers;
    const char* const scale_modes[] = {"fill", "fill , keep aspect", "1:1 media size", "pixelwise"};
    radio_layer_scale_mode =
        windows_radio(p, wxID_ANY, _("Layer Scale Mode"), translated_items(scale_modes), wxRA_SPECIFY_ROWS);
    const char* const repeat_modes[] = {"no repeat", "x repeat", "y repeat", "xy repeat"};
    radio_layer_repeat_mode =
        windows_radio(p, wxID_ANY, _("Layer Repeat Mode"), translated_items(repeat_modes), wxRA_SPECIFY_ROWS);
    box_layer_blit_mode = qvl_preference_group(p, _("Layer Default Blit Mode (r)"));
    // Stays empty until fill_lists asks the track manager for its blend names.
    choice_layer_blit_mode = windows_choice(p, wxID_ANY, wxArrayString());
    box_layer_positions = qvl_preference_group(p, _("Predefined Positions ( PosX,PosY,SizeX,SizeY )(r)"));
    // One position per line, in the order the group's title gives. The second line,
    // 0,1024,1024,768, is a place at x 0 and y 1024 that is 1024 wide and 768 high. As with the
    // other text fields, nothing here checks what the user types.
    text_layer_positions = new wxTextCtrl(p, wxID_ANY, "0,0,1024,768\n0,1024,1024,768\n0,2048,1024,768\n",
                                          wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    label_layer_fade_in = qvl_preference_label(p, _("Layer fade in time (ms)"));
    spin_layer_fade_in = qvl_preference_spin(p, wxID_ANY, qvl_ranges::layer_fade_in, field_min_width);
    label_layer_opacity = qvl_preference_label(p, _("Layer opacity default value"));
    slider_layer_opacity = new wxSlider(p, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                                        wxSL_HORIZONTAL | wxSL_LABELS);
    checkbox_layer_moves_preload = qvl_preference_check(p, wxID_ANY, _("Layer moves affect preload"));
    checkbox_layer_excluding_opacity = qvl_preference_check(p, wxID_ANY, _("Excluding opacity"));
    checkbox_clip_changes_preload = qvl_preference_check(p, wxID_ANY, _("Clip changes affect preload"));
}

void qvl_dialogwindows::create_small_pages()
{
    // Three pages with few controls share this function: "Set", "Track" and "Preload/Playlist".
    // The short name p stands for the last of them, and the first two use their panel directly.
    panel_set = qvl_preference_page(notebook);
    label_track_fade_in = qvl_preference_label(panel_set, _("Default track fade in time (ms)"));
    spin_track_fade_in = qvl_preference_spin(panel_set, wxID_ANY, qvl_ranges::track_fade_in, field_min_width);

    panel_track = qvl_preference_page(notebook);
    label_track_count = qvl_preference_label(panel_track, _("Default track count (r)"));
    spin_track_count = qvl_preference_spin(panel_track, wxID_ANY, qvl_ranges::track_count);
    checkbox_crossfade_on_start = qvl_preference_check(panel_track, wxID_ANY, _("Crossfade on start"));

    panel_preload_playlist = qvl_preference_page(notebook);
    wxWindow* p = panel_preload_playlist;
    label_preload_cols = qvl_preference_label(p, _("Default preload cols (r)"));
    spin_preload_cols = qvl_preference_spin(p, wxID_ANY, qvl_ranges::preload_columns, grid_field_min_width);
    label_preload_rows = qvl_preference_label(p, _("Default preload rows (r)"));
    spin_preload_rows = qvl_preference_spin(p, wxID_ANY, qvl_ranges::preload_rows, grid_field_min_width);
    label_playlist_cols = qvl_preference_label(p, _("Default playlist cols (r)"));
    spin_playlist_cols = qvl_preference_spin(p, wxID_ANY, qvl_ranges::playlist_columns, grid_field_min_width);
    label_playlist_rows = qvl_preference_label(p, _("Default playlist rows (r)"));
    spin_playlist_rows = qvl_preference_spin(p, wxID_ANY, qvl_ranges::playlist_rows, grid_field_min_width);
    label_playlist_max_fade = qvl_preference_label(p, _("Max fade time in ms"));
    spin_playlist_max_fade =
        qvl_preference_spin(p, wxID_ANY, qvl_ranges::playlist_longest_fade, field_min_width);
    checkbox_playlist_undo = qvl_preference_check(p, wxID_ANY, _("Enable Undo"));
}

void qvl_dialogwindows::set_properties()
{
    // Replaces the title given to the constructor.
    SetTitle(_("Windows Startup Misc"));
    SetSize(windows_dialog_size);
    // The handlers for these boxes and buttons do not run when a value is set this way. Code that
    // fills the dialog with other values has to call them itself if the greyed fields are to
    // follow.
    radio_main_remember->SetValue(true);
    checkbox_out_open->SetValue(true);
    // A new choice may have no selection, so the five SDI choices are put on their first item.
    // This loop needs no written type for its list because the five pointers have the same type.
    for (wxChoice* sdi : {choice_sdi_signal_format, choice_sdi_data_format, choice_sdi_sync_source,
                          choice_sdi_sync_type, choice_sdi_safe_area})
        sdi->SetSelection(0);
    // Starts on the last set. The path field and its button belong to the specific set, but they
    // are greyed by on_start_set_mode, not here.
    radio_start_set->SetSelection(start_last_set);
    radio_layer_scale_mode->SetSelection(0);
    radio_layer_repeat_mode->SetSelection(0);
    button_out_apply->SetMinSize(wxSize(apply_min_width, wxDefaultCoord));
    checkbox_out_rendersize->SetToolTip(
        _("Rendering size can be different than output size \n( eg. lower for performance reaons )"));
    spin_suntimes_offset->SetToolTip(_("If you set '30' here, the trigger will be 30 minutes before sunrise and "
                                       "30 minutes after sunset"));
    text_daily_time->SetToolTip(_("Enter a time, eg. '12:00' here, an the trigger will happen at this time"));
    // Holds the list of positions at a height of 120 and leaves its width to the sizer.
    text_layer_positions->SetMinSize(wxSize(wxDefaultCoord, positions_min_height));
    button_ok->SetDefault();
}

void qvl_dialogwindows::do_layout()
{
    // The pages get their sizers first, and after that the notebook takes them in. Each page was
    // created as a child of the notebook, which AddPage requires.
    lay_out_window_ui_page();
    lay_out_window_output_page();
    lay_out_misc_page();
    lay_out_vortelix_page();
    lay_out_sdi_page();
    lay_out_domeprojection_page();
    lay_out_startup_page();
    lay_out_layers_page();
    lay_out_small_pages();
    // The order of these calls is the order of the tabs and fixes the page numbers, from 0 for
    // "Window UI" to 10 for "Preload/Playlist". The first page added is the one shown at the
    // start.
    notebook->AddPage(panel_window_ui, _("Window UI"));
    notebook->AddPage(panel_window_output, _("Window Output"));
    notebook->AddPage(panel_misc, _("Misc"));
    notebook->AddPage(panel_vortelix, _("Vortelix Setup"));
    notebook->AddPage(panel_sdi, _("SDI Output"));
    notebook->AddPage(panel_domeprojection, _("domeprojection"));
    notebook->AddPage(panel_startup, _("Startup Actions"));
    notebook->AddPage(panel_layers, _("Layers"));
    notebook->AddPage(panel_set, _("Set"));
    notebook->AddPage(panel_track, _("Track"));
    notebook->AddPage(panel_preload_playlist, _("Preload/Playlist"));
    // Comes last, so that the notebook already holds its pages when it is placed in the dialog
    // together with the marks line and the buttons.
    qvl_lay_out_settings_dialog(this, notebook, marks_line, button_ok, button_cancel);
}

void qvl_dialogwindows::lay_out_window_ui_page()
{
    // The specify button and the fields that depend on it share one row, with the remember button
    // on a line above. Visual order comes from here, not from the order of creation.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Each field after its label, as "Width" and "Height".
    for (wxWindow* item : std::initializer_list<wxWindow*>{radio_main_specify, label_main_pos_x, spin_main_pos_x,
                                                           label_main_pos_y, spin_main_pos_y, label_main_size_x,
                                                           spin_main_size_x, label_main_size_y, spin_main_size_y})
        row->Add(item, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    row->Add(checkbox_main_lock, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(radio_main_remember, 0, wxALL, windows_border);
    sizer->Add(row);
    panel_window_ui->SetSizer(sizer);
}

void qvl_dialogwindows::lay_out_window_output_page()
{
    // Six rows of three make 18 cells: an empty row, the size, the position, the button, the
    // rendering size box and its two fields. The Add calls below have to supply exactly these
    // cells in this order, because one missing filler would move the controls after it a column to
    // the left.
    auto* grid = new wxFlexGridSizer(6, 3, 0, 0);
    for (int cell = 0; cell < 3; ++cell)
        grid->Add(empty_cell.x, empty_cell.y);
    // The list's type is written out because labels and spin fields have different pointer types,
    // from which the compiler could not deduce a common one.
    for (wxWindow* item : std::initializer_list<wxWindow*>{label_out_size, spin_out_size_x, spin_out_size_y,
                                                           label_out_pos, spin_out_pos_x, spin_out_pos_y})
        grid->Add(item, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    // Two fillers push the apply button into the third column, beneath the second field of each
    // pair.
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(button_out_apply, 0, wxALL, windows_border);
    grid->Add(checkbox_out_rendersize, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(empty_cell.x, empty_cell.y);
    for (wxWindow* item :
         std::initializer_list<wxWindow*>{label_out_rendersize, spin_out_rendersize_x, spin_out_rendersize_y})
        grid->Add(item, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    auto* group = new wxStaticBoxSizer(box_out_geometry, wxVERTICAL);
    group->Add(grid);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(qvl_preference_row({checkbox_out_open, checkbox_out_remove_decoration}, windows_border));
    sizer->Add(group, 0, wxEXPAND | wxALL, windows_border);
    panel_window_output->SetSizer(sizer);
    // A scrolled window has a scroll rate of 0 at first and does not scroll. Steps of 10 pixels in
    // both directions turn the scroll bars on when the page is too small for its sizer.
    panel_window_output->SetScrollRate(scroll_step, scroll_step);
}

void qvl_dialogwindows::lay_out_misc_page()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // misc_group adds each group to the page as it makes it, so the order of these calls is the
    // order on the page.
    wxStaticBoxSizer* clip = misc_group(sizer, box_default_clip);
    // Proportion 1 lets the path take the width that the button leaves.
    clip->Add(text_default_clip, 1, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    clip->Add(button_default_clip, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    wxStaticBoxSizer* wheel = misc_group(sizer, box_wheel);
    wheel->Add(combo_wheel_target, 1, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    wheel->Add(slider_wheel_step, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    wxStaticBoxSizer* location = misc_group(sizer, box_location);
    location->Add(qvl_preference_row({label_latitude, text_latitude, label_longitude, text_longitude,
                                      label_suntimes_offset, spin_suntimes_offset},
                                     windows_border));
    wxStaticBoxSizer* timer = misc_group(sizer, box_timer);
    timer->Add(qvl_preference_row({label_daily_time, text_daily_time}, windows_border));
    // The line is not kept in a member. The panel owns it as its parent and destroys it with the
    // page.
    sizer->Add(new wxStaticLine(panel_misc), 0, wxEXPAND | wxALL, windows_border);
    // Uses the margin of 20 in place of the usual 5, which sets the two boxes well apart.
    sizer->Add(qvl_preference_row({checkbox_show_splash, checkbox_out_cursor}, misc_margin), 0,
               wxALIGN_CENTER_HORIZONTAL);
    panel_misc->SetSizer(sizer);
}

void qvl_dialogwindows::lay_out_vortelix_page()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label_vortelix_note, 0, wxALL, windows_border);
    sizer->Add(qvl_preference_row({label_vortelix_rendersize, spin_vortelix_rendersize_x, spin_vortelix_rendersize_y,
                                   button_vortelix_update_preview},
                                  windows_border));
    sizer->Add(grid_vortelix, 0, wxALL, windows_border);
    sizer->Add(qvl_preference_row({button_vortelix_1h_xga, button_vortelix_2h_xga, button_vortelix_3h_xga,
                                   button_vortelix_wizard, button_vortelix_load, button_vortelix_save},
                                  windows_border));
    panel_vortelix->SetSizer(sizer);
    // Runs after create_vortelix_page has made the controls, so the grid and the buttons are
    // greyed and the note above them stays readable.
    disable_all_but(panel_vortelix, label_vortelix_note);
}

void qvl_dialogwindows::lay_out_sdi_page()
{
    // Nine rows of three make 27 cells: one row of fillers, the enable box, five choices and two
    // buttons. The controls stand in the middle column with a filler on both sides, so a further
    // choice needs a filler before and after it and a tenth row.
    auto* grid = new wxFlexGridSizer(9, 3, 0, 0);
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(sdi_middle_cell.x, sdi_middle_cell.y);
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(empty_cell.x, empty_cell.y);
    grid->Add(checkbox_sdi_enable, 0, wxALL, windows_border);
    grid->Add(empty_cell.x, empty_cell.y);
    for (wxWindow* item :
         std::initializer_list<wxWindow*>{choice_sdi_signal_format, choice_sdi_data_format, choice_sdi_sync_source,
                                          choice_sdi_sync_type, choice_sdi_safe_area}) {
        grid->Add(empty_cell.x, empty_cell.y);
        grid->Add(item, 0, wxALL | wxEXPAND, windows_border);
        grid->Add(empty_cell.x, empty_cell.y);
    }
    for (wxWindow* item : std::initializer_list<wxWindow*>{button_sdi_reopen, button_sdi_state}) {
        grid->Add(empty_cell.x, empty_cell.y);
        grid->Add(item, 0, wxALL, windows_border);
        grid->Add(empty_cell.x, empty_cell.y);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label_sdi_note, 0, wxALL, windows_border);
    sizer->Add(grid);
    panel_sdi->SetSizer(sizer);
    // Comes after the whole page has been built, for the same reason as on the Vortelix page.
    disable_all_but(panel_sdi, label_sdi_note);
}

void qvl_dialogwindows::lay_out_domeprojection_page()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(checkbox_dome_activate, 0, wxALL, windows_border);
    sizer->Add(button_dome_wizard, 0, wxALL, windows_border);
    panel_domeprojection->SetSizer(sizer);
}

void qvl_dialogwindows::lay_out_startup_page()
{
    // The three groups are built first and stacked below. In each, the path or command field has
    // proportion 1 and takes the width left over.
    auto* showfile = new wxStaticBoxSizer(box_start_showfile, wxHORIZONTAL);
    showfile->Add(checkbox_kiosk, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    showfile->Add(text_start_showfile, 1, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    showfile->Add(button_start_showfile, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    auto* set = new wxStaticBoxSizer(box_start_set, wxHORIZONTAL);
    set->Add(radio_start_set, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    set->Add(text_start_set, 1, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    set->Add(button_start_set, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    auto* command = new wxStaticBoxSizer(box_start_command, wxHORIZONTAL);
    command->Add(label_start_command, 0, wxALL, windows_border);
    command->Add(text_start_command, 1, wxALL, windows_border);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(showfile, 0, wxEXPAND | wxALL, windows_border);
    sizer->Add(set, 0, wxEXPAND | wxALL, windows_border);
    // The command group has proportion 1 and so receives the spare height, while the two groups
    // above keep theirs.
    sizer->Add(command, 1, wxEXPAND | wxALL, windows_border);
    panel_startup->SetSizer(sizer);
}

void qvl_dialogwindows::lay_out_layers_page()
{
    auto* blit = new wxStaticBoxSizer(box_layer_blit_mode, wxVERTICAL);
    blit->Add(choice_layer_blit_mode, 0, wxEXPAND | wxALL, windows_border);
    auto* positions = new wxStaticBoxSizer(box_layer_positions, wxVERTICAL);
    positions->Add(text_layer_positions, 1, wxEXPAND | wxALL, windows_border);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(radio_layer_scale_mode, 0, wxALL, windows_border);
    row->Add(radio_layer_repeat_mode, 0, wxALL, windows_border);
    // The blit mode and the positions both have proportion 1, so they share equally the width that
    // the two radio boxes leave free.
    row->Add(blit, 1, wxALL, windows_border);
    row->Add(positions, 1, wxALL, windows_border);
    // Four rows of two make eight cells. The seven controls fill all but the last: fade-in,
    // opacity, two boxes side by side, then the clip changes box.
    auto* grid = new wxFlexGridSizer(4, 2, 0, 0);
    for (wxWindow* item : std::initializer_list<wxWindow*>{label_layer_fade_in, spin_layer_fade_in,
                                                           label_layer_opacity, slider_layer_opacity,
                                                           checkbox_layer_moves_preload,
                                                           checkbox_layer_excluding_opacity,
                                                           checkbox_clip_changes_preload})
        grid->Add(item, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    // Fills the eighth cell, beside the clip changes box.
    grid->Add(20, 20);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(grid);
    panel_layers->SetSizer(sizer);
}

void qvl_dialogwindows::lay_out_small_pages()
{
    // These two pages need no sizer around their single row, so the row itself becomes the page's
    // sizer.
    panel_set->SetSizer(qvl_preference_row({label_track_fade_in, spin_track_fade_in}, windows_border));
    panel_track->SetSizer(
        qvl_preference_row({label_track_count, spin_track_count, checkbox_crossfade_on_start}, windows_border));

    // Four columns, a label and its field twice: the preload grid, the
    // playlist grid, then the playlist's fade time and undo.
    auto* grid = new wxFlexGridSizer(preload_playlist_columns);
    // Just the column count was given, so the rows follow from the number of items: 11 items make
    // rows of four, four and three. Swapping two entries here would separate a label from its
    // field.
    for (wxWindow* item : std::initializer_list<wxWindow*>{
             label_preload_cols, spin_preload_cols, label_preload_rows, spin_preload_rows, label_playlist_cols,
             spin_playlist_cols, label_playlist_rows, spin_playlist_rows, label_playlist_max_fade,
             spin_playlist_max_fade, checkbox_playlist_undo})
        grid->Add(item, 0, wxALL | wxALIGN_CENTER_VERTICAL, windows_border);
    panel_preload_playlist->SetSizer(grid);
}

// Appends to the lists without clearing them, so a second call would double the entries. The
// constructor calls it once.
void qvl_dialogwindows::fill_lists()
{
    combo_wheel_target->Append(qvl_example_addresses());
    // Without a track manager the blit mode choice stays empty and the dialog still opens. The
    // names go in as the manager lists them, so an item's index is its place in blend_names, and
    // nothing is selected here.
    if (const qvl_trackmanager* tracks = qvl_trackmanager::instance()) {
        for (const wxString& name : tracks->blend_names())
            choice_layer_blit_mode->Append(name);
    }
}

// Looks at the specify button alone, since the two buttons exclude each other, and not at which
// one sent the event. The fields keep their values while greyed, so switching back brings the
// earlier numbers up again. Skip lets further handlers see the event.
void qvl_dialogwindows::on_main_geometry_mode(wxCommandEvent& event)
{
    const bool specify = radio_main_specify->GetValue();
    for (wxSpinCtrl* field : {spin_main_pos_x, spin_main_pos_y, spin_main_size_x, spin_main_size_y})
        field->Enable(specify);
    event.Skip();
}

// Applies the four values together whichever field changed, so the main window follows while the
// user steps through numbers. Nothing here remembers the former place, so this handler gives
// Cancel nothing to restore. Filling the fields with SetValue raises no spin event and leaves the
// window where it is.
void qvl_dialogwindows::on_main_geometry_changed(wxSpinEvent&)
{
    wxWindow* main = the_main_window();
    // With no main window there is nothing to move, and the values just stay in the fields.
    if (!main)
        return;
    main->Move(spin_main_pos_x->GetValue(), spin_main_pos_y->GetValue());
    // Width and height are those of the client area, without borders and title bar, whereas the
    // position above is that of the whole window. A decorated window of 800 by 600 therefore takes
    // up somewhat more on the screen.
    main->SetClientSize(spin_main_size_x->GetValue(), spin_main_size_y->GetValue());
}

// Runs on the button, so the output window changes once with the complete set of numbers and not
// at each step of a field. The rendering size fields are not applied here.
void qvl_dialogwindows::on_apply_output_geometry(wxCommandEvent&)
{
    qvl_shell* shell = the_shell();
    // Either the shell or its output window can be absent, for instance when no output window is
    // open. In both cases the pointer is null and the button does nothing.
    wxTopLevelWindow* output = shell ? shell->output_window() : nullptr;
    if (!output)
        return;
    output->Move(spin_out_pos_x->GetValue(), spin_out_pos_y->GetValue());
    output->SetClientSize(spin_out_size_x->GetValue(), spin_out_size_y->GetValue());
}

// Works from the state of the box and ignores the event, so it can also be called after the box
// has been set from code. The sizes in the greyed fields are kept.
void qvl_dialogwindows::on_rendersize_toggled(wxCommandEvent&)
{
    const bool different = checkbox_out_rendersize->GetValue();
    spin_out_rendersize_x->Enable(different);
    spin_out_rendersize_y->Enable(different);
}

void qvl_dialogwindows::on_start_set_mode(wxCommandEvent&)
{
    // Compares the selected item with the constant, so "Nothing" and "Last Set" both grey the path
    // and its button. A path entered earlier stays in the field.
    const bool specific = radio_start_set->GetSelection() == start_specific_set;
    text_start_set->Enable(specific);
    button_start_set->Enable(specific);
}

// Shared by the three file buttons. The dialog is modal, and the field changes when the user
// confirms, while a cancelled chooser leaves the old text in place. The result is the full path,
// and wxFD_OPEN alone does not require the file to exist, so whoever uses the path has to handle a
// missing file.
void qvl_dialogwindows::choose_file(wxTextCtrl* field, const wxString& message, const wxString& file,
                                    const wxString& filter)
{
    wxFileDialog chooser(this, message, wxEmptyString, file, filter, wxFD_OPEN);
    if (chooser.ShowModal() == wxID_OK)
        field->SetValue(chooser.GetPath());
}

void qvl_dialogwindows::on_choose_default_clip(wxCommandEvent&)
{
    choose_file(text_default_clip, _("Default Clip"), "*.*", wxFileSelectorDefaultWildcardStr);
}

void qvl_dialogwindows::on_choose_startup_showfile(wxCommandEvent&)
{
    // In a wildcard the text before the bar is what the user sees and the part after it is the
    // pattern. The semicolon joins the two extensions into one entry, so both kinds of file are
    // listed together.
    choose_file(text_start_showfile, _("Startup Showfile"), wxEmptyString,
                "QVL and QVLShowfile files (*.qvl;*.qvlshowfile)|*.qvl;*.qvlshowfile");
}

void qvl_dialogwindows::on_choose_default_set(wxCommandEvent&)
{
    // The button that leads here is greyed by on_start_set_mode unless a specific set is selected.
    choose_file(text_start_set, _("Default Set"), "*.qvs", wxFileSelectorDefaultWildcardStr);
}

void qvl_dialogwindows::on_dome_wizard(wxCommandEvent&)
{
    // Catches everything, so that an exception from the wizard ends here and does not travel on
    // into the event loop, and the code below still runs.
    try {
        run_dome_projection_wizard();
    } catch (...) {
        // The wizard reports its own failures; the restart advice below holds either way.
    }
    // The box is read after the wizard has returned. If it is not ticked, no correction is to be
    // activated and the restart advice is left out.
    if (!checkbox_dome_activate->GetValue())
        return;
    qvl_messagebox box(this, dome_restart_text, dome_restart_caption, wxOK);
    box.ShowModal();
}
