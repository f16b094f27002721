#pragma once
// "Select Row Comment": picks the row a condition cell jumps to, from the
// row comments of its page or as typed text.
#include <wx/dialog.h>

class wxButton;
class wxComboBox;
class wxStaticBox;
class qvl_playlistitem;

class qvl_dialog_rowcomment : public wxDialog {
public:
    qvl_dialog_rowcomment(wxWindow* parent, wxWindowID id, const wxString& title,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxDEFAULT_DIALOG_STYLE);

    // Offers the comments of the cell's page, starting at its jump name;
    // on OK the text becomes the jump name. Whether it did.
    static bool ask_jump_name(wxWindow* parent, qvl_playlistitem& cell);

    wxStaticBox* box = nullptr;
    wxComboBox* combo = nullptr;
    wxButton* ok_button = nullptr;
};
