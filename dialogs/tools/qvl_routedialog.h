#pragma once
// The modal expression editor of one route. The operator picks a formula from
// the presets or the stored favourites (/routeediting/ "favourite" elements),
// types one, or builds base + range * x with two sliders, which open at the
// first such pair found in the route's text. While "update while typing"
// (/routeediting/ updatewhiletyping) is on, every text is checked on a parser
// of the dialog's own ("Syntax Ok." or the parser's message) and a text that
// compiles is applied to the route at once; a text that does not compile
// leaves the route evaluating its formula as before. OK (5100) ends it, "OK +
// add to favourites" stores the list with the current text first; the opener
// then reads the text.
#include <wx/dialog.h>

#include <memory>

namespace mu {
class Parser;
}
class qvl_route;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

class qvl_routedialog : public wxDialog {
public:
    static constexpr int help_text_id = 6999;
    static constexpr int expression_box_id = 7000;
    static constexpr int status_text_id = 7001;
    static constexpr int favourite_button_id = 7003;
    // The sliders run over 0..slider_steps; a slider's value is its number
    // times slider_steps.
    static constexpr int slider_steps = 1000;

    // Where the sliders stand for a formula: at the first "base +/- range*x"
    // in the text, each number times slider_steps truncated and kept within
    // the sliders' range; at the middle when there is none.
    struct slider_values {
        int base = slider_steps / 2;
        int range = slider_steps / 2;
    };
    static slider_values sliders_from_formula(const wxString& text);

    qvl_routedialog(wxWindow* parent, wxWindowID id, const wxString& title, qvl_route& route,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE);
    ~qvl_routedialog() override;

    wxString get_expression() const;
    // Puts the text into the field as if the user had typed it.
    void set_expression_text(const wxString& text);
    wxString get_status() const;

    // Opens the editor on the route over the main window; OK stores the
    // dialog's position and gives the route the text. The shell registers
    // it as the routes' expression editor at start-up.
    static void edit(qvl_route& route);

    wxStaticText* help_text = nullptr;
    wxStaticLine* line = nullptr;
    wxStaticText* base_label = nullptr;
    wxStaticText* range_label = nullptr;
    wxSlider* base_slider = nullptr;
    wxSlider* range_slider = nullptr;
    wxComboBox* expression_box = nullptr;
    wxCheckBox* update_check = nullptr;
    wxTextCtrl* status_text = nullptr;
    wxButton* ok_button = nullptr;
    wxButton* favourite_button = nullptr;
    wxButton* cancel_button = nullptr;

private:
    void create_controls();
    void set_properties();
    void do_layout();
    void fill_from_settings();

    void on_slider(wxScrollEvent& event);
    void on_update_toggle(wxCommandEvent& event);
    void on_expression_changed(wxCommandEvent& event);
    void on_add_favourite(wxCommandEvent& event);
    void check_expression();

    qvl_route& route;
    std::unique_ptr<mu::Parser> parser;

    wxDECLARE_EVENT_TABLE();
};
