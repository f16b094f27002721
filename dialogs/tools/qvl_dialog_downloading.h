#pragma once
// "Updating shaders ... ": the progress of one download of effect packs, one
// row per pack with its result, and Cancel, which stops the transfer in
// progress and every one after it.
#include <wx/dialog.h>

#include <atomic>

class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxStaticBox;

class qvl_dialog_downloading : public wxDialog {
public:
    enum control_id {
        id_pack_list = 20014,
        id_cancel = 20015,
    };

    // The server text is shown in the box's label.
    qvl_dialog_downloading(wxWindow* parent, const wxString& server, wxWindowID id = wxID_ANY,
                           const wxString& title = wxEmptyString, const wxPoint& position = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize);

    // True until Cancel is pressed; the transfers read it while they run.
    std::atomic<bool> keep_running{true};

    wxStaticBox* downloading_box;
    wxListCtrl* pack_list;
    wxButton* cancel_button;

    // Makes each column of the list as wide as its heading and its cells;
    // called whenever a row or a result has been added.
    void fit_columns();

    // Stops the download and hides the dialog.
    void on_cancel(wxCommandEvent& event);

private:
    void create_controls(const wxString& server);
    void set_properties();
    void do_layout();

    wxDECLARE_EVENT_TABLE();
};
