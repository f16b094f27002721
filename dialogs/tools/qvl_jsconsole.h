#pragma once
// The one script console of the process: a small non-modal window titled
// "Javascript Console" in which mapping-line scripts print and their errors
// are reported. It is made the first time anything shows it or prints to it,
// as a child of the main window (a top-level window where no main window
// runs), and closing it only hides it: its text stays until "Clear", all
// but its last kept_characters, which it keeps as whole lines.
#include <wx/dialog.h>
#include <wx/weakref.h>

class wxTextCtrl;
class wxCommandEvent;

class qvl_jsconsole : public wxDialog {
public:
    static constexpr int clear_button_id = 7027;
    // What the console keeps of what was printed: 1 MiB of characters.
    static constexpr long kept_characters = 1L << 20;

    qvl_jsconsole(wxWindow* parent, wxWindowID id, const wxString& title,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Shows or hides the console, making it first; after showing, the
    // keyboard focus goes back to the main window.
    static void show(bool visible);
    // Appends the text (no line break added) without showing the console.
    static void print(const wxString& text);

private:
    static qvl_jsconsole& create_if_needed();
    // Drops the oldest lines beyond kept_characters.
    void keep_last_lines();
    void on_clear(wxCommandEvent& event);

    wxTextCtrl* console_text = nullptr;

    static inline wxWeakRef<qvl_jsconsole> the_console;

    wxDECLARE_EVENT_TABLE();
};
