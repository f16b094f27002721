/*
 * Builds the tabbed media settings dialog, fills it from the stored settings and writes many
 * changes back at the moment a control is used. The constructor makes the controls, gives them
 * starting values and texts, arranges them in sizers and then loads the settings; each step relies
 * on the controls made in the first. Events from the pages climb to the dialog, whose handlers
 * store one value each and, where needed, enable dependent fields. The live device list doubles as
 * working data: activating a row feeds its cells to a second dialog, and the accepted result is
 * stored, tried and shown in the row again.
 */
#include "dialogs/preferences/qvl_dialogmedia.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "dialogs/preferences/qvl_preference_controls.h"
#include "dialogs/tools/qvl_setting_marks.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_mediamanager.h"
#include "video/qvl_dialog_livedevice_settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/numdlg.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const wxSize media_dialog_size(863, 563);
constexpr int group_gap = 10;
// The least width of a live device column; wider where its heading or a
// cell needs more.
constexpr int live_column_width = 100;
constexpr int alpha_slider_min_width = 72;
// Also used beside the feedback note on the virtual camera page, so a change here moves both
// pages.
constexpr int jitter_spacer = 20;
// Ten rows by five columns make 50 cells. lay_out_text_page fills exactly that many, 5 for the
// heading row and 9 times 5 through its row helper, so one more row of controls needs this number
// raised.
constexpr int text_grid_rows = 10;
constexpr int text_grid_columns = 5;
constexpr int text_grid_gap = 5;
// The heading row uses both numbers, 20 wide and 50 high. The other rows use the 20 for width and
// height alike.
const wxSize text_grid_lead(20, 50);
const wxSize flash_spacer(200, 20);
constexpr int smallest_font_size = 5;
constexpr int largest_font_size = 500;
// A font size the prompt's own minimum cannot be told from a cancel by.
constexpr int smallest_applied_font_size = 6;
// Upper limit for both the capture width and the capture height.
constexpr int largest_edge = 4096;

// Both paths end in a slash because a key is appended directly, as device_path does.
const wxString live_path = "/media/live/";
const wxString text_path = "/media/text/";

// The order has to match the column_name, column_state, column_width, column_height and column_fps
// indices, by which the cells are written and read back.
const char* const live_columns[] = {"Device name", "State", "Size X", "Size Y", "Frames per second"};

// The path of a live device's settings.
wxString device_path(const wxString& name)
{
    // The device name goes through make_key, as it does in show_device_sizes, so that what is
    // written for a device and what is read for it use the same key.
    return live_path + qvl_settings::make_key(name);
}

// Makes a radio box with its items one below the other. Callers store the selected index in the
// settings, so the order of the items is part of the stored format: swapping two of them changes
// what an existing setting means.
wxRadioBox* one_column_radio(wxWindow* parent, wxWindowID id, const wxString& caption,
                             std::initializer_list<wxString> items)
{
    // The elements of an initializer_list lie side by side in memory, so begin() can serve as the
    // array pointer this constructor copies from. An empty list gives a box without items.
    const wxArrayString choices(items.size(), items.begin());
    return new wxRadioBox(parent, id, caption, wxDefaultPosition, wxDefaultSize, choices, 1, wxRA_SPECIFY_COLS);
}

// Shared by the sequence and the picture page, so both offer the same choices in the same order.
// The handlers store the index as "shrink" and compare it with specify_limit.
wxRadioBox* size_control_radio(wxWindow* parent, wxWindowID id)
{
    return one_column_radio(parent, id, _("Size Control"),
                            {_("Open in Original Size (Shrink to OpenGL Maximum)"), _("Specify Limit")});
}

// A decimal text, "-" for 0 when asked.
wxString size_text(int value, bool zero_as_dash)
{
    // With the dash asked for, 0 gives "-" and 320 gives "320"; without it, 0 gives "0".
    return value == 0 && zero_as_dash ? wxString("-") : wxString::Format("%d", value);
}

// The number a list cell shows; 0 for "-" and other text.
int cell_number(const wxString& text)
{
    long value = 0;
    // ToLong succeeds only when the whole text is a number, so its result decides, not what it may
    // have left in value. This undoes size_text: 0 is shown as "-" and comes back as 0, while
    // "640" comes back as 640.
    return text.ToLong(&value) ? static_cast<int>(value) : 0;
}

// The picker's colour, stored when one was picked; a cancelled picker
// answers no colour and stores nothing.
void pick_colour(const wxColour& current, void (*store)(const wxColour&))
{
    const wxColour chosen = wxGetColourFromUser(the_main_window(), current, wxEmptyString);
    if (chosen.IsOk())
        store(chosen);
}

} // namespace

