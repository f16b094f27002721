/*
 * Edits one route's formula as text and can apply it to the route while it is being typed.
 * Sliders, list choices and typing all lead to check_expression, which compiles the text on the
 * dialog's own parser and, when that works and the box is ticked, gives it to the route. The tick
 * and the favourites are read from the settings when the dialog is built and written back when the
 * operator changes them. edit runs the dialog modally and, after OK, stores its position and gives
 * the route the final text.
 */
#include <muParser.h> // before the wx headers, which define _T differently

#include "dialogs/tools/qvl_routedialog.h"

#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_route.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/regex.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

namespace {

const int border = 5;
const int label_border = 2;
const int grid_gap = 5;
const wxSize status_min_size(254, 60);
const int status_font_points = 8;
const char* const settings_path = "/routeediting/";
const char* const update_key = "updatewhiletyping";
const char* const favourite_name = "favourite";
const char* const expression_attribute = "expression";

// The first "base +/- range*x" of a formula; the sign between is not kept.
const char* const linear_pattern = "([-+]?[0-9]*\\.?[0-9]+) *[-+] *([-+]?[0-9]*\\.?[0-9]+) *\\*x";

// A captured number as a slider position, truncated toward zero and kept
// within the slider's range; false when it is no number.
bool slider_position(const wxString& number, int& position)
{
    double value = 0;
    if (!number.ToCDouble(&value) || std::isnan(value))
        return false;
    // 0.25 gives 250, -0.3 gives 0 and 2.5 gives 1000. The limits are tested on the double because
    // casting a value outside int's range is undefined; NaN would pass both tests, so it is turned
    // away above.
    const double steps = value * qvl_routedialog::slider_steps;
    position = steps <= 0 ? 0 : steps >= qvl_routedialog::slider_steps ? qvl_routedialog::slider_steps
                                                                       : static_cast<int>(steps);
    return true;
}

// A slider position as the formula's number: through single precision,
// three decimals, a point whatever the locale.
wxString slider_number(int position)
{
    // Position 250 gives "0.250".
    return wxString::FromCDouble(static_cast<float>(position * (1.0 / qvl_routedialog::slider_steps)), 3);
}

} // namespace

// Text events are bound by the expression box's id, so writing to the status field does not start
// another check. Sliders and check box are bound with wxID_ANY: the one slider handler reads both
// sliders, and there is a single check box. OK and Cancel are left to wxDialog.
wxBEGIN_EVENT_TABLE(qvl_routedialog, wxDialog)
    EVT_COMMAND_SCROLL(wxID_ANY, qvl_routedialog::on_slider)
    EVT_CHECKBOX(wxID_ANY, qvl_routedialog::on_update_toggle)
    EVT_TEXT(qvl_routedialog::expression_box_id, qvl_routedialog::on_expression_changed)
    EVT_TEXT_ENTER(qvl_routedialog::expression_box_id, qvl_routedialog::on_expression_changed)
    EVT_COMBOBOX(qvl_routedialog::expression_box_id, qvl_routedialog::on_expression_changed)
    EVT_BUTTON(qvl_routedialog::favourite_button_id, qvl_routedialog::on_add_favourite)
wxEND_EVENT_TABLE()

qvl_routedialog::slider_values qvl_routedialog::sliders_from_formula(const wxString& text)
{
    // "0.2 + 0.5*x" gives 200 and 500, and "1.0 - 0.3*x" gives 1000 and 300. The x has to follow
    // the star directly: "0.2 + 0.5 * x" does not match and gives the middle, 500 and 500. The
    // expression is static, so it is compiled once.
    static const wxRegEx linear(linear_pattern, wxRE_EXTENDED);
    slider_values values;
    if (!linear.Matches(text))
        return values;
    // Both numbers go into a second record, so when one cannot be read the caller gets the middle
    // for both and not a mix.
    slider_values found;
    if (slider_position(linear.GetMatch(text, 1), found.base) && slider_position(linear.GetMatch(text, 2), found.range))
        return found;
    return values;
}

