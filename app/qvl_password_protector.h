#pragma once
// The password lock of the settings dialogs, the shutdown and the kiosk show
// selection: the dialog "Password needed" that asks for the password, and the
// two operations that test and set it.
//
// The password lives in "password.txt" in the settings folder, as a salted
// slow hash on the file's first line (readable by the owner alone). Only a
// missing file means "no password"; a file that cannot be read, or whose
// first line is empty, locks every protected action. A first line that is not
// a hash is an older plain password: it matches once by exact comparison and
// is then stored hashed.
//
// Main thread only.
#include <wx/dialog.h>

class wxTextCtrl;

class qvl_password_protector : public wxDialog {
public:
    qvl_password_protector(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& title = wxEmptyString,
                           const wxPoint& position = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize);

    // True when no password is set, or when the typed text is the password.
    bool check();
    static bool accepts(const wxString& typed);

    // Asks for a new password: OK with a text stores it, OK on an empty line
    // removes the password, Cancel keeps it as it is. True when a password
    // was stored.
    static bool set_password();

    void set_text(const wxString& text);

    // Stores the password hashed; false (reported) when it could not be written.
    static bool store(const wxString& password);

    // The password gate of every protected action: asks only while a
    // password is set; true when the action may run.
    static bool gate();

    // The full name of the password file.
    static wxString file_name();

private:
    void on_text_enter(wxCommandEvent& event);

    wxTextCtrl* password_field_;

    wxDECLARE_EVENT_TABLE();
};