// The controls sit on pages inside the notebook, yet their command events travel up the parents to
// the dialog, which is why one table here can serve all pages. A control is matched by its id, so
// one made with wxID_ANY has no entry to reach.
wxBEGIN_EVENT_TABLE(qvl_dialogmedia, wxDialog)
    EVT_CHECKBOX(id_open_avi, qvl_dialogmedia::on_open_avi)
    EVT_CHECKBOX(id_open_quicktime, qvl_dialogmedia::on_open_quicktime)
    EVT_CHECKBOX(id_open_flash, qvl_dialogmedia::on_open_flash)
    EVT_RADIOBOX(id_flash_player, qvl_dialogmedia::on_flash_player)
    EVT_CHECKBOX(id_open_image_sequences, qvl_dialogmedia::on_open_image_sequences)
    EVT_RADIOBOX(id_sequence_size_control, qvl_dialogmedia::on_sequence_size_control)
    EVT_SPINCTRL(id_sequence_max_edge, qvl_dialogmedia::on_sequence_max_edge)
    EVT_CHECKBOX(id_open_images, qvl_dialogmedia::on_open_images)
    EVT_RADIOBOX(id_image_size_control, qvl_dialogmedia::on_image_size_control)
    EVT_SPINCTRL(id_image_max_edge, qvl_dialogmedia::on_image_max_edge)
    EVT_CHECKBOX(id_open_syphon_devices, qvl_dialogmedia::on_skip)
    EVT_LIST_ITEM_ACTIVATED(id_live_devices, qvl_dialogmedia::on_live_device_activated)
    EVT_CHECKBOX(id_ignore_unknown_devices, qvl_dialogmedia::on_ignore_unknown_devices)
    EVT_CHECKBOX(id_virtual_device, qvl_dialogmedia::on_virtual_device)
    EVT_BUTTON(id_choose_font, qvl_dialogmedia::on_choose_font_size)
    EVT_BUTTON(id_choose_text_colour, qvl_dialogmedia::on_choose_text_colour)
    EVT_BUTTON(id_choose_background_colour, qvl_dialogmedia::on_choose_background_colour)
wxEND_EVENT_TABLE()

qvl_dialogmedia::qvl_dialogmedia(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                 const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The order matters. The later steps use the control pointers without checking them, and
    // fill_from_settings comes last so that stored values replace the starting ones and its
    // update_text_sample finds panel_text with its sizer in place.
    create_controls();
    set_properties();
    do_layout();
    fill_from_settings();
}

void qvl_dialogmedia::create_controls()
{
    // Made first because each page is created with the notebook as its parent. The parent windows
    // own the controls and destroy them, so the member pointers are not deleted by hand.
    notebook = new wxNotebook(this, wxID_ANY);
    create_avi_qt_page();
    create_flash_page();
    create_image_sequences_page();
    create_pictures_page();
    create_live_devices_page();
    create_virtual_camera_page();
    create_jitter_page();
    create_text_page();
    // The legend for the marks that captions carry as plain text, such as "(r)" or "(p)". A
    // caption with a further kind of mark would need its entry in this list.
    marks_line = qvl_setting_marks_line(
        this, {qvl_setting_mark::restart, qvl_setting_mark::performance, qvl_setting_mark::graphics_memory});
    button_ok = new wxButton(this, wxID_OK);
    button_cancel = new wxButton(this, wxID_CANCEL);
}

void qvl_dialogmedia::create_avi_qt_page()
{
    panel_avi_qt = qvl_preference_page(notebook);
    // The static boxes are created before the controls they surround. Both are children of the
    // page, and wxWidgets wants the box to come first among such siblings so that it does not
    // cover them or disturb the tab order.
    box_avi = qvl_preference_group(panel_avi_qt, _("AVI Settings"));
    box_quicktime = qvl_preference_group(panel_avi_qt, _("Quicktime Settings"));
    checkbox_open_avi = qvl_preference_check(panel_avi_qt, id_open_avi, _("Open avi media"));
    checkbox_avi_prefer_external = qvl_preference_check(panel_avi_qt, wxID_ANY, _("Prefer external codecs"));
    checkbox_open_quicktime = qvl_preference_check(panel_avi_qt, id_open_quicktime, _("Open Quicktime Media"));
    checkbox_quicktime_prefer_external = qvl_preference_check(panel_avi_qt, wxID_ANY, _("Prefer external codecs"));
    spin_preloaded_decoders = qvl_preference_spin(panel_avi_qt, wxID_ANY, qvl_ranges::preloaded_decoders);
    label_preloaded_decoders = qvl_preference_label(panel_avi_qt, _("Max. preloaded decoders ( gm )"));
}

void qvl_dialogmedia::create_flash_page()
{
    panel_flash = qvl_preference_page(notebook);
    box_flash = qvl_preference_group(panel_flash, _("Shockwave Flash (r) Settings"));
    box_actionscript = qvl_preference_group(panel_flash, _("Scratchable or Script Controlled?"));
    checkbox_open_flash = qvl_preference_check(panel_flash, id_open_flash, _("Open Flash Media"));
    // The index of the chosen item is stored as "handler": 0 for the system player, 1 for GameSWF.
    radio_flash_player = one_column_radio(
        panel_flash, id_flash_player, _("Open Flash with"),
        {_("System Flash Player (best compatibility)"), _("GameSWF OpenGL Flash Player (fastest)")});
    label_actionscript_limit = qvl_preference_label(
        panel_flash,
        _("If swf frame count shorter \nthan this limit, let AS (ActionScript) \ncontrol flash progress"));
    // Starts at 0 and runs from 0 to 100 frames.
    slider_actionscript_limit = new wxSlider(panel_flash, id_actionscript_limit, 0, 0, 100, wxDefaultPosition,
                                             wxDefaultSize, wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS);
}

