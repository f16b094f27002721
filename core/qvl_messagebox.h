#pragma once
// The program's own modal message and question box. ShowModal answers
// wxID_YES (5103), wxID_NO (5104) or wxID_CANCEL (5101), and wxID_OK (5100)
// for the "OK" of a statement. Style bits: wxOK without wxYES, wxNO or
// wxCANCEL makes a statement with a single "OK" button, whatever icon it
// names; wxCANCEL adds the Cancel button, and wxNO_DEFAULT makes No the
// default button (the one Return presses), wxCANCEL_DEFAULT Cancel; other bits
// are accepted and have no effect. All boxes open where the last one was left.
#include <wx/dialog.h>

class wxButton;

class qvl_messagebox : public wxDialog {
public:
    static constexpr int yes_id = 6999;
    static constexpr int no_id = 7001;

    qvl_messagebox(wxWindow* parent, const wxString& message, const wxString& caption = wxEmptyString,
                   long style = wxOK, const wxPoint& position = wxDefaultPosition);
    ~qvl_messagebox() override;

    // Words of the Yes and No buttons for a question that needs others.
    void name_answers(const wxString& yes, const wxString& no);

private:
    void lay_out(wxWindow* message, wxButton* yes, wxButton* no, wxButton* cancel);
    void apply_style(long style, wxButton* yes, wxButton* no, wxButton* cancel);
    void move_to_stored_position();

    int yes_answer_ = wxID_YES;
};