qvl_routedialog::qvl_routedialog(wxWindow* parent, wxWindowID id, const wxString& title, qvl_route& route,
                                 const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style), route(route), parser(std::make_unique<mu::Parser>())
{
    // The controls come first, since the steps after this use their pointers.
    create_controls();
    set_properties();
    do_layout();
    // The dialog's parser needs the route's functions as well, or a formula that uses them would
    // not compile here.
    qvl_route::define_functions(*parser);
    fill_from_settings();
    // This comes after fill_from_settings, which may clear the box. ChangeValue sends no text
    // event, so opening the dialog neither checks the formula nor applies it again.
    expression_box->ChangeValue(route.get_expression());
    const slider_values sliders = sliders_from_formula(route.get_expression());
    // Setting a slider from code sends no scroll event, so the route's text is not overwritten by
    // the sliders' formula.
    base_slider->SetValue(sliders.base);
    range_slider->SetValue(sliders.range);
}

// Defined here because the header only declares mu::Parser, and unique_ptr needs the full type to
// delete it.
qvl_routedialog::~qvl_routedialog() = default;

void qvl_routedialog::create_controls()
{
    help_text = new wxStaticText(
        this, help_text_id,
        _("You can enter an expression here.\nEither you choose an expression from the list OR you type your "
          "own.\n\nAll incoming values have the range [0..1] and all \noutgoing Values should have the same "
          "range."));
    line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    base_label = new wxStaticText(this, wxID_ANY, _("Base"));
    range_label = new wxStaticText(this, wxID_ANY, _("Range"));
    base_slider = new wxSlider(this, wxID_ANY, slider_steps / 2, 0, slider_steps);
    range_slider = new wxSlider(this, wxID_ANY, slider_steps / 2, 0, slider_steps);
    const wxString presets[] = {_("1.0 * x                         // the simplest - just pass"),
                                _("1.0 - x                         // the negative")};
    expression_box = new wxComboBox(this, expression_box_id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    WXSIZEOF(presets), presets, wxCB_DROPDOWN);
    update_check = new wxCheckBox(this, wxID_ANY, _("update while typing"));
    status_text = new wxTextCtrl(this, status_text_id, _("Syntax OK"), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxTE_MULTILINE | wxTE_WORDWRAP);
    ok_button = new wxButton(this, wxID_OK);
    favourite_button = new wxButton(this, favourite_button_id, _("OK + add to favourites"));
    cancel_button = new wxButton(this, wxID_CANCEL);
}