void qvl_dialogmedia::create_image_sequences_page()
{
    panel_image_sequences = qvl_preference_page(notebook);
    box_image_sequences = qvl_preference_group(panel_image_sequences, _("Image Sequence Settings"));
    checkbox_open_image_sequences =
        qvl_preference_check(panel_image_sequences, id_open_image_sequences, _("Check for image sequences"));
    radio_sequence_size_control = size_control_radio(panel_image_sequences, id_sequence_size_control);
    // Made from the same qvl_ranges entry that fill_from_settings reads the value with, so the
    // field and the stored value share one definition. The picture page does likewise with its own
    // entry.
    spin_sequence_max_edge =
        qvl_preference_spin(panel_image_sequences, id_sequence_max_edge, qvl_ranges::sequence_largest_edge);
    label_sequence_max_edge = qvl_preference_label(panel_image_sequences, _("Maximum Edge Length"));
}

void qvl_dialogmedia::create_pictures_page()
{
    panel_pictures = qvl_preference_page(notebook);
    box_pictures = qvl_preference_group(panel_pictures, _("Image Sequence Settings"));
    checkbox_open_images = qvl_preference_check(panel_pictures, id_open_images, _("Open Images"));
    radio_image_size_control = size_control_radio(panel_pictures, id_image_size_control);
    spin_image_max_edge =
        qvl_preference_spin(panel_pictures, id_image_max_edge, qvl_ranges::picture_largest_edge);
    label_image_max_edge = qvl_preference_label(panel_pictures, _("Maximum Edge Length"));
    checkbox_gl_compress = qvl_preference_check(panel_pictures, id_gl_compress, _("GL Compress"));
}

void qvl_dialogmedia::create_live_devices_page()
{
    panel_live_devices = qvl_preference_page(notebook);
    box_live_devices = qvl_preference_group(panel_live_devices, _("Live Capture Device Settings"));
    checkbox_open_live_devices =
        qvl_preference_check(panel_live_devices, id_open_live_devices, _("Open Live Capture Devices(r)(p)"));
    checkbox_open_syphon_devices =
        qvl_preference_check(panel_live_devices, id_open_syphon_devices, _("Open Syhon Devices(p)"));
    label_ignore_device = qvl_preference_label(panel_live_devices, _("Ignore Device: (Click to change Setting)"));
    // Report style is what gives the list its columns; fill_live_devices adds them together with
    // the rows.
    list_live_devices = new wxListCtrl(panel_live_devices, id_live_devices, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxSUNKEN_BORDER);
    checkbox_ignore_unknown_devices = qvl_preference_check(panel_live_devices, id_ignore_unknown_devices,
                                                           _("Ignore New and Unknown Devices(r)"));
    spin_max_frame_queue = qvl_preference_spin(panel_live_devices, wxID_ANY, qvl_ranges::live_frame_queue);
    label_max_frame_queue = qvl_preference_label(panel_live_devices, _("Max Frame Queue Length (r)"));
    checkbox_show_live_settings_on_start =
        qvl_preference_check(panel_live_devices, wxID_ANY, _("Open Live Device Settings on Start"));
}

void qvl_dialogmedia::create_virtual_camera_page()
{
    panel_virtual_camera = qvl_preference_page(notebook);
    box_virtual_device = qvl_preference_group(panel_virtual_camera, _("Quorvelle Virtual Capture Device"));
    box_syphon = qvl_preference_group(panel_virtual_camera, _("Syphon"));
    checkbox_virtual_device =
        qvl_preference_check(panel_virtual_camera, id_virtual_device,
                             _("Start and Register Quorvelle Virtual Capture and Feedback Device(r)(p)"));
    label_capture_width = qvl_preference_label(panel_virtual_camera, _("Capture Width(r)"));
    spin_capture_width = qvl_preference_spin(panel_virtual_camera, id_capture_width, 1, largest_edge, 320);
    label_capture_height = qvl_preference_label(panel_virtual_camera, _("Capture Height(r)"));
    spin_capture_height = qvl_preference_spin(panel_virtual_camera, id_capture_height, 1, largest_edge, 240);
    label_capture_note = qvl_preference_label(panel_virtual_camera, _(" / This sets the avi capture size, too."));
    checkbox_strict_internal_feedback =
        qvl_preference_check(panel_virtual_camera, wxID_ANY, _("Strict internal feedback(r)"));
    label_strict_internal_feedback = qvl_preference_label(
        panel_virtual_camera, _("Much faster feedback, but does not work\nwith external applications like the "
                                "Flash\nMedia Encoder or capturing to avi in\ngeneral"));
    checkbox_start_syphon_server = qvl_preference_check(panel_virtual_camera, wxID_ANY, _("Start Syphon Server"));
    label_syphon_server_name = qvl_preference_label(panel_virtual_camera, _("Syphon Server Name"));
    text_syphon_server_name = new wxTextCtrl(panel_virtual_camera, wxID_ANY, "Quorvelle");
}

