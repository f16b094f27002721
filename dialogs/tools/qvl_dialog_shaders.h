#pragma once
// "Shader Management": the installed effect packs, one row each (file name,
// "active", "inactive" or "system"), which the opener fills. A double click
// switches a pack between active and inactive (a leading "_" in its name);
// the opener renames the files after OK. "Update Shaders From" downloads the
// packs that the server's list "fxpack.txt" names into the effects folder,
// over HTTPS only, showing each pack's result in a progress dialog.
#include "dialogs/tools/qvl_fxpack_download.h"

#include <wx/dialog.h>

class qvl_dialog_downloading;
class wxButton;
class wxStaticText;
class wxComboBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxStaticBox;

class qvl_dialog_shaders : public wxDialog {
public:
    enum control_id {
        id_shader_list = 20011,
        id_update = 20012,
        id_server = 20013,
    };
    // The columns of the list.
    enum column { name_column = 0, status_column = 1 };

    qvl_dialog_shaders(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxStaticBox* shaders_box;
    wxPanel* list_panel;
    wxListCtrl* shader_list;
    wxButton* update_button;
    wxComboBox* server_box;
    // What the marks of the labels mean.
    wxStaticText* marks_line;
    wxButton* ok_button;
    wxButton* cancel_button;

    // Where downloaded packs are written, ending in a separator: the effects
    // manager's folder (the one it would scan when there is no manager yet).
    wxString effects_folder;
    // The progress dialog while a download runs, else null.
    qvl_dialog_downloading* downloading = nullptr;

    // Toggles the leading "_" of the activated row's name; system packs are
    // refused with an error and keep their name.
    void on_toggle_activation(wxListEvent& event);
    // Downloads the server's packs; returns when the download has ended.
    void on_update_shaders(wxCommandEvent& event);

private:
    void create_controls();
    void set_properties();
    void do_layout();
    // Shows the download's progress in the downloading dialog's rows.
    qvl_fxpack_download::listener download_listener(const wxString& server);

    wxDECLARE_EVENT_TABLE();
};
