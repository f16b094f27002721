#pragma once
// A text button that shows a file name and lets the user choose another with
// the file selector on a click; the selector lists the files of the button's
// file type (a wildcard, e.g. "Patch files (*.qvldmxpatch)|*.qvldmxpatch").
// A cancelled selector asks whether to clear the entry. After a change the link target hears state 9 and reads the
// caption.
#include "widgets/qvl_textbutton.h"

class qvl_filenamebutton : public qvl_textbutton {
public:
    explicit qvl_filenamebutton(const wxString& file_type);

    // The text button's handling; a release then opens the file selector.
    void on_mouse(qvl_mouseevent& event) override;

    // The type the selector proposes; resets the start folder and file.
    void set_file_type(const wxString& file_type);
    const wxString& get_prompt() const { return prompt; }

    wxString default_dir;
    wxString default_file;

private:
    wxString file_type;
    wxString prompt;
};
