#pragma once
// The modal dialog "Integer Settings", in which the user sets the value of an
// integer control by typing it: a plain number in a spinner, a time in one of
// three display formats, or a pool of numbers from which one is drawn at
// random. The integer control fills it, shows or hides its parts, runs it
// and reads the result; the dialog only keeps its controls consistent with
// the chosen entry type and display format.
#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>

class wxButton;
class wxCommandEvent;
class wxRadioBox;
class wxSpinCtrl;
class wxStaticBox;
class wxTextCtrl;

class qvl_dialog_intcontrol : public wxDialog {
public:
    static constexpr int type_radio_id = 6999;
    static constexpr int format_radio_id = 7001;
    // Entries of the type radio box.
    enum : int { type_number = 0, type_random_pool = 1 };

    qvl_dialog_intcontrol(wxWindow* parent, wxWindowID id, const wxString& title,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Selects the entry type and format of the flags, enables the entry of
    // the chosen type and gives it the focus. Leaving the pool type parks the
    // pool text in stored_pool_text and empties the box; choosing the pool
    // type brings it back.
    void update_controls();

    // What the caller converts into the value: the pool text for the pool
    // type, else the time text when the format part is offered, else the
    // spinner's value as a decimal number.
    wxString get_entry_text() const;

    // Set and read by the caller.
    bool random_pool_chosen = false;
    bool format_enabled = false;
    int32_t format_selection = 0;
    wxString stored_pool_text;

    wxStaticBox* static_box = nullptr;
    wxRadioBox* type_radio = nullptr;
    wxSpinCtrl* number_spinner = nullptr;
    wxTextCtrl* time_text = nullptr;
    wxTextCtrl* pool_text = nullptr;
    wxRadioBox* format_radio = nullptr;
    wxButton* ok_button = nullptr;

protected:
    virtual void on_type_selected(wxCommandEvent& event);
    virtual void on_format_selected(wxCommandEvent& event);

private:
    void create_controls();
    void apply_control_properties();
    void build_layout();

    wxDECLARE_EVENT_TABLE();
};
