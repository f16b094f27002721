#pragma once
// "Showfile Dialog": the seven members of a show-file list, one row each with
// a text field for the path and a "..." button that picks the file. The
// opener fills the fields, shows the dialog modally and reads them after OK;
// the dialog itself reads and writes no file. A path longer than a list
// holds is refused where it is typed.
#include <wx/dialog.h>

class wxTextCtrl;

class qvl_dialogshowfile : public wxDialog {
public:
    // The "..." buttons: odd ids from 6999, one per row.
    enum button_id {
        id_choose_setfile = 6999,
        id_choose_preloadfile = 7001,
        id_choose_playlistfile = 7003,
        id_choose_keystonefile = 7005,
        id_choose_midifile = 7007,
        id_choose_dmxfile = 7009,
        id_choose_keyboardfile = 7011,
    };

    qvl_dialogshowfile(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxTextCtrl* text_setfile;
    wxTextCtrl* text_preloadfile;
    wxTextCtrl* text_playlistfile;
    wxTextCtrl* text_keystonefile;
    wxTextCtrl* text_midifile;
    wxTextCtrl* text_dmxfile;
    wxTextCtrl* text_keyboardfile;

private:
    void on_choose_setfile(wxCommandEvent& event);
    void on_choose_preloadfile(wxCommandEvent& event);
    void on_choose_playlistfile(wxCommandEvent& event);
    void on_choose_keystonefile(wxCommandEvent& event);
    void on_choose_midifile(wxCommandEvent& event);
    void on_choose_dmxfile(wxCommandEvent& event);
    void on_choose_keyboardfile(wxCommandEvent& event);

    // Puts the file chosen in an open dialog into the field; a cancel or an
    // empty path leaves the field as it was.
    static void choose_into(wxTextCtrl* field, const wxString& title, const wxString& wildcard);

    wxDECLARE_EVENT_TABLE();
};
