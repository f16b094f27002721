#pragma once
// "Load Cached or Uncached": asks whether a video file is played by the
// internal codec or the external one, and whether the answer is kept for
// that file. Ends with wxID_OK for "Internal Codec", wxID_CANCEL for
// "External Codec". The caller reads the result and the check box.
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticText;

class qvl_ffmpegdialog : public wxDialog {
public:
    qvl_ffmpegdialog(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxStaticText* heading;
    wxStaticText* external_text;
    wxStaticText* internal_text;
    wxStaticText* hint;
    wxButton* external_button;
    wxButton* internal_button;
    wxCheckBox* remember_box;

private:
    void OnLoadUncached(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
