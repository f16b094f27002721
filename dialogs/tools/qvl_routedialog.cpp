#include <muParser.h> // before the wx headers, which define _T differently

#include "dialogs/tools/qvl_routedialog.h"

#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_route.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const int border = 5;

} // namespace

qvl_routedialog::qvl_routedialog(wxWindow* parent, wxWindowID id, const wxString& title, qvl_route& route,
                                 const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style), route(route), parser(std::make_unique<mu::Parser>())
{
    qvl_route::define_functions(*parser);
    expression_box = new wxTextCtrl(this, expression_box_id, route.get_expression());
    status_text = new wxTextCtrl(this, status_text_id, _("Syntax Ok."), wxDefaultPosition, wxSize(254, 60),
                                 wxTE_READONLY | wxTE_MULTILINE | wxTE_WORDWRAP);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, border);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, border);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(expression_box, 0, wxEXPAND | wxALL, border);
    column->Add(status_text, 1, wxEXPAND | wxALL, border);
    column->Add(buttons, 0, wxALIGN_CENTER | wxALL, border);
    SetSizerAndFit(column);
    Centre();
    expression_box->Bind(wxEVT_TEXT, &qvl_routedialog::on_expression_changed, this);
}

qvl_routedialog::~qvl_routedialog() = default;

wxString qvl_routedialog::get_expression() const
{
    return expression_box->GetValue();
}

void qvl_routedialog::set_expression_text(const wxString& text)
{
    expression_box->SetValue(text);
}

wxString qvl_routedialog::get_status() const
{
    return status_text->GetValue();
}

void qvl_routedialog::on_expression_changed(wxCommandEvent&)
{
    const wxString text = expression_box->GetValue();
    try {
        route.compile_expression(text, *parser);
    } catch (const mu::Parser::exception_type& error) {
        status_text->SetValue(wxString::FromUTF8(error.GetMsg()));
        return;
    }
    status_text->SetValue(_("Syntax Ok."));
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/routeediting/", "updatewhiletyping", true))
        route.set_expression(text);
}

void qvl_routedialog::edit(qvl_route& route)
{
    qvl_use<qvl_settings> settings;
    qvl_routedialog dialog(the_main_window(), wxID_ANY, _("Expression Editor"), route);
    dialog.Move(get_dialog_position("route"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxPoint position = dialog.GetPosition();
    settings->set_int("/dialogroute/", "posx", position.x);
    settings->set_int("/dialogroute/", "posy", position.y);
    route.set_expression(dialog.get_expression());
}
