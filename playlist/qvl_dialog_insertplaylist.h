#pragma once
// Asks where a playlist file is merged into the open playlist: the column
// and the row, both counted from 1.
#include <wx/dialog.h>

class wxSpinCtrl;

class qvl_dialog_insertplaylist : public wxDialog {
public:
    qvl_dialog_insertplaylist(wxWindow* parent, wxWindowID id, const wxString& title,
                              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxSpinCtrl* column_spin = nullptr;
    wxSpinCtrl* row_spin = nullptr;
};