void qvl_routedialog::set_properties()
{
    // Replaces the title that was given to the constructor.
    SetTitle(_("Expression Editor"));
    status_text->SetMinSize(status_min_size);
    status_text->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    status_text->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    status_text->SetFont(wxFont(status_font_points, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    ok_button->SetDefault();
}

void qvl_routedialog::do_layout()
{
    // The grid fills row by row: first the two labels, then each slider under its label.
    auto* sliders = new wxFlexGridSizer(2, 2, grid_gap, grid_gap);
    sliders->Add(base_label, 0, wxALL, label_border);
    sliders->Add(range_label, 0, wxALL, label_border);
    sliders->Add(base_slider);
    sliders->Add(range_slider);
    auto* expression_row = new wxBoxSizer(wxHORIZONTAL);
    expression_row->Add(expression_box, 1, wxEXPAND | wxALL, border);
    expression_row->Add(update_check, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button, 0, wxALL, border);
    buttons->Add(favourite_button, 0, wxALL, border);
    buttons->Add(cancel_button, 0, wxALL, border);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(help_text, 0, wxEXPAND | wxALL, border);
    column->Add(line, 0, wxEXPAND);
    column->Add(sliders, 1, wxALIGN_CENTER_HORIZONTAL);
    column->Add(expression_row, 1, wxEXPAND);
    column->Add(status_text, 0, wxEXPAND | wxALL, border);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    // Fits the window to its contents and makes that its smallest size, so the size given to the
    // constructor does not last.
    SetSizerAndFit(column);
    Centre();
}

void qvl_routedialog::fill_from_settings()
{
    qvl_use<qvl_settings> settings;
    update_check->SetValue(settings->get_bool(settings_path, update_key, true));
    // The elements walked below belong to this copy, so it has to stay alive until the loop is
    // done.
    const TiXmlElement stored = settings->copy_element(settings_path);
    const TiXmlElement* first = stored.FirstChildElement(favourite_name);
    // Without a stored favourite the presets stay. Otherwise the stored list replaces them, and
    // on_add_favourite had put the presets of that time into it.
    if (!first)
        return;
    expression_box->Clear();
    // The walk starts at the first favourite but then takes the elements after it whatever their
    // name. One without the attribute becomes an empty item.
    for (const TiXmlElement* favourite = first; favourite; favourite = favourite->NextSiblingElement()) {
        const char* expression = favourite->Attribute(expression_attribute);
        expression_box->Append(expression ? wxString::FromUTF8(expression) : wxString());
    }
}

wxString qvl_routedialog::get_expression() const
{
    return expression_box->GetValue();
}

void qvl_routedialog::set_expression_text(const wxString& text)
{
    // Unlike ChangeValue, SetValue sends a text event, so the text is checked through
    // on_expression_changed.
    expression_box->SetValue(text);
}

wxString qvl_routedialog::get_status() const
{
    return status_text->GetValue();
}

void qvl_routedialog::on_slider(wxScrollEvent& event)
{
    // ChangeValue sends no text event, so the check runs once, by the call below. Sliders at 200
    // and 500 give "0.200 + 0.500*x", a form that sliders_from_formula reads back to the same
    // positions.
    expression_box->ChangeValue(slider_number(base_slider->GetValue()) + " + " +
                                slider_number(range_slider->GetValue()) + "*x");
    check_expression();
    event.Skip();
}

void qvl_routedialog::on_update_toggle(wxCommandEvent& event)
{
    qvl_use<qvl_settings> settings;
    // Stored at once, because check_expression asks the setting before it looks at the box.
    settings->set_bool(settings_path, update_key, update_check->GetValue());
    event.Skip();
}

void qvl_routedialog::on_expression_changed(wxCommandEvent&)
{
    check_expression();
}

// The text is compiled on the dialog's own parser, so the route goes on
// evaluating its formula while the text does not compile.
void qvl_routedialog::check_expression()
{
    qvl_use<qvl_settings> settings;
    // With the setting off nothing is compiled: the status keeps its last message, and the text
    // reaches the route only through edit after OK.
    if (!settings->get_bool(settings_path, update_key, true))
        return;
    const wxString text = expression_box->GetValue();
    try {
        // A syntax error jumps to the handler, whose return comes before set_expression, so the
        // route does not get such a text from here.
        route.compile_expression(text, *parser);
    } catch (const mu::Parser::exception_type& error) {
        status_text->SetValue(wxString::FromUTF8(error.GetMsg()));
        return;
    }
    status_text->SetValue(_("Syntax Ok."));
    if (update_check->GetValue())
        route.set_expression(text);
}

// The list and then the current text, in UTF-8 whatever the locale.
void qvl_routedialog::on_add_favourite(wxCommandEvent&)
{
    TiXmlElement favourites("unused_vehicle");
    // The strings are a copy, so the box's own list does not change. The current text goes last,
    // and is added even when the list already holds it.
    wxArrayString entries = expression_box->GetStrings();
    entries.Add(expression_box->GetValue());
    for (const wxString& entry : entries) {
        TiXmlElement favourite(favourite_name);
        // The UTF-8 buffer is a temporary that lasts to the end of this statement, which is enough
        // because TinyXML copies the text into the attribute.
        favourite.SetAttribute(expression_attribute, entry.utf8_str().data());
        favourites.InsertEndChild(favourite);
    }
    {
        qvl_use<qvl_settings> settings;
        settings->set_children(settings_path, favourites);
    }
    // Ends the dialog with wxID_OK, so edit carries on as it does after the OK button.
    AcceptAndClose();
}

void qvl_routedialog::edit(qvl_route& route)
{
    qvl_use<qvl_settings> settings;
    qvl_routedialog dialog(the_main_window(), wxID_ANY, _("Expression Editor"), route);
    // Overrides the centring that do_layout did during construction.
    dialog.Move(get_dialog_position("route"));
    // With any other result the position is not stored and the last set_expression is skipped.
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxPoint position = dialog.GetPosition();
    settings->set_int("/dialogroute/", "posx", position.x);
    settings->set_int("/dialogroute/", "posy", position.y);
    // Needed even after live updates: with these switched off, or with a text that did not
    // compile, the route has not been given this text yet.
    route.set_expression(dialog.get_expression());
}