void qvl_dialogmedia::create_jitter_page()
{
    panel_jitter = qvl_preference_page(notebook);
    // Bold through markup, which GTK measures at once (a font set on the
    // label takes effect only after the page has been laid out).
    label_jitter_heading = qvl_preference_label(panel_jitter, wxEmptyString);
    // The translated text becomes part of the markup as it stands, so a "<" in a translation would
    // be parsed as a tag.
    label_jitter_heading->SetLabelMarkup("<b>" + _("\nJitter To Quorvelle Bridge") + "</b>");
    label_jitter_bridges =
        qvl_preference_label(panel_jitter, _("Amount of Jitter Bridges (0 = dont create any )(r)"));
    spin_jitter_bridges = qvl_preference_spin(panel_jitter, wxID_ANY, qvl_ranges::jitter_bridges);
    label_jitter_hint = qvl_preference_label(
        panel_jitter, _("If you want to send video ( matrix ) data from Jitter(r) to qvl, \n"
                        "get the jit.quorvelle external from the download page of the Quorvelle \n"
                        "homepage and plug it into your jitter patch. \n"
                        "Run your Jitter patch, fire up Quorvelle and check for the live\n"
                        "devices named \"Jitter 1\""));
}

void qvl_dialogmedia::create_text_page()
{
    panel_text = qvl_preference_page(notebook);
    label_text_appearance = new wxStaticText(panel_text, wxID_ANY, _("Text Appearance"), wxDefaultPosition,
                                             wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // A placeholder caption; update_text_sample replaces it and gives the label the stored font.
    label_text_sample = qvl_preference_label(panel_text, _("Sample"));
    button_choose_font = new wxButton(panel_text, id_choose_font, _("Choose Font"));
    button_choose_text_colour = new wxButton(panel_text, id_choose_text_colour, _("Choose Text Color"));
    button_choose_background_colour =
        new wxButton(panel_text, id_choose_background_colour, _("Choose Background Color (r)"));
    label_text_bg_alpha = new wxStaticText(panel_text, wxID_ANY, _("Text Background Alpha"), wxDefaultPosition,
                                           wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // Covers the 0 to 255 of an alpha byte, with 0 for full transparency as its tooltip says.
    slider_text_bg_alpha = new wxSlider(panel_text, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxDefaultSize,
                                        wxSL_HORIZONTAL | wxSL_LABELS);
    label_text_offset_vertical = qvl_preference_label(panel_text, _("Text Offset Vertical"));
    spin_text_offset_vertical = qvl_preference_spin(panel_text, wxID_ANY, qvl_ranges::text_offset_vertical);
    label_text_offset_horizontal = qvl_preference_label(panel_text, _("Text Offset Horizontal"));
    spin_text_offset_horizontal = qvl_preference_spin(panel_text, wxID_ANY, qvl_ranges::text_offset_horizontal);
    radio_text_valign =
        one_column_radio(panel_text, wxID_ANY, _("Text Alignment Vertical"), {_("From Top"), _("From Bottom")});
    radio_text_halign = one_column_radio(panel_text, wxID_ANY, _("Text Alignment Horizontal"),
                                         {_("Left"), _("Center"), _("Right")});
    label_text_layer_pos = qvl_preference_label(panel_text, _("Layer Position"));
    spin_text_layer_pos = qvl_preference_spin(panel_text, wxID_ANY, qvl_ranges::text_layer, wxDefaultCoord, 1);
    label_text_track_pos = qvl_preference_label(panel_text, _("Track Position"));
    spin_text_track_pos = qvl_preference_spin(panel_text, wxID_ANY, qvl_ranges::text_track, wxDefaultCoord, 1);
}

void qvl_dialogmedia::set_properties()
{
    // Title and size are set here whatever the constructor was given, so of its placement
    // arguments the position is the one that is not overridden in this step.
    SetTitle(_("Media Settings"));
    SetSize(media_dialog_size);
    // Starting states. fill_from_settings runs later and sets the boxes it reads a setting for, so
    // changing a value here does not change what those show.
    for (wxCheckBox* checked : {checkbox_open_avi, checkbox_open_flash, checkbox_open_image_sequences,
                                checkbox_open_images, checkbox_gl_compress, checkbox_open_live_devices,
                                checkbox_open_syphon_devices, checkbox_ignore_unknown_devices})
        checked->SetValue(true);
    const wxString prefer_tip =
        _("If you check this toolbox, the software will not ask \"Internal or External\" any more");
    checkbox_avi_prefer_external->SetToolTip(prefer_tip);
    checkbox_quicktime_prefer_external->SetToolTip(prefer_tip);
    checkbox_gl_compress->SetToolTip(_("Compresses Image using the OpenGL default format.\nSaves up to eight times "
                                       "memory but loses aplha and is slower on loading"));
    slider_text_bg_alpha->SetToolTip(_("0 = Full Transparency"));
    // Fixes the least width alone; wxDefaultCoord leaves the height to the control.
    slider_text_bg_alpha->SetMinSize(wxSize(alpha_slider_min_width, wxDefaultCoord));
    const wxString anchor_tip = _("Text anchor position in pixels.\nThis is where the text is positioned.");
    label_text_offset_vertical->SetToolTip(anchor_tip);
    label_text_offset_horizontal->SetToolTip(anchor_tip);
    spin_text_offset_vertical->SetToolTip(_("This is the top pixel position of the text"));
    spin_text_offset_horizontal->SetToolTip(
        _("This is the anchor position of the text\nRight aligned text will be right of this pixel position."));
    // Makes Enter trigger OK wherever the focused control does not take the key itself.
    button_ok->SetDefault();
}

// Gives each page its sizer before adding it to the notebook. The notebook and the dialog buttons
// are arranged last, when the pages can already tell how much room they need.
void qvl_dialogmedia::do_layout()
{
    lay_out_avi_qt_page();
    lay_out_flash_page();
    lay_out_image_sequences_page();
    lay_out_pictures_page();
    lay_out_live_devices_page();
    lay_out_virtual_camera_page();
    lay_out_jitter_page();
    lay_out_text_page();
    // The order of these calls is the order of the tabs, and the first page added is the one shown
    // when the dialog opens.
    notebook->AddPage(panel_avi_qt, _("Avi / Qt"));
    notebook->AddPage(panel_flash, _("Flash Movies"));
    notebook->AddPage(panel_image_sequences, _("Imagesequence"));
    notebook->AddPage(panel_pictures, _("Pictures"));
    notebook->AddPage(panel_live_devices, _("Live Devices"));
    notebook->AddPage(panel_virtual_camera, _("Virtual Camera"));
    notebook->AddPage(panel_jitter, _("Jitter / PD"));
    notebook->AddPage(panel_text, _("Supertitle Text"));
    qvl_lay_out_settings_dialog(this, notebook, marks_line, button_ok, button_cancel);
}

void qvl_dialogmedia::lay_out_avi_qt_page()
{
    // The sizer takes over the existing static box, and the page takes over the outermost sizer
    // through SetSizer. Nested sizers belong to the one they are added to, so nothing here needs
    // deleting.
    auto* avi = new wxStaticBoxSizer(box_avi, wxVERTICAL);
    avi->Add(checkbox_open_avi);
    avi->Add(checkbox_avi_prefer_external);
    auto* quicktime = new wxStaticBoxSizer(box_quicktime, wxVERTICAL);
    quicktime->Add(checkbox_open_quicktime);
    quicktime->Add(checkbox_quicktime_prefer_external, 0, wxTOP, group_gap);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(avi, 0, wxEXPAND);
    sizer->Add(quicktime, 0, wxEXPAND | wxTOP, group_gap);
    sizer->Add(qvl_preference_row({spin_preloaded_decoders, label_preloaded_decoders}));
    panel_avi_qt->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_flash_page()
{
    auto* flash = new wxStaticBoxSizer(box_flash, wxVERTICAL);
    flash->Add(checkbox_open_flash);
    flash->Add(radio_flash_player);
    auto* actionscript = new wxStaticBoxSizer(box_actionscript, wxHORIZONTAL);
    actionscript->Add(label_actionscript_limit, 0, wxALIGN_CENTER_VERTICAL);
    // With proportion 1 the slider takes the width left over by the label and the fixed spacer
    // after it.
    actionscript->Add(slider_actionscript_limit, 1, wxEXPAND);
    actionscript->Add(flash_spacer.x, flash_spacer.y);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(flash, 0, wxEXPAND);
    sizer->Add(actionscript, 0, wxEXPAND);
    panel_flash->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_image_sequences_page()
{
    auto* group = new wxStaticBoxSizer(box_image_sequences, wxVERTICAL);
    group->Add(checkbox_open_image_sequences);
    group->Add(radio_sequence_size_control);
    // qvl_preference_row puts the field and its label side by side in a sizer of their own, which
    // the group then owns.
    group->Add(qvl_preference_row({spin_sequence_max_edge, label_sequence_max_edge}));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxEXPAND);
    panel_image_sequences->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_pictures_page()
{
    auto* group = new wxStaticBoxSizer(box_pictures, wxVERTICAL);
    group->Add(checkbox_open_images);
    group->Add(radio_image_size_control);
    group->Add(qvl_preference_row({spin_image_max_edge, label_image_max_edge}));
    group->Add(checkbox_gl_compress);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxEXPAND);
    panel_pictures->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_live_devices_page()
{
    auto* group = new wxStaticBoxSizer(box_live_devices, wxVERTICAL);
    group->Add(checkbox_open_live_devices);
    group->Add(checkbox_open_syphon_devices);
    group->Add(label_ignore_device);
    // The proportion of 1 here and the one on the group below work together: the group takes the
    // spare height of the page and the list takes that of the group. Without either, the list
    // would not grow.
    group->Add(list_live_devices, 1, wxEXPAND);
    group->Add(checkbox_ignore_unknown_devices);
    group->Add(qvl_preference_row({spin_max_frame_queue, label_max_frame_queue, checkbox_show_live_settings_on_start}));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 1, wxEXPAND);
    panel_live_devices->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_virtual_camera_page()
{
    auto* syphon = new wxStaticBoxSizer(box_syphon, wxHORIZONTAL);
    syphon->Add(checkbox_start_syphon_server, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    syphon->Add(label_syphon_server_name, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    syphon->Add(text_syphon_server_name, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The row is kept in a variable because a spacer is still to be appended to it before it goes
    // into the group.
    auto* feedback = qvl_preference_row({checkbox_strict_internal_feedback, label_strict_internal_feedback});
    feedback->Add(jitter_spacer, jitter_spacer);
    auto* group = new wxStaticBoxSizer(box_virtual_device, wxVERTICAL);
    group->Add(checkbox_virtual_device);
    group->Add(qvl_preference_row(
        {label_capture_width, spin_capture_width, label_capture_height, spin_capture_height, label_capture_note}));
    group->Add(feedback);
    // The Syphon box is nested in the virtual device group, as its last entry, and stretched to
    // the group's width.
    group->Add(syphon, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 1, wxEXPAND);
    panel_virtual_camera->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_jitter_page()
{
    // The heading, the bridge count with its field and the hint one under
    // the other, each as wide as its text.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label_jitter_heading, 0, wxBOTTOM, jitter_spacer);
    column->Add(qvl_preference_row({label_jitter_bridges, spin_jitter_bridges}), 0, wxBOTTOM, jitter_spacer);
    column->Add(label_jitter_hint);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(column, 0, wxALL, jitter_spacer);
    panel_jitter->SetSizer(sizer);
}

void qvl_dialogmedia::lay_out_text_page()
{
    // Five columns: a spacer, a control, a spacer, a control, a spacer.
    auto* grid = new wxFlexGridSizer(text_grid_rows, text_grid_columns, text_grid_gap, text_grid_gap);
    // Adds one full grid row of five cells. The grid has no notion of a position: it fills cells
    // in the order of the calls, so a missing control has to be replaced by an empty spacer or
    // everything after it would slide one column to the left.
    const auto row = [grid](wxWindow* left, wxWindow* right, int flags) {
        // A 20 by 20 cell, which also keeps a row without controls at least 20 pixels high.
        grid->Add(text_grid_lead.x, text_grid_lead.x);
        if (left)
            grid->Add(left, 0, flags);
        else
            grid->AddSpacer(0);
        grid->AddSpacer(0);
        if (right)
            grid->Add(right, 0, flags);
        else
            grid->AddSpacer(0);
        grid->AddSpacer(0);
    };
    // The heading row is written out because its two labels need different alignment flags and its
    // lead cell is 50 pixels high, while the row helper applies one flag to both sides.
    grid->Add(text_grid_lead.x, text_grid_lead.y);
    grid->Add(label_text_appearance, 0, wxALIGN_CENTER);
    grid->AddSpacer(0);
    grid->Add(label_text_sample, 0, wxALIGN_CENTER_VERTICAL);
    grid->AddSpacer(0);
    row(button_choose_font, button_choose_text_colour, wxEXPAND);
    // The null right side becomes an empty cell, so the next row still starts in the first column.
    row(button_choose_background_colour, nullptr, wxEXPAND);
    row(label_text_bg_alpha, slider_text_bg_alpha, wxALIGN_CENTER_VERTICAL);
    row(label_text_offset_vertical, spin_text_offset_vertical, wxALIGN_CENTER_VERTICAL);
    row(label_text_offset_horizontal, spin_text_offset_horizontal, wxALIGN_CENTER_VERTICAL);
    row(radio_text_valign, radio_text_halign, 0);
    row(label_text_layer_pos, spin_text_layer_pos, wxALIGN_CENTER_VERTICAL);
    row(label_text_track_pos, spin_text_track_pos, wxALIGN_CENTER_VERTICAL);
    // An empty row that fills the last five of the 50 cells and leaves some room at the bottom.
    row(nullptr, nullptr, 0);
    panel_text->SetSizer(grid);
}

// Loads the stored values into the controls. Setting a check box or a radio selection from code
// sends no command event, so loading these does not run the handlers that would store the values
// again.
void qvl_dialogmedia::fill_from_settings()
{
    qvl_use<qvl_settings> settings;
    checkbox_open_avi->SetValue(settings->get_bool("/media/avi/", "open", true));
    checkbox_open_quicktime->SetValue(settings->get_bool("/media/quicktime/", "open", true));
    checkbox_open_flash->SetValue(settings->get_bool("/media/swf/", "open", true));
    // The stored number is used directly as the item index, the reverse of on_flash_player.
    radio_flash_player->SetSelection(settings->get(qvl_ranges::swf_player));

    checkbox_open_image_sequences->SetValue(settings->get_bool("/media/imagesequences/", "open", true));
    radio_sequence_size_control->SetSelection(settings->get(qvl_ranges::sequence_shrink));
    spin_sequence_max_edge->SetValue(settings->get(qvl_ranges::sequence_largest_edge));
    radio_sequence_size_control->Disable();
    spin_sequence_max_edge->Disable();
    label_sequence_max_edge->Disable();

    checkbox_open_images->SetValue(settings->get_bool("/media/images/", "open", true));
    radio_image_size_control->SetSelection(settings->get(qvl_ranges::picture_shrink));
    spin_image_max_edge->SetValue(settings->get(qvl_ranges::picture_largest_edge));

    checkbox_open_live_devices->SetValue(settings->get_bool(live_path, "open", true));
    checkbox_open_syphon_devices->SetValue(settings->get_bool(live_path, "open_syphon", true));
    fill_live_devices();
    checkbox_ignore_unknown_devices->SetValue(settings->get_bool(live_path, "ignoreunknown", true));

    checkbox_virtual_device->SetValue(settings->get_bool("/media/virtual/", "open", true));
    spin_capture_width->Disable();
    spin_capture_height->Disable();
    radio_flash_player->Disable();
    // Replaces the range the field was created with: 0 to 4 bridges, where 0 creates none, as the
    // label beside it says.
    spin_jitter_bridges->SetRange(0, 4);
    update_text_sample();
    // Replaces the caption given at creation, since the button asks for a size and leaves the
    // typeface alone.
    button_choose_font->SetLabel(_("Choose Font Size"));
}

// Rebuilds the list from the media manager's devices: one row each with the name, whether it is
// set to open, and the stored size and frame rate.
void qvl_dialogmedia::fill_live_devices()
{
    // Removes the columns along with the rows. Deleting the rows alone would leave the old
    // columns, and the loop below would add the five a second time.
    list_live_devices->ClearAll();
    for (const char* column : live_columns)
        list_live_devices->AppendColumn(column, wxLIST_FORMAT_LEFT);
    // Without a media manager the list keeps its headings and has no rows.
    if (the_media_manager) {
        for (const wxString& name : the_media_manager->live_devices) {
            // Inserting at the current count appends. The row has to exist before SetItem can fill
            // its other cells, and InsertItem answers the index to use for them.
            const long row = list_live_devices->InsertItem(list_live_devices->GetItemCount(), name);
            // These translated words are more than display: on_live_device_activated hands the
            // cell text to the state choice of the device dialog, so they have to match its items.
            list_live_devices->SetItem(row, column_state,
                                       live_device_is_set_to_open(name) ? _("open") : _("do not open"));
            show_device_sizes(row, name, true);
        }
    }
    // Runs after the rows are in, so that cells can count towards the width. A column measured at
    // 62 pixels is raised to 100, one measured at 140 stays.
    for (int column = 0; column < list_live_devices->GetColumnCount(); ++column) {
        list_live_devices->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        if (list_live_devices->GetColumnWidth(column) < live_column_width)
            list_live_devices->SetColumnWidth(column, live_column_width);
    }
}

// Writes the three numeric cells of a row from the settings, not from values held by the caller,
// so new values must be stored before the call. A stored width of 0 appears as "-" when the list
// is first filled and as "0" after the device has been edited; cell_number reads both as 0.
void qvl_dialogmedia::show_device_sizes(long row, const wxString& name, bool zero_as_dash)
{
    qvl_use<qvl_settings> settings;
    const wxString key = qvl_settings::make_key(name);
    list_live_devices->SetItem(row, column_width,
                               size_text(settings->get(qvl_ranges::live_width, key), zero_as_dash));
    list_live_devices->SetItem(row, column_height,
                               size_text(settings->get(qvl_ranges::live_height, key), zero_as_dash));
    list_live_devices->SetItem(row, column_fps, size_text(settings->get(qvl_ranges::live_fps, key), zero_as_dash));
}

void qvl_dialogmedia::update_text_sample()
{
    // Font and text both change the size the label needs, so the page is laid out again
    // afterwards; otherwise a larger font could be cut off or overlap its neighbours.
    label_text_sample->SetFont(qvl_cachedtext::get_font_setting());
    label_text_sample->SetLabel(_("Sample Text"));
    panel_text->Layout();
}

void qvl_dialogmedia::on_open_avi(wxCommandEvent& event)
{
    // Stored at the click, without waiting for OK. The handlers of the other boxes and fields that
    // store a value work the same way, and Skip then lets the event go on to further handlers.
    qvl_use<qvl_settings>()->set_bool("/media/avi/", "open", checkbox_open_avi->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_open_quicktime(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_bool("/media/quicktime/", "open", checkbox_open_quicktime->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_open_flash(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_bool("/media/swf/", "open", checkbox_open_flash->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_flash_player(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_int("/media/swf/", "handler", radio_flash_player->GetSelection());
    event.Skip();
}

void qvl_dialogmedia::on_open_image_sequences(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_bool("/media/imagesequences/", "open", checkbox_open_image_sequences->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_sequence_size_control(wxCommandEvent& event)
{
    const int selection = radio_sequence_size_control->GetSelection();
    qvl_use<qvl_settings>()->set_int("/media/imagesequences/", "shrink", selection);
    spin_sequence_max_edge->Enable(selection == specify_limit);
    event.Skip();
}

void qvl_dialogmedia::on_sequence_max_edge(wxSpinEvent& event)
{
    // With a null pointer nothing is stored, but the event is still passed on.
    if (spin_sequence_max_edge)
        qvl_use<qvl_settings>()->set_int("/media/imagesequences/", "maxedge", spin_sequence_max_edge->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_open_images(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_bool("/media/images/", "open", checkbox_open_images->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_image_size_control(wxCommandEvent& event)
{
    const int selection = radio_image_size_control->GetSelection();
    qvl_use<qvl_settings>()->set_int("/media/images/", "shrink", selection);
    // The edge field can be edited only while a limit is chosen. Switching back greys it out and
    // leaves the stored "maxedge" untouched, so the number is there when the limit is chosen
    // again.
    spin_image_max_edge->Enable(selection == specify_limit);
    event.Skip();
}

void qvl_dialogmedia::on_image_max_edge(wxSpinEvent& event)
{
    if (spin_image_max_edge)
        qvl_use<qvl_settings>()->set_int("/media/images/", "maxedge", spin_image_max_edge->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_ignore_unknown_devices(wxCommandEvent& event)
{
    qvl_use<qvl_settings>()->set_bool(live_path, "ignoreunknown", checkbox_ignore_unknown_devices->GetValue());
    event.Skip();
}

void qvl_dialogmedia::on_virtual_device(wxCommandEvent& event)
{
    // Read once, so the stored setting and the state of both size fields cannot differ.
    const bool open = checkbox_virtual_device->GetValue();
    qvl_use<qvl_settings>()->set_bool("/media/virtual/", "open", open);
    spin_capture_width->Enable(open);
    spin_capture_height->Enable(open);
    event.Skip();
}

void qvl_dialogmedia::on_skip(wxCommandEvent& event)
{
    event.Skip();
}

// Runs on a double click or Enter on a row. It copies the row into a device dialog and, once that
// is accepted, stores the sizes, tries to open the device if asked and refreshes the row.
void qvl_dialogmedia::on_live_device_activated(wxListEvent& event)
{
    const long row = event.GetIndex();
    qvl_dialog_livedevice_settings device(this, wxID_ANY, wxEmptyString);
    // The label also carries the device name through the dialog: it is read back below to build
    // the settings path and to open the device.
    device.device_label->SetLabel(list_live_devices->GetItemText(row, column_name));
    // A cell text for which the choice has no item leaves its selection as it was.
    device.state_choice->SetStringSelection(list_live_devices->GetItemText(row, column_state));
    // The cells may hold "-", which cell_number turns into 0 for the numeric fields.
    device.width_spin->SetValue(cell_number(list_live_devices->GetItemText(row, column_width)));
    device.height_spin->SetValue(cell_number(list_live_devices->GetItemText(row, column_height)));
    device.fps_spin->SetValue(cell_number(list_live_devices->GetItemText(row, column_fps)));
    // Leaving the dialog in any way but OK returns before anything is stored, opened or shown.
    if (device.ShowModal() != wxID_OK)
        return;

    qvl_use<qvl_settings> settings;
    const wxString name = device.device_label->GetLabel();
    const wxString path = device_path(name);
    // The sizes are stored before the device is opened, so they are in place when open_live_device
    // runs and when show_device_sizes reads them at the end.
    settings->set_int(path, "size_w", device.width_spin->GetValue());
    settings->set_int(path, "size_h", device.height_spin->GetValue());
    settings->set_int(path, "fps", device.fps_spin->GetValue());
    // One of three texts ends up in the cell: this one if opening was not chosen, "open" if the
    // device opened, and "fail" if it did not or if there is no media manager.
    wxString state = _("do not open");
    if (device.state_choice->GetStringSelection() == _("open")) {
        // Constructed before the device is opened and released at the end of this block, before
        // the list is updated.
        qvl_glcontext_guard context;
        const bool opened = the_media_manager && the_media_manager->open_live_device(name);
        state = opened ? _("open") : _("fail");
    }
    list_live_devices->SetItem(row, column_state, state);
    // Zeros are shown as "0" here, unlike in the first filling of the list.
    show_device_sizes(row, name, false);
}

void qvl_dialogmedia::on_choose_font_size(wxCommandEvent&)
{
    qvl_use<qvl_settings> settings;
    // Starting from the stored font keeps its typeface, weight and style; only the point size is
    // replaced below.
    wxFont font = qvl_cachedtext::get_font_setting();
    const long size = wxGetNumberFromUser(_("Enter new font size"), _("Font Size"), _("Font Size"),
                                          font.GetPointSize(), smallest_font_size, largest_font_size,
                                          the_main_window());
    // A cancelled prompt answers -1 and ends here with the setting unchanged. An entered 5 ends
    // here too, while 6 is the first size that is applied.
    if (size < smallest_applied_font_size)
        return;
    font.SetPointSize(static_cast<int>(size));
    // Stored before the sample is updated, because update_text_sample fetches the font through
    // get_font_setting and is not handed this one.
    settings->set_string(text_path, "font_string", font.GetNativeFontInfoDesc());
    update_text_sample();
}

void qvl_dialogmedia::on_choose_background_colour(wxCommandEvent&)
{
    qvl_use<qvl_settings> settings;
    // The present colour is where the picker starts, and the setter is passed as a function
    // pointer that pick_colour calls once a colour has been chosen. The sample label shows the
    // font alone, so it needs no update after a colour change.
    pick_colour(qvl_cachedtext::get_bg_colour_setting(), &qvl_cachedtext::set_bg_colour_setting);
}

void qvl_dialogmedia::on_choose_text_colour(wxCommandEvent&)
{
    qvl_use<qvl_settings> settings;
    // The same steps as for the background, with the getter and setter of the text colour. The two
    // must stay a matching pair, or picking one colour would overwrite the other.
    pick_colour(qvl_cachedtext::get_fg_colour_setting(), &qvl_cachedtext::set_fg_colour_setting);
}
