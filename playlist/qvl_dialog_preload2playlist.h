#pragma once
// The playlist creation wizard: fills a column of the current page with
// trigger cells, one per preload place of a range or one per line of a
// text typed in or read from a text file (dropped on the text field or
// chosen with "...").
#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioBox;
class wxStaticBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class qvl_filedropevent;

class qvl_dialog_preload2playlist : public wxDialog {
public:
    enum control_id {
        id_wizard_type = 6999,
        id_load_text_file = 7001,
    };
    enum wizard_type { preload_mode = 0, text_mode = 1 };
    // One cell per line, in rows of one page.
    static constexpr size_t max_lines = 1000;
    // A text file larger than this is refused.
    static constexpr uintmax_t max_text_bytes = 4 << 20;

    qvl_dialog_preload2playlist(wxWindow* parent, wxWindowID id, const wxString& title,
                                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                                long style = wxDEFAULT_DIALOG_STYLE);

    // The preload bank's places: the range of "Start at preload" and
    // "Amount", and the preset amount. Without places both stay disabled.
    void set_places(int places, int preset_amount);
    virtual void on_wizard_type(wxCommandEvent& event);
    virtual void on_load_text_file();
    void on_file_dropped(qvl_filedropevent& event);
    // Replaces the text by the file's lines, each followed by a line break;
    // a file that cannot be read or has too many lines is reported and
    // leaves the text.
    void load_text_file(const wxString& path);
    // The text's lines into lines; their number.
    int collect_lines();

    // The cell fields the wizard writes.
    wxString play_mode() const;
    wxString trigger_mode() const;

    wxArrayString lines;
    wxStaticBox* box = nullptr;
    wxRadioBox* wizard_type_box = nullptr;
    wxStaticText* mode_caption = nullptr;
    wxTextCtrl* text = nullptr;
    wxButton* load_button = nullptr;
    wxCheckBox* clear_playlist = nullptr;
    wxSpinCtrl* column_spin = nullptr;
    wxSpinCtrl* start_spin = nullptr;
    wxSpinCtrl* amount_spin = nullptr;
    wxSpinCtrl* fade_in_spin = nullptr;
    wxSpinCtrl* fade_out_spin = nullptr;
    wxChoice* loop_mode = nullptr;
    wxRadioBox* fade_mode = nullptr;
    wxButton* create_button = nullptr;
    wxButton* cancel_button = nullptr;

private:
    void set_properties();
    void do_layout();
    void refuse_text_file(const wxString& path, const wxString& reason);

    bool has_places = true;
};
