/*
 * Asks one modal question about compressing a medium and returns the answer as a value. The static
 * ask builds the dialog on the stack, fills in the caller's slider position, frame rate index,
 * name and picture size, refreshes the estimate once by hand, and reads the controls back after
 * the modal loop. Meanwhile slider moves reach on_quality_scroll, which turns width, height and
 * estimate_frames into a time; with their initial zeros it would show 00:00:00, so ask sets them
 * first.
 */
#include "dialogs/tools/qvl_dialog_compressionsettings.h"

#include "core/qvl_shell.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/datetime.h>

#include <algorithm>

namespace {

struct quality_level {
    const char* name;
    // Pixels a second the compressor manages at this quality.
    float pixels_per_second;
};
// The position in this table is the slider value and the quality index that ask takes and returns,
// so reordering the entries changes what a kept index means. The speeds do not follow the order:
// the last entry has the highest.
const quality_level quality_levels[] = {
    {"Very Fast", 5242880.0f},
    {"Fast", 1920000.0f},
    {"Excellent", 409600.0f},
    {"Lossless", 26214400.0f},
};
// Index of the last entry, 3 for the four levels; it bounds both the slider and the table lookup.
const int quality_max = int(WXSIZEOF(quality_levels)) - 1;

const int label_font_points = 10;
const wxSize file_name_min_size(164, 16);
const int estimate_min_width = 80;
const int slider_min_width = 200;
const int quality_min_width = 80;
const int label_border = 10;
const int control_border = 5;

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_compressionsettings, wxDialog)
    EVT_COMMAND_SCROLL(quality_slider_id, qvl_dialog_compressionsettings::on_quality_scroll)
wxEND_EVENT_TABLE()

qvl_dialog_compressionsettings::qvl_dialog_compressionsettings(wxWindow* parent, wxWindowID id,
                                                               const wxString& title, const wxPoint& position,
                                                               const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The two later steps use the control pointers, which have no value until create_controls has
    // set them.
    create_controls();
    set_properties();
    do_layout();
}

void qvl_dialog_compressionsettings::create_controls()
{
    top_line = new wxStaticLine(this, wxID_ANY);
    file_name_text = new wxStaticText(this, wxID_ANY, "langerdateinamenmitextr", wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL);
    estimate_text =
        new wxStaticText(this, wxID_ANY, "00:00:00", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    middle_line = new wxStaticLine(this, wxID_ANY);
    quality_slider = new wxSlider(this, quality_slider_id, 0, 0, quality_max);
    quality_text = new wxStaticText(this, wxID_ANY, "label_1");
    bottom_line = new wxStaticLine(this, wxID_ANY);
    // The answer carries the position in this list, not the rate: position 2 means 50.
    const wxString rates[] = {"25", "30", "50", "60", "75", "100"};
    fps_radiobox = new wxRadioBox(this, wxID_ANY, _("FPS"), wxDefaultPosition, wxDefaultSize, WXSIZEOF(rates), rates,
                                  0, wxRA_SPECIFY_COLS);
    // The standard ids let wxDialog end the modal loop by itself, so the event table needs no
    // entry for the buttons.
    import_button = new wxButton(this, wxID_OK, _("Import"));
    decline_button = new wxButton(this, wxID_CANCEL, _("Do not import"));
}

void qvl_dialog_compressionsettings::set_properties()
{
    SetTitle(_("dialog_1"));
    const wxFont bold(wxFontInfo(label_font_points).Family(wxFONTFAMILY_DEFAULT).Bold());
    file_name_text->SetFont(bold);
    file_name_text->SetMinSize(file_name_min_size);
    estimate_text->SetFont(bold);
    estimate_text->SetMinSize(wxSize(estimate_min_width, -1));
    quality_slider->SetMinSize(wxSize(slider_min_width, -1));
    quality_text->SetMinSize(wxSize(quality_min_width, -1));
    // Stays selected when ask gets an index outside the list.
    fps_radiobox->SetSelection(0);
}

void qvl_dialog_compressionsettings::do_layout()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(top_line, 0, wxEXPAND);
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(file_name_text, 0, wxALL | wxALIGN_CENTER_VERTICAL, label_border);
    labels->Add(estimate_text, 0, wxALL | wxALIGN_CENTER_VERTICAL, label_border);
    top->Add(labels, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(middle_line, 0, wxEXPAND);
    auto* quality_row = new wxBoxSizer(wxHORIZONTAL);
    quality_row->Add(quality_slider, 0, wxALL, control_border);
    quality_row->Add(quality_text, 0, wxALL | wxALIGN_CENTER_VERTICAL, control_border);
    top->Add(quality_row);
    top->Add(bottom_line, 0, wxEXPAND);
    top->Add(fps_radiobox, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, control_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(import_button);
    buttons->Add(decline_button);
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, control_border);
    SetSizer(top);
    top->Fit(this);
    Layout();
    Centre(wxBOTH);
}

void qvl_dialog_compressionsettings::on_quality_scroll(wxScrollEvent&)
{
    const quality_level& level = quality_levels[std::clamp(quality_slider->GetValue(), 0, quality_max)];
    // Milliseconds for one frame: pixels times 1000, divided by pixels a second. At "Fast", 1920 x
    // 1080 gives 2073600 * 1000 / 1920000 = 1080 ms, so a thousand frames take 1080000 ms, shown
    // as 00:18:00.
    const float per_frame = float(width) * float(height) * 1000.0f / level.pixels_per_second;
    const auto milliseconds = static_cast<wxLongLong_t>(float(estimate_frames) * per_frame);
    estimate_text->SetLabel(wxTimeSpan::Milliseconds(milliseconds).Format("%H:%M:%S"));
    quality_text->SetLabel(wxGetTranslation(level.name));
}

// GTK measures a label in the font it had when it was last drawn, so the
// name is measured here in its own bold font.
void qvl_dialog_compressionsettings::show_file_name(const wxString& name)
{
    file_name_text->SetLabel(name);
    const wxSize text = file_name_text->GetTextExtent(name);
    // A name narrower than 164 pixels keeps that width; one of 300 pixels gets 300. This comes
    // before Fit, which sizes the dialog from the minimum sizes of its items.
    file_name_text->SetMinSize(
        wxSize(std::max(file_name_min_size.x, text.x), std::max(file_name_min_size.y, text.y)));
    GetSizer()->Fit(this);
    Centre(wxBOTH);
}

qvl_compression_answer qvl_dialog_compressionsettings::ask(const wxString& name, uint32_t width, uint32_t height,
                                                           int quality, int fps_index)
{
    qvl_dialog_compressionsettings dialog(the_main_window(), wxID_ANY, wxEmptyString);
    dialog.quality_slider->SetValue(quality);
    if (fps_index >= 0 && fps_index < int(dialog.fps_radiobox->GetCount()))
        dialog.fps_radiobox->SetSelection(fps_index);
    dialog.show_file_name(name);
    dialog.width = int32_t(width);
    dialog.height = int32_t(height);
    dialog.estimate_frames = estimate_frame_count;
    // SetValue sends no scroll event, so the handler is called directly to fill in both labels
    // before the dialog shows.
    wxScrollEvent scrolled(wxEVT_SCROLL_CHANGED, quality_slider_id);
    dialog.on_quality_scroll(scrolled);
    dialog.SetTitle(_("Compress To Hardware"));
    qvl_compression_answer answer;
    answer.import = dialog.ShowModal() == wxID_OK;
    // Quality and rate are read after declining too; only import tells the two cases apart.
    answer.quality = dialog.quality_slider->GetValue();
    answer.fps_index = dialog.fps_radiobox->GetSelection();
    return answer;
}
