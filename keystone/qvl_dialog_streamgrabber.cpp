/*
 * Edits a grabber's pixel size and its rectangle in the output. The fields describe the rectangle
 * by its low corner, width and height, while the grabber holds a centre and two handles relative
 * to it, so values are converted on the way in and again on the way out. Filling the fields comes
 * first and also finds out whether the grabber has a size; that answer decides after the dialog
 * closes whether a size is set and what Cancel does.
 */
#include "keystone/qvl_dialog_streamgrabber.h"

#include "core/qvl_number_validator.h"
#include "keystone/qvl_keystone2grabber.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const int stream_dialog_rows = 6;
const int stream_dialog_columns = 2;
const int stream_dialog_gap = 5;
const int stream_dialog_border = 10;
// The handles of a grabber's rectangle (positions relative to the grabber).
const size_t low_handle = 1;
const size_t high_handle = 2;

const int stream_dialog_decimals = 6;

// The text as a decimal number; 0 for a text that is none.
double stream_dialog_number(wxString text)
{
    double value = 0;
    // Trim changes the string it is called on, so the text is taken by value; Trim(false) strips
    // the left end. A text such as "12abc" converts only in part, for which ToCDouble returns
    // false, so it counts as 0 and not as 12.
    return text.Trim().Trim(false).ToCDouble(&value) ? value : 0;
}

// Six decimals with a point, whatever the language, as the fields are read.
wxString stream_dialog_text(double value)
{
    return wxString::FromCDouble(value, stream_dialog_decimals);
}

} // namespace

qvl_dialog_streamgrabber::qvl_dialog_streamgrabber(wxWindow* parent, const texts& start)
    : wxDialog(parent, wxID_ANY, start.title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, start.box_label);
    auto* grid = new wxFlexGridSizer(stream_dialog_rows, stream_dialog_columns, stream_dialog_gap, stream_dialog_gap);
    const auto add_label = [&](const wxString& label) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    };
    const auto add_spin = [&](const wxString& label, const wxString& value) {
        add_label(label);
        auto* spin = new wxSpinCtrl(box->GetStaticBox(), wxID_ANY, value, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, largest_side, wxAtoi(value));
        qvl_number_validator::attach(spin);
        grid->Add(spin);
        return spin;
    };
    const auto add_text = [&](const wxString& label, const wxString& value) {
        add_label(label);
        auto* text = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, value);
        grid->Add(text);
        return text;
    };
    // Two cells are added per call, so these six calls make the six rows of the grid. One start
    // text serves both axes, for the position as for the section.
    width_field = add_spin(_("Grab width in pixel"), start.width);
    height_field = add_spin(_("Grab height in pixel"), start.height);
    x_field = add_text(_("Grab position x"), start.position);
    y_field = add_text(_("Grab position y"), start.position);
    section_width_field = add_text(_("Grab section x"), start.section);
    section_height_field = add_text(_("Grab section y"), start.section);
    box->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, stream_dialog_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK));
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(box, 0, wxALL | wxEXPAND, stream_dialog_border);
    whole->Add(buttons, 0, wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, stream_dialog_border);
    SetSizerAndFit(whole);
}

bool qvl_dialog_streamgrabber::show_grabber(const qvl_keystone2grabber& grabber)
{
    int32_t width = 0;
    int32_t height = 0;
    grabber.get_grab_size(width, height);
    // The fields then keep the start texts from the constructor, and the size fields stay enabled
    // for the user to choose.
    if (width <= 0 || height <= 0)
        return false;
    width_field->SetValue(width);
    height_field->SetValue(height);
    width_field->Disable();
    height_field->Disable();
    const qvl_keystone2pivot& low = *grabber.pivot(low_handle);
    const qvl_keystone2pivot& high = *grabber.pivot(high_handle);
    // The low corner in the output is the grabber's position plus the low handle: a position of
    // 0.25 with a handle at -0.1 shows 0.150000. The sum is made in double, so it isn't rounded to
    // float before it is printed.
    x_field->SetValue(stream_dialog_text(static_cast<double>(grabber.trans_x) + low.trans_x));
    y_field->SetValue(stream_dialog_text(static_cast<double>(grabber.trans_y) + low.trans_y));
    // The grabber's own position cancels out of a distance between handles: 0.1 - (-0.1) shows
    // 0.200000.
    section_width_field->SetValue(stream_dialog_text(static_cast<double>(high.trans_x) - low.trans_x));
    section_height_field->SetValue(stream_dialog_text(static_cast<double>(high.trans_y) - low.trans_y));
    return true;
}

void qvl_dialog_streamgrabber::place(qvl_keystone2grabber& grabber, float x, float y, float half_width,
                                     float half_height)
{
    // The position is the centre, and the handles lie half a side away from it on either side.
    // keep_rectangle comes after both handles are set, so it works on the new corners.
    grabber.set_position(x, y);
    grabber.pivot(low_handle)->set_position(-half_width, -half_height);
    grabber.pivot(high_handle)->set_position(half_width, half_height);
    grabber.keep_rectangle();
}

void qvl_dialog_streamgrabber::edit(qvl_keystone2grabber& grabber,
                                    const std::function<void(int32_t width, int32_t height)>& set_size)
{
    // The answer is kept, since a call after the dialog would overwrite what the user typed.
    const bool sized = show_grabber(grabber);
    if (ShowModal() == wxID_OK) {
        if (!sized)
            set_size(width_field->GetValue(), height_field->GetValue());
        const double x = stream_dialog_number(x_field->GetValue());
        const double y = stream_dialog_number(y_field->GetValue());
        const double w = stream_dialog_number(section_width_field->GetValue());
        const double h = stream_dialog_number(section_height_field->GetValue());
        // Corner and size become centre and half size. A corner of 0.1 with a section of 0.25
        // gives the centre 0.1 + 0.125 = 0.225 and handles at -0.125 and 0.125.
        place(grabber, static_cast<float>(x + w / 2), static_cast<float>(y + h / 2), static_cast<float>(w / 2),
              static_cast<float>(h / 2));
        return;
    }
    // Cancel changes nothing of a grabber that has a size: its stream takes
    // no other size.
    if (sized)
        return;
    // The square then runs from 0.25 - 0.1 = 0.15 to 0.25 + 0.1 = 0.35 on both axes, whatever the
    // fields held.
    set_size(cancelled_side, cancelled_side);
    place(grabber, cancelled_position, cancelled_position, cancelled_half_side, cancelled_half_side);
}
