#pragma once
// The kiosk dialog: the list of prepared shows of "kioskmode.xml" (settings
// folder), each selected by running its IO command, and the password-guarded
// way out of kiosk mode. Every child element of the file's root is one show,
// with the attributes EntryTitle, EntryCommand and EntryDescription. A file
// of more shows than the list holds is refused whole, named in the log.
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class wxChoice;
class wxTextCtrl;

struct kiosk_entry {
    wxString title;
    wxString command;
    wxString description;
};

class qvl_dialog_kioskmode : public wxDialog {
public:
    enum control_id { id_show_list = 6999, id_select = 7001, id_end_kiosk_mode = 7003 };
    // The shows the drop-down list holds at most.
    static constexpr int64_t most_shows = 100;

    qvl_dialog_kioskmode(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // True once "End Kiosk Mode" was pressed with the right password.
    bool leave() const { return leave_; }
    const std::vector<kiosk_entry>& entries() const { return entries_; }
    wxChoice* show_list() const { return show_list_; }
    wxTextCtrl* password_field() const { return password_field_; }

    // What the two buttons do, short of ending the dialog: "Select" runs the
    // selected show's command when the password gate passes (true then);
    // "End Kiosk Mode" tests the typed password.
    bool select_show();
    void end_kiosk_mode();

private:
    void read_entries();
    void on_show_selected(wxCommandEvent& event);
    void on_select(wxCommandEvent& event);
    void on_end_kiosk_mode(wxCommandEvent& event);

    std::vector<kiosk_entry> entries_;
    bool leave_ = false;
    wxChoice* show_list_;
    wxTextCtrl* description_;
    wxTextCtrl* password_field_;

    wxDECLARE_EVENT_TABLE();
};
