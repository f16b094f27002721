/*
 * Builds a framed column of label, gauge and label, and keeps only pointers to these controls,
 * which the window destroys along with itself.
 */
#include "core/qvl_progressdialog.h"

#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

qvl_progressdialog::qvl_progressdialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Progress ..."));
    first_label_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, _("label_1"));
    // The range is 10, so values run from 0 to 10 unless the user of the window sets another
    // range.
    gauge_ = new wxGauge(box->GetStaticBox(), wxID_ANY, 10, wxDefaultPosition, wxDefaultSize,
                         wxGA_HORIZONTAL | wxGA_SMOOTH);
    second_label_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, _("label_1"));
    // Replaces the title passed to the constructor.
    SetTitle(_("Progress"));
    gauge_->SetMinSize(wxSize(200, 16));
    box->Add(first_label_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    box->Add(gauge_, 0);
    box->Add(second_label_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(box);
    Layout();
    // Centring uses the window's size, so it comes after the fit.
    CentreOnParent();
}
