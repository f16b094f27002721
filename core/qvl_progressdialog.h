#pragma once
// A non-modal progress window with a title label, a gauge and a step label.
// Its user sets the labels and the gauge through the controls themselves,
// shows the window and repaints it while it works.
#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

class qvl_progressdialog : public wxDialog {
public:
    qvl_progressdialog(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxStaticText* first_label() const { return first_label_; }
    wxGauge* gauge() const { return gauge_; }
    wxStaticText* second_label() const { return second_label_; }

private:
    wxStaticText* first_label_;
    wxGauge* gauge_;
    wxStaticText* second_label_;
};
