#pragma once
// The modal expression editor of one route: a text field with the route's
// formula, checked on a parser of its own while the user types ("Syntax Ok."
// or the parser's message below it). While /routeediting/ updatewhiletyping
// is on, every text that compiles is applied to the route at once, so its
// effect shows while the dialog is open; a text that does not compile leaves
// the route as it is. OK (5100) ends it; the opener then reads the text.
#include <wx/dialog.h>

#include <memory>

namespace mu {
class Parser;
}
class qvl_route;
class wxTextCtrl;
class wxCommandEvent;

class qvl_routedialog : public wxDialog {
public:
    static constexpr int expression_box_id = 7000;
    static constexpr int status_text_id = 7001;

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

private:
    void on_expression_changed(wxCommandEvent& event);

    qvl_route& route;
    std::unique_ptr<mu::Parser> parser;
    wxTextCtrl* expression_box = nullptr;
    wxTextCtrl* status_text = nullptr;
};
